// Adjustments written back as the parameter objects the reader takes, so
// that the dialogs can keep their settings in the commands' own form.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/saturate.h"
#include "engine/adjust/adjustment_params.h"

namespace av::engine {

using doc::Adjustment;
using doc::ChannelSpace;

namespace {

// round(v * scale) / divisor with halves away from zero; NaN and infinities
// stay non-finite and are written as null. The product is taken in the
// value's own precision; the division in double precision, so that 12.34 is
// written as 12.34 and not as the nearest 32-bit float widened.
json::Value rounded(float v, float scale, double divisor) {
  return json::Value(static_cast<double>(std::round(v * scale)) / divisor);
}

json::Value level_units(float v) {
  return json::Value(static_cast<double>(std::round(v * 255.0f * 100.0f)) / 100.0);
}

std::string hex_color(const std::array<float, 3>& rgb) {
  std::string out = "#";
  for (float v : rgb) {
    const float scaled = std::round(std::min(v, 1.0f) * 255.0f);
    const int byte = std::max(0, core::saturating_cast<int>(scaled));
    out += fmt::format("{:02x}", std::min(byte, 255));
  }
  return out;
}

json::Value f32_array(std::span<const float> values) {
  json::Array out;
  out.reserve(values.size());
  for (float v : values) out.emplace_back(v);
  return json::Value(std::move(out));
}

constexpr std::array<std::string_view, 6> kHueRangeKeys{"reds",  "yellows", "greens",
                                                        "cyans", "blues",   "magentas"};
constexpr std::array<std::string_view, 9> kSelectiveRanges{
    "reds", "yellows", "greens", "cyans", "blues", "magentas", "whites", "neutrals", "blacks"};

struct Writer {
  json::Object& o;
  void put(std::string_view key, json::Value v) {
    o.insert_or_assign(std::string(key), std::move(v));
  }

  void operator()(const Adjustment::BrightnessContrast& a) {
    put("brightness", json::Value(a.brightness));
    put("contrast", json::Value(a.contrast));
    put("legacy", json::Value(a.legacy));
  }
  void operator()(const Adjustment::Levels& a) {
    const doc::LevelsChannel& top = a.space == ChannelSpace::Lab ? a.per_channel[0] : a.master;
    json::Value composite = levels_channel_to_json(top);
    for (const json::Member& m : composite.as_object()) put(m.key, m.value);
    const auto names = adjustment_channel_names(a.space);
    for (std::size_t i = 0; i < 3; ++i) put(names[i], levels_channel_to_json(a.per_channel[i]));
    if (a.space == ChannelSpace::Cmyk) put(names[3], levels_channel_to_json(a.black));
  }
  void operator()(const Adjustment::Curves& a) {
    put("points", curve_points_to_json(a.space == ChannelSpace::Lab ? a.per_channel[0] : a.master));
    const auto names = adjustment_channel_names(a.space);
    for (std::size_t i = 0; i < 3; ++i) put(names[i], curve_points_to_json(a.per_channel[i]));
    // An empty black curve is the identity, which curve_points_to_json
    // writes for any list of fewer than two points.
    if (a.space == ChannelSpace::Cmyk) put(names[3], curve_points_to_json(a.black));
  }
  void operator()(const Adjustment::Exposure& a) {
    put("exposure", json::Value(a.exposure));
    put("offset", json::Value(a.offset));
    put("gamma", json::Value(a.gamma));
  }
  void operator()(const Adjustment::Vibrance& a) {
    put("vibrance", json::Value(a.vibrance));
    put("saturation", json::Value(a.saturation));
  }
  void operator()(const Adjustment::HueSaturation& a) {
    put("hue", json::Value(a.hue));
    put("saturation", json::Value(a.saturation));
    put("lightness", json::Value(a.lightness));
    put("colorize", json::Value(a.colorize));
    for (std::size_t i = 0; i < kHueRangeKeys.size(); ++i) {
      const doc::HueRange& r = a.ranges[i];
      json::Object range;
      range.insert_or_assign("hue", json::Value(r.hue));
      range.insert_or_assign("saturation", json::Value(r.saturation));
      range.insert_or_assign("lightness", json::Value(r.lightness));
      range.insert_or_assign("range", f32_array(r.bounds));
      put(kHueRangeKeys[i], json::Value(std::move(range)));
    }
  }
  void operator()(const Adjustment::ColorBalance& a) {
    put("shadows", f32_array(a.shadows));
    put("midtones", f32_array(a.midtones));
    put("highlights", f32_array(a.highlights));
    put("preserveLuminosity", json::Value(a.preserve_luminosity));
  }
  void operator()(const Adjustment::BlackWhite& a) {
    put("tint", json::Value(a.tint.has_value()));
    put("tintColor",
        json::Value(hex_color(a.tint ? *a.tint : std::array<float, 3>{0.882f, 0.827f, 0.702f})));
    for (std::size_t i = 0; i < kHueRangeKeys.size(); ++i)
      put(kHueRangeKeys[i], json::Value(a.weights[i]));
  }
  void operator()(const Adjustment::PhotoFilter& a) {
    put("color", json::Value(hex_color(a.color)));
    put("density", rounded(a.density, 1000.0f, 10.0));
    put("preserveLuminosity", json::Value(a.preserve_luminosity));
  }
  void operator()(const Adjustment::ChannelMixer& a) {
    const auto row = [](const std::array<float, 4>& r) {
      json::Array out;
      for (float v : r) out.push_back(rounded(v, 1000.0f, 10.0));
      return json::Value(std::move(out));
    };
    put("red", row(a.matrix[0]));
    put("green", row(a.matrix[1]));
    put("blue", row(a.matrix[2]));
    put("monochrome", json::Value(a.monochrome));
    if (a.monochrome) put("gray", row(a.matrix[0]));
  }
  void operator()(const Adjustment::ColorLookup& a) {
    put("interpolation", json::Value(a.tetrahedral ? "tetrahedral" : "trilinear"));
    put("dither", json::Value(a.dither));
  }
  void operator()(const Adjustment::Invert&) {}
  void operator()(const Adjustment::Posterize& a) { put("levels", json::Value(a.levels)); }
  void operator()(const Adjustment::Threshold& a) {
    const float level = std::round(a.level * 255.0f);
    // A finite level is written as an integer; a non-finite one as null.
    put("level", std::isfinite(level) ? json::Value(core::saturating_cast<std::int64_t>(level))
                                      : json::Value());
  }
  void operator()(const Adjustment::GradientMap& a) {
    json::Array stops;
    stops.reserve(a.stops.size());
    for (const auto& [location, rgb] : a.stops)
      stops.emplace_back(json::Array{json::Value(location), json::Value(hex_color(rgb))});
    put("stops", json::Value(std::move(stops)));
    put("reverse", json::Value(a.reverse));
    put("dither", json::Value(a.dither));
  }
  void operator()(const Adjustment::SelectiveColor& a) {
    put("method", json::Value(a.relative ? "relative" : "absolute"));
    for (std::size_t i = 0; i < kSelectiveRanges.size(); ++i)
      put(kSelectiveRanges[i], f32_array(a.adjustments[i]));
  }
  void operator()(const Adjustment::Unsupported&) {}
};

}  // namespace

json::Value levels_channel_to_json(const doc::LevelsChannel& c) {
  json::Object o;
  o.insert_or_assign("inBlack", level_units(c.in_black));
  o.insert_or_assign("inWhite", level_units(c.in_white));
  o.insert_or_assign("outBlack", level_units(c.out_black));
  o.insert_or_assign("outWhite", level_units(c.out_white));
  o.insert_or_assign("gamma", rounded(c.gamma, 1000.0f, 1000.0));
  return json::Value(std::move(o));
}

json::Value curve_points_to_json(std::span<const doc::CurvePoint> points) {
  json::Array out;
  if (points.size() < 2) {
    out.emplace_back(json::Array{json::Value(0.0f), json::Value(0.0f)});
    out.emplace_back(json::Array{json::Value(255.0f), json::Value(255.0f)});
    return json::Value(std::move(out));
  }
  out.reserve(points.size());
  for (const doc::CurvePoint& p : points)
    out.emplace_back(json::Array{level_units(p.input), level_units(p.output)});
  return json::Value(std::move(out));
}

json::Value adjustment_to_params(const Adjustment& adjustment) {
  json::Object o;
  std::visit(Writer{o}, adjustment.params);
  return json::Value(std::move(o));
}

}  // namespace av::engine
