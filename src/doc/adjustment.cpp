#include "doc/adjustment.h"

#include <cmath>

#include "doc/text_form.h"

namespace av::doc {

namespace {
constexpr std::string_view kKindNames[Adjustment::kKindCount] = {
    "BrightnessContrast", "Levels",       "Curves",     "Exposure",    "Vibrance",
    "HueSaturation",      "ColorBalance", "BlackWhite", "PhotoFilter", "ChannelMixer",
    "ColorLookup",        "Invert",       "Posterize",  "Threshold",   "GradientMap",
    "SelectiveColor",     "Unsupported"};
}  // namespace

std::string_view adjustment_kind_name(Adjustment::Kind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kKindNames) ? kKindNames[i] : std::string_view("?");
}

std::string_view channel_space_name(ChannelSpace space) noexcept {
  switch (space) {
    case ChannelSpace::Rgb:
      return "Rgb";
    case ChannelSpace::Cmyk:
      return "Cmyk";
    case ChannelSpace::Lab:
      return "Lab";
  }
  return "?";
}

// ---- Levels tables ---------------------------------------------------------

namespace {

float clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float input_span(const LevelsChannel& c) {
  const float d = c.in_white - c.in_black;
  return d > 0.000001f ? d : 0.000001f;
}

float levels_stage(const LevelsChannel& c, float x, std::optional<float> levels) {
  float b;
  if (levels && std::isfinite(*levels) && *levels >= 1.0f) {
    const float q = *levels;
    const float xq = std::round(x * q) / q;
    const float t = clamp01((xq - c.in_black) / input_span(c));
    b = std::floor(t * q + 0.5f + 0.001f) / q;
  } else {
    b = clamp01((x - c.in_black) / input_span(c));
  }
  const float g = c.gamma > 0.01f ? c.gamma : 0.01f;
  float y = std::pow(b, 1.0f / g);
  if (g > 1.0f) {
    // The curve brightens and its slope at black is unbounded: limit it with
    // a smooth minimum against a straight line through black.
    const float s = b * std::pow(2.0f, g) * 0.93f;
    if (y <= 0.000001f || s <= 0.000001f) {
      y = s < y ? s : y;  // a NaN s keeps y
    } else {
      y = std::pow(std::pow(y, -10.0f) + std::pow(s, -10.0f), -0.1f);
    }
  }
  return c.out_black + (c.out_white - c.out_black) * y;
}

float levels_stage_float(const LevelsChannel& c, float x) {
  const float t = (x - c.in_black) / input_span(c);
  const float g = c.gamma > 0.01f ? c.gamma : 0.01f;
  float y;
  if (std::isnan(t)) {
    y = t;
  } else {
    const float mag = std::pow(std::fabs(t), 1.0f / g);
    y = t > 0.0f ? mag : (t < 0.0f ? -mag : 0.0f);
  }
  return c.out_black + (c.out_white - c.out_black) * y;
}

}  // namespace

std::vector<float> build_levels_table(const LevelsChannel& channel, const LevelsChannel& master,
                                      std::optional<float> levels) {
  std::vector<float> table(kLevelsTableSize);
  for (std::size_t i = 0; i < kLevelsTableSize; ++i) {
    const float x = static_cast<float>(i) / 4095.0f;
    table[i] = levels_stage(channel, levels_stage(master, x, levels), levels);
  }
  return table;
}

std::vector<float> build_levels_table_float(const LevelsChannel& channel,
                                            const LevelsChannel& master) {
  std::vector<float> table(kLevelsTableSize);
  for (std::size_t i = 0; i < kLevelsTableSize; ++i) {
    const float x = static_cast<float>(i) / 4095.0f;
    const float v = levels_stage_float(channel, levels_stage_float(master, x));
    table[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  }
  return table;
}

// ---- Hue ranges ------------------------------------------------------------

std::array<float, 4> hue_range_bounds_normalized(std::array<float, 4> b) {
  for (float v : b) {
    if (!std::isfinite(v)) return {-45.0f, -15.0f, 15.0f, 45.0f};
  }
  auto wrap = [](float x) {
    float r = std::fmod(x, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
  };
  const float cap = b[0] + 359.0f;
  auto capped = [cap](float v) { return v < cap ? v : cap; };
  b[1] = capped(b[0] + wrap(b[1] - b[0]));
  b[2] = capped(b[1] + wrap(b[2] - b[1]));
  b[3] = capped(b[2] + wrap(b[3] - b[2]));
  const float m = (b[1] + b[2]) / 2.0f;
  const float shift = (wrap(m + 30.0f) - 30.0f) - m;
  for (float& v : b) v += shift;
  return b;
}

// ---- Text form -------------------------------------------------------------

namespace detail {

void write(TextForm& t, const LevelsChannel& c) {
  t.open("LevelsChannel");
  t.key("in_black"), t.f32(c.in_black);
  t.key("in_white"), t.f32(c.in_white);
  t.key("gamma"), t.f32(c.gamma);
  t.key("out_black"), t.f32(c.out_black);
  t.key("out_white"), t.f32(c.out_white);
  t.close();
}

void write(TextForm& t, const CurvePoint& p) {
  t.open("CurvePoint");
  t.key("input"), t.f32(p.input);
  t.key("output"), t.f32(p.output);
  t.close();
}

void write(TextForm& t, const HueRange& r) {
  t.open("HueRange");
  t.key("hue"), t.f32(r.hue);
  t.key("saturation"), t.f32(r.saturation);
  t.key("lightness"), t.f32(r.lightness);
  t.key("bounds"), t.f32s(r.bounds);
  t.close();
}

namespace {

void write_curve(TextForm& t, const std::vector<CurvePoint>& pts) {
  t.list_open();
  for (const CurvePoint& p : pts) t.list_sep(), write(t, p);
  t.list_close();
}

void write_space(TextForm& t, ChannelSpace s) {
  t.enum_name(channel_space_name(s), static_cast<std::uint8_t>(s));
}

struct AdjustmentWriter {
  TextForm& t;

  void operator()(const Adjustment::BrightnessContrast& v) {
    t.key("brightness"), t.f32(v.brightness);
    t.key("contrast"), t.f32(v.contrast);
    t.key("legacy"), t.boolean(v.legacy);
  }
  void operator()(const Adjustment::Levels& v) {
    t.key("master"), write(t, v.master);
    t.key("per_channel"), t.list_open();
    for (const auto& c : v.per_channel) t.list_sep(), write(t, c);
    t.list_close();
    t.key("space"), write_space(t, v.space);
    t.key("black"), write(t, v.black);
  }
  void operator()(const Adjustment::Curves& v) {
    t.key("master"), write_curve(t, v.master);
    t.key("per_channel"), t.list_open();
    for (const auto& c : v.per_channel) t.list_sep(), write_curve(t, c);
    t.list_close();
    t.key("space"), write_space(t, v.space);
    t.key("black"), write_curve(t, v.black);
  }
  void operator()(const Adjustment::Exposure& v) {
    t.key("exposure"), t.f32(v.exposure);
    t.key("offset"), t.f32(v.offset);
    t.key("gamma"), t.f32(v.gamma);
  }
  void operator()(const Adjustment::Vibrance& v) {
    t.key("vibrance"), t.f32(v.vibrance);
    t.key("saturation"), t.f32(v.saturation);
  }
  void operator()(const Adjustment::HueSaturation& v) {
    t.key("hue"), t.f32(v.hue);
    t.key("saturation"), t.f32(v.saturation);
    t.key("lightness"), t.f32(v.lightness);
    t.key("colorize"), t.boolean(v.colorize);
    t.key("ranges"), t.list_open();
    for (const auto& r : v.ranges) t.list_sep(), write(t, r);
    t.list_close();
  }
  void operator()(const Adjustment::ColorBalance& v) {
    t.key("shadows"), t.f32s(v.shadows);
    t.key("midtones"), t.f32s(v.midtones);
    t.key("highlights"), t.f32s(v.highlights);
    t.key("preserve_luminosity"), t.boolean(v.preserve_luminosity);
  }
  void operator()(const Adjustment::BlackWhite& v) {
    t.key("weights"), t.f32s(v.weights);
    t.key("tint");
    if (v.tint) {
      t.some_open(), t.f32s(*v.tint), t.some_close();
    } else {
      t.none();
    }
  }
  void operator()(const Adjustment::PhotoFilter& v) {
    t.key("color"), t.f32s(v.color);
    t.key("density"), t.f32(v.density);
    t.key("preserve_luminosity"), t.boolean(v.preserve_luminosity);
  }
  void operator()(const Adjustment::ChannelMixer& v) {
    t.key("matrix"), t.list_open();
    for (const auto& row : v.matrix) t.list_sep(), t.f32s(row);
    t.list_close();
    t.key("monochrome"), t.boolean(v.monochrome);
  }
  void operator()(const Adjustment::ColorLookup& v) {
    t.key("name"), t.str(v.name);
    t.key("lut");
    if (v.lut) {
      t.some_open(), t.f32_list(*v.lut), t.some_close();
    } else {
      t.none();
    }
    t.key("size"), t.u64(v.size);
    t.key("tetrahedral"), t.boolean(v.tetrahedral);
    t.key("dither"), t.boolean(v.dither);
  }
  void operator()(const Adjustment::Invert&) {}
  void operator()(const Adjustment::Posterize& v) { t.key("levels"), t.u64(v.levels); }
  void operator()(const Adjustment::Threshold& v) { t.key("level"), t.f32(v.level); }
  void operator()(const Adjustment::GradientMap& v) {
    t.key("stops"), t.list_open();
    for (const auto& s : v.stops) {
      t.list_sep(), t.raw("("), t.f32(s.first), t.raw(","), t.f32s(s.second), t.raw(")");
    }
    t.list_close();
    t.key("reverse"), t.boolean(v.reverse);
    t.key("dither"), t.boolean(v.dither);
  }
  void operator()(const Adjustment::SelectiveColor& v) {
    t.key("relative"), t.boolean(v.relative);
    t.key("adjustments"), t.list_open();
    for (const auto& row : v.adjustments) t.list_sep(), t.f32s(row);
    t.list_close();
  }
  void operator()(const Adjustment::Unsupported& v) {
    t.key("psd_key"), t.str(v.psd_key);
    t.key("raw"), t.bytes(v.raw.data(), v.raw.size());
  }
};

}  // namespace

void write(TextForm& t, const Adjustment& a) {
  t.open(adjustment_kind_name(a.kind()));
  std::visit(AdjustmentWriter{t}, a.params);
  t.close();
}

}  // namespace detail

std::string to_text(const LevelsChannel& v) {
  return detail::text_of(v);
}
std::string to_text(const CurvePoint& v) {
  return detail::text_of(v);
}
std::string to_text(const HueRange& v) {
  return detail::text_of(v);
}
std::string to_text(const Adjustment& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
