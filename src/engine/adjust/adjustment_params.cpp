#include "engine/adjust/adjustment_params.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/result.h"
#include "core/saturate.h"
#include "engine/params.h"
#include "engine/registry.h"

namespace av::engine {

using doc::Adjustment;

namespace {

CommandError bad(std::string_view id_text, std::string message) {
  return command_error_invalid_params_owned(id_text, std::move(message));
}

// Present and not null.
const json::Value* member_set(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  return v && !v->is_null() ? v : nullptr;
}

float clampf(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}

// Rounds half away from zero (std::round does) and converts without
// undefined behaviour.
std::int64_t round_i64(float v) {
  return core::saturating_cast<std::int64_t>(std::round(v));
}

constexpr std::array<std::string_view, 6> kHueRangeKeys{"reds",  "yellows", "greens",
                                                        "cyans", "blues",   "magentas"};
constexpr std::array<std::string_view, 9> kSelectiveRanges{
    "reds", "yellows", "greens", "cyans", "blues", "magentas", "whites", "neutrals", "blacks"};
constexpr std::array<std::array<float, 4>, 6> kDefaultHueBounds{{{-45.0f, -15.0f, 15.0f, 45.0f},
                                                                 {15.0f, 45.0f, 75.0f, 105.0f},
                                                                 {75.0f, 105.0f, 135.0f, 165.0f},
                                                                 {135.0f, 165.0f, 195.0f, 225.0f},
                                                                 {195.0f, 225.0f, 255.0f, 285.0f},
                                                                 {255.0f, 285.0f, 315.0f, 345.0f}}};
constexpr std::array<float, 6> kDefaultBlackWhiteWeights{40.0f, 60.0f, 40.0f, 60.0f, 20.0f, 80.0f};
constexpr std::array<float, 3> kDefaultTintColor{0.882f, 0.827f, 0.702f};

constexpr std::array<PhotoFilterPreset, 20> kPhotoFilterPresets{{
    {"warming85", "Warming Filter (85)", {236, 138, 0}},
    {"warmingLBA", "Warming Filter (LBA)", {250, 150, 0}},
    {"warming81", "Warming Filter (81)", {235, 177, 19}},
    {"cooling80", "Cooling Filter (80)", {0, 109, 255}},
    {"coolingLBB", "Cooling Filter (LBB)", {0, 93, 255}},
    {"cooling82", "Cooling Filter (82)", {0, 181, 255}},
    {"red", "Red", {234, 26, 26}},
    {"orange", "Orange", {243, 132, 23}},
    {"yellow", "Yellow", {249, 227, 28}},
    {"green", "Green", {25, 201, 25}},
    {"cyan", "Cyan", {29, 203, 234}},
    {"blue", "Blue", {29, 53, 234}},
    {"violet", "Violet", {155, 29, 234}},
    {"magenta", "Magenta", {227, 24, 227}},
    {"sepia", "Sepia", {172, 122, 51}},
    {"deepRed", "Deep Red", {255, 0, 0}},
    {"deepBlue", "Deep Blue", {0, 34, 205}},
    {"deepEmerald", "Deep Emerald", {0, 140, 0}},
    {"deepYellow", "Deep Yellow", {255, 213, 0}},
    {"underwater", "Underwater", {0, 194, 177}},
}};

std::array<float, 3> preset_color(const PhotoFilterPreset& p) {
  return {static_cast<float>(p.rgb[0]) / 255.0f, static_cast<float>(p.rgb[1]) / 255.0f,
          static_cast<float>(p.rgb[2]) / 255.0f};
}

// The kind id of the command table and the variant it builds, in table order.
struct KindVariant {
  std::string_view id;
  Adjustment::Kind kind;
};
constexpr std::array<KindVariant, 16> kKindVariants{{
    {"brightnessContrast", Adjustment::Kind::BrightnessContrast},
    {"levels", Adjustment::Kind::Levels},
    {"curves", Adjustment::Kind::Curves},
    {"exposure", Adjustment::Kind::Exposure},
    {"vibrance", Adjustment::Kind::Vibrance},
    {"hueSaturation", Adjustment::Kind::HueSaturation},
    {"colorBalance", Adjustment::Kind::ColorBalance},
    {"blackWhite", Adjustment::Kind::BlackWhite},
    {"photoFilter", Adjustment::Kind::PhotoFilter},
    {"channelMixer", Adjustment::Kind::ChannelMixer},
    {"invert", Adjustment::Kind::Invert},
    {"posterize", Adjustment::Kind::Posterize},
    {"threshold", Adjustment::Kind::Threshold},
    {"gradientMap", Adjustment::Kind::GradientMap},
    {"selectiveColor", Adjustment::Kind::SelectiveColor},
    {"colorLookup", Adjustment::Kind::ColorLookup},
}};

template <typename T>
const T* base_as(const Adjustment* base) {
  return base ? std::get_if<T>(&base->params) : nullptr;
}

// ---- the kinds --------------------------------------------------------------------

CommandResult<Adjustment> read_brightness_contrast(std::string_view id, const json::Value& p,
                                                   const Adjustment::BrightnessContrast* base) {
  Adjustment::BrightnessContrast out;
  if (base) out = *base;
  AV_TRY_ASSIGN(out.legacy, param_bool_or(id, p, "legacy", base ? base->legacy : false));
  AV_TRY_ASSIGN(out.brightness,
                param_f32_or(id, p, "brightness", base ? base->brightness : 0.0f, -150.0f, 150.0f));
  const float min_contrast = out.legacy ? -100.0f : -50.0f;
  AV_TRY_ASSIGN(out.contrast, param_f32_or(id, p, "contrast", base ? base->contrast : 0.0f,
                                           min_contrast, 100.0f));
  return Adjustment{out};
}

CommandResult<Adjustment> read_exposure(std::string_view id, const json::Value& p,
                                        const Adjustment::Exposure* base) {
  Adjustment::Exposure out;
  if (base) out = *base;
  AV_TRY_ASSIGN(out.exposure,
                param_f32_or(id, p, "exposure", base ? base->exposure : 0.0f, -20.0f, 20.0f));
  AV_TRY_ASSIGN(out.offset, param_f32_or(id, p, "offset", base ? base->offset : 0.0f, -0.5f, 0.5f));
  AV_TRY_ASSIGN(out.gamma, param_f32_or(id, p, "gamma", base ? base->gamma : 1.0f, 0.01f, 9.99f));
  return Adjustment{out};
}

CommandResult<Adjustment> read_vibrance(std::string_view id, const json::Value& p,
                                        const Adjustment::Vibrance* base) {
  Adjustment::Vibrance out;
  AV_TRY_ASSIGN(out.vibrance,
                param_f32_or(id, p, "vibrance", base ? base->vibrance : 0.0f, -100.0f, 100.0f));
  AV_TRY_ASSIGN(out.saturation,
                param_f32_or(id, p, "saturation", base ? base->saturation : 0.0f, -100.0f, 100.0f));
  return Adjustment{out};
}

Adjustment::HueSaturation default_hue_saturation() {
  Adjustment::HueSaturation hs;
  for (std::size_t i = 0; i < hs.ranges.size(); ++i) hs.ranges[i].bounds = kDefaultHueBounds[i];
  return hs;
}

CommandResult<Adjustment> read_hue_saturation(std::string_view id, const json::Value& p,
                                              const Adjustment::HueSaturation* base) {
  Adjustment::HueSaturation out = base ? *base : default_hue_saturation();
  AV_TRY_ASSIGN(out.colorize, param_bool_or(id, p, "colorize", out.colorize));
  if (out.colorize) {
    float hue = std::fmod(out.hue, 360.0f);
    if (hue < 0.0f) hue += 360.0f;
    AV_TRY_ASSIGN(out.hue, param_f32_or(id, p, "hue", hue, 0.0f, 360.0f));
    AV_TRY_ASSIGN(out.saturation, param_f32_or(id, p, "saturation", out.saturation, 0.0f, 100.0f));
  } else {
    AV_TRY_ASSIGN(out.hue, param_f32_or(id, p, "hue", out.hue, -180.0f, 180.0f));
    AV_TRY_ASSIGN(out.saturation,
                  param_f32_or(id, p, "saturation", out.saturation, -100.0f, 100.0f));
  }
  AV_TRY_ASSIGN(out.lightness, param_f32_or(id, p, "lightness", out.lightness, -100.0f, 100.0f));
  for (std::size_t i = 0; i < kHueRangeKeys.size(); ++i) {
    const json::Value* range = nullptr;
    AV_TRY_ASSIGN(range, param_object_opt(id, p, kHueRangeKeys[i]));
    if (!range) continue;
    doc::HueRange& r = out.ranges[i];
    AV_TRY_ASSIGN(r.hue, param_f32_or(id, *range, "hue", r.hue, -180.0f, 180.0f));
    AV_TRY_ASSIGN(r.saturation,
                  param_f32_or(id, *range, "saturation", r.saturation, -100.0f, 100.0f));
    AV_TRY_ASSIGN(r.lightness, param_f32_or(id, *range, "lightness", r.lightness, -100.0f, 100.0f));
    std::optional<std::vector<float>> bounds;
    AV_TRY_ASSIGN(bounds, param_f32_array_opt(id, *range, "range", 4));
    if (bounds)
      r.bounds = doc::hue_range_bounds_normalized(
          {(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]});
  }
  return Adjustment{out};
}

CommandResult<Adjustment> read_color_balance(std::string_view id, const json::Value& p,
                                             const Adjustment::ColorBalance* base) {
  Adjustment::ColorBalance out = base ? *base : Adjustment::ColorBalance{};
  std::array<float, 3>* tones[] = {&out.shadows, &out.midtones, &out.highlights};
  constexpr std::string_view keys[] = {"shadows", "midtones", "highlights"};
  for (std::size_t t = 0; t < 3; ++t) {
    std::optional<std::vector<float>> values;
    AV_TRY_ASSIGN(values, param_f32_array_opt(id, p, keys[t], 3));
    if (!values) continue;
    for (std::size_t i = 0; i < 3; ++i) (*tones[t])[i] = clampf((*values)[i], -100.0f, 100.0f);
  }
  AV_TRY_ASSIGN(out.preserve_luminosity,
                param_bool_or(id, p, "preserveLuminosity", out.preserve_luminosity));
  return Adjustment{out};
}

CommandResult<Adjustment> read_black_white(std::string_view id, const json::Value& p,
                                           const Adjustment::BlackWhite* base) {
  Adjustment::BlackWhite out;
  out.weights = base ? base->weights : kDefaultBlackWhiteWeights;
  for (std::size_t i = 0; i < kHueRangeKeys.size(); ++i) {
    AV_TRY_ASSIGN(out.weights[i],
                  param_f32_or(id, p, kHueRangeKeys[i], out.weights[i], -200.0f, 300.0f));
  }
  const bool base_tint = base && base->tint.has_value();
  std::array<float, 3> tint_color = base_tint ? *base->tint : kDefaultTintColor;
  if (const json::Value* v = member_set(p, "tintColor"))
    AV_TRY_ASSIGN(tint_color, param_rgb_color(id, "tintColor", *v));
  bool tint = false;
  AV_TRY_ASSIGN(tint, param_bool_or(id, p, "tint", base_tint));
  if (tint) out.tint = tint_color;
  return Adjustment{out};
}

CommandResult<Adjustment> read_photo_filter(std::string_view id, const json::Value& p,
                                            const Adjustment::PhotoFilter* base) {
  std::array<float, 3> color = base ? base->color : preset_color(kPhotoFilterPresets[0]);
  const float start_density = base ? base->density * 100.0f : 25.0f;
  const bool start_preserve = base ? base->preserve_luminosity : true;
  if (const json::Value* f = member_set(p, "filter")) {
    if (!f->is_string()) return core::Err{bad(id, "`filter` must be a preset id")};
    const PhotoFilterPreset* preset = find_photo_filter_preset(f->as_string());
    if (!preset) return core::Err{bad(id, fmt::format("unknown filter `{}`", f->as_string()))};
    color = preset_color(*preset);
  }
  if (const json::Value* c = member_set(p, "color"))
    AV_TRY_ASSIGN(color, param_rgb_color(id, "color", *c));
  Adjustment::PhotoFilter out;
  out.color = color;
  float density = 0.0f;
  AV_TRY_ASSIGN(density, param_f32_or(id, p, "density", start_density, 0.0f, 100.0f));
  AV_TRY_ASSIGN(out.preserve_luminosity,
                param_bool_or(id, p, "preserveLuminosity", start_preserve));
  out.density = density / 100.0f;
  return Adjustment{out};
}

std::array<float, 4> mixer_row(const std::vector<float>& values) {
  std::array<float, 4> row{};
  for (std::size_t i = 0; i < 4 && i < values.size(); ++i)
    row[i] = clampf(values[i], -200.0f, 200.0f) / 100.0f;
  return row;
}

CommandResult<Adjustment> read_channel_mixer(std::string_view id, const json::Value& p,
                                             const Adjustment::ChannelMixer* base) {
  Adjustment::ChannelMixer out;
  if (base) {
    out = *base;
  } else {
    out.matrix = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
  }
  const bool start_mono = out.monochrome;
  AV_TRY_ASSIGN(out.monochrome, param_bool_or(id, p, "monochrome", start_mono));
  // Switching to monochrome without a mix of its own starts from a
  // luminance-like grey mix; a "gray" key, even null, says the caller chose.
  if (out.monochrome && !start_mono && !p.find("gray")) out.matrix[0] = {0.4f, 0.4f, 0.2f, 0.0f};
  constexpr std::string_view rows[] = {"red", "green", "blue"};
  for (std::size_t r = 0; r < 3; ++r) {
    std::optional<std::vector<float>> values;
    AV_TRY_ASSIGN(values, param_f32_array_opt(id, p, rows[r], 4));
    if (values) out.matrix[r] = mixer_row(*values);
  }
  std::optional<std::vector<float>> gray;
  AV_TRY_ASSIGN(gray, param_f32_array_opt(id, p, "gray", 4));
  if (gray) out.matrix[0] = mixer_row(*gray);
  return Adjustment{out};
}

CommandResult<Adjustment> read_posterize(std::string_view id, const json::Value& p,
                                         const Adjustment::Posterize* base) {
  const float fallback = base ? static_cast<float>(base->levels) : 4.0f;
  float levels = 0.0f;
  AV_TRY_ASSIGN(levels, param_f32_or(id, p, "levels", fallback, 2.0f, 255.0f));
  return Adjustment{Adjustment::Posterize{static_cast<std::uint32_t>(round_i64(levels))}};
}

CommandResult<Adjustment> read_threshold(std::string_view id, const json::Value& p,
                                         const Adjustment::Threshold* base) {
  const float fallback = base ? base->level * 255.0f : 128.0f;
  float level = 0.0f;
  AV_TRY_ASSIGN(level, param_f32_or(id, p, "level", fallback, 1.0f, 255.0f));
  return Adjustment{Adjustment::Threshold{static_cast<float>(round_i64(level)) / 255.0f}};
}

CommandResult<Adjustment> read_gradient_map(std::string_view id, const json::Value& p,
                                            const Adjustment::GradientMap* base) {
  Adjustment::GradientMap out;
  if (base) {
    out = *base;
  } else {
    out.stops = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 1.0f, 1.0f}}};
  }
  if (const json::Value* s = member_set(p, "stops"))
    AV_TRY_ASSIGN(out.stops, gradient_map_stops_from_json(id, *s));
  AV_TRY_ASSIGN(out.reverse, param_bool_or(id, p, "reverse", out.reverse));
  AV_TRY_ASSIGN(out.dither, param_bool_or(id, p, "dither", out.dither));
  return Adjustment{out};
}

CommandResult<float> selective_color_value(std::string_view key, const json::Value& v) {
  if (!v.is_number())
    return core::Err{bad("selectiveColor", fmt::format("`{}` must be a number", key))};
  const float f = core::narrow_to_f32(v.number_to_f64());
  return clampf(f, -100.0f, 100.0f);
}

CommandResult<Adjustment> read_selective_color(const json::Value& p,
                                               const Adjustment::SelectiveColor* base) {
  constexpr std::string_view id = "selectiveColor";
  Adjustment::SelectiveColor out = base ? *base : Adjustment::SelectiveColor{};
  if (const json::Value* m = member_set(p, "method")) {
    if (!m->is_string()) return core::Err{bad(id, "`method` must be a string")};
    if (m->as_string() == "relative") {
      out.relative = true;
    } else if (m->as_string() == "absolute") {
      out.relative = false;
    } else {
      return core::Err{bad(
          id,
          fmt::format("`method` must be \"relative\" or \"absolute\", not `{}`", m->as_string()))};
    }
  }
  if (const json::Value* r = member_set(p, "relative")) {
    if (!r->is_bool()) return core::Err{bad(id, "`relative` must be true or false")};
    out.relative = r->as_bool();
  }
  for (std::size_t i = 0; i < kSelectiveRanges.size(); ++i) {
    const json::Value* v = member_set(p, kSelectiveRanges[i]);
    if (!v) continue;
    const json::Array* items = v->array_if();
    if (!items || items->size() != 4) {
      return core::Err{bad(
          id, fmt::format("`{}` must be an array of 4 numbers [c, m, y, k]", kSelectiveRanges[i]))};
    }
    for (std::size_t k = 0; k < 4; ++k)
      AV_TRY_ASSIGN(out.adjustments[i][k], selective_color_value(kSelectiveRanges[i], (*items)[k]));
  }
  if (const json::Value* c = member_set(p, "colors")) {
    if (!c->is_string()) return core::Err{bad(id, "`colors` must be a string")};
    const auto it = std::find(kSelectiveRanges.begin(), kSelectiveRanges.end(), c->as_string());
    if (it == kSelectiveRanges.end()) {
      return core::Err{
          bad(id, fmt::format("unknown range `{}` (ranges: reds, yellows, greens, cyans, blues, "
                              "magentas, whites, neutrals, blacks)",
                              c->as_string()))};
    }
    auto& row = out.adjustments[static_cast<std::size_t>(it - kSelectiveRanges.begin())];
    constexpr std::string_view inks[] = {"cyan", "magenta", "yellow", "black"};
    for (std::size_t k = 0; k < 4; ++k) {
      if (const json::Value* v = member_set(p, inks[k]))
        AV_TRY_ASSIGN(row[k], selective_color_value(inks[k], *v));
    }
  }
  return Adjustment{out};
}

}  // namespace

// ---- kinds and presets --------------------------------------------------------------

std::optional<Adjustment::Kind> adjustment_variant_of_kind(std::string_view kind) {
  for (const KindVariant& k : kKindVariants) {
    if (k.id == kind) return k.kind;
  }
  return std::nullopt;
}

std::span<const PhotoFilterPreset> photo_filter_presets() {
  return kPhotoFilterPresets;
}

const PhotoFilterPreset* find_photo_filter_preset(std::string_view id) {
  for (const PhotoFilterPreset& p : kPhotoFilterPresets) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// ---- reading rules ------------------------------------------------------------------

CommandResult<float> param_f32_clamped(std::string_view id_text, std::string_view key,
                                       const json::Value& value, float min, float max) {
  if (!value.is_number()) return core::Err{bad(id_text, fmt::format("`{}` must be a number", key))};
  const double d = value.number_to_f64();
  if (!std::isfinite(d)) return core::Err{bad(id_text, fmt::format("`{}` must be a number", key))};
  return clampf(core::narrow_to_f32(d), min, max);
}

CommandResult<float> param_f32_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, float fallback, float min, float max) {
  const json::Value* v = member_set(params, key);
  if (!v) return clampf(fallback, min, max);
  return param_f32_clamped(id_text, key, *v, min, max);
}

CommandResult<bool> param_bool_or(std::string_view id_text, const json::Value& params,
                                  std::string_view key, bool fallback) {
  const json::Value* v = member_set(params, key);
  if (!v) return fallback;
  if (!v->is_bool()) return core::Err{bad(id_text, fmt::format("`{}` must be true or false", key))};
  return v->as_bool();
}

CommandResult<const json::Value*> param_object_opt(std::string_view id_text,
                                                   const json::Value& params,
                                                   std::string_view key) {
  const json::Value* v = member_set(params, key);
  if (!v) return static_cast<const json::Value*>(nullptr);
  if (!v->is_object()) return core::Err{bad(id_text, fmt::format("`{}` must be an object", key))};
  return v;
}

CommandResult<std::optional<std::vector<float>>> param_f32_array_opt(std::string_view id_text,
                                                                     const json::Value& params,
                                                                     std::string_view key,
                                                                     std::size_t n) {
  const json::Value* v = member_set(params, key);
  if (!v) return std::optional<std::vector<float>>();
  const json::Array* items = v->array_if();
  if (!items || items->size() != n) {
    return core::Err{bad(id_text, fmt::format("`{}` must be an array of {} numbers", key, n))};
  }
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    AV_TRY_ASSIGN(out[i], param_f32_clamped(id_text, key, (*items)[i], -1e6f, 1e6f));
  return std::optional<std::vector<float>>(std::move(out));
}

CommandResult<std::array<float, 3>> param_rgb_color(std::string_view id_text, std::string_view key,
                                                    const json::Value& value) {
  if (const std::string* text = value.string_if()) {
    if (auto c = parse_hex_color(*text)) return std::array<float, 3>{(*c)[0], (*c)[1], (*c)[2]};
  } else if (const json::Array* items = value.array_if(); items && items->size() >= 3) {
    std::array<float, 3> out{};
    bool ok = true;
    for (std::size_t i = 0; i < 3 && ok; ++i) {
      const json::Value& e = (*items)[i];
      ok = e.is_number() && std::isfinite(e.number_to_f64());
      if (ok) out[i] = clampf(core::narrow_to_f32(e.number_to_f64()), 0.0f, 1.0f);
    }
    if (ok) return out;
  }
  return core::Err{bad(id_text, fmt::format("`{}` must be \"#rrggbb\" or [r, g, b] in 0..1", key))};
}

CommandResult<std::vector<doc::GradientMapStop>> gradient_map_stops_from_json(
    std::string_view id_text, const json::Value& value) {
  const auto shape_error = [&] {
    return core::Err{
        bad(id_text, "`stops` must be an array of 2..=64 [location 0..1, colour] pairs")};
  };
  const json::Array* items = value.array_if();
  if (!items || items->size() < 2 || items->size() > 64) return shape_error();
  std::vector<doc::GradientMapStop> stops;
  stops.reserve(items->size());
  for (const json::Value& entry : *items) {
    const json::Value* location = nullptr;
    const json::Value* color = nullptr;
    if (const json::Array* pair = entry.array_if()) {
      if (pair->size() != 2) return shape_error();
      location = &(*pair)[0];
      color = &(*pair)[1];
    } else if (entry.is_object()) {
      location = entry.find("location");
      color = entry.find("color");
      if (!location || !color) return shape_error();
    } else {
      return shape_error();
    }
    if (!location->is_number() || !std::isfinite(location->number_to_f64())) return shape_error();
    const float at = clampf(core::narrow_to_f32(location->number_to_f64()), 0.0f, 1.0f);
    std::array<float, 3> rgb{};
    AV_TRY_ASSIGN(rgb, param_rgb_color(id_text, "stops", *color));
    stops.emplace_back(at, rgb);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return stops;
}

// ---- dispatch --------------------------------------------------------------------

CommandResult<Adjustment> adjustment_from_params(std::string_view kind, const json::Value& params,
                                                 const Adjustment* base, color::ColorMode mode) {
  const std::string id = fmt::format("adjustment `{}`", kind);
  if (!params.is_null() && !params.is_object())
    return core::Err{bad(id, "params must be an object")};
  const json::Value empty = json::Value::object();
  const json::Value& p = params.is_null() ? empty : params;
  const auto variant = adjustment_variant_of_kind(kind);
  if (!variant)
    return core::Err{bad("adjustment", fmt::format("unknown adjustment kind `{}`", kind))};
  switch (*variant) {
    case Adjustment::Kind::BrightnessContrast:
      return read_brightness_contrast(id, p, base_as<Adjustment::BrightnessContrast>(base));
    case Adjustment::Kind::Levels: {
      auto levels = levels_from_params(id, p, base_as<Adjustment::Levels>(base), mode);
      if (!levels.ok()) return core::Err{std::move(levels).error()};
      return Adjustment{std::move(levels).value()};
    }
    case Adjustment::Kind::Curves: {
      auto curves = curves_from_params(id, p, base_as<Adjustment::Curves>(base), mode);
      if (!curves.ok()) return core::Err{std::move(curves).error()};
      return Adjustment{std::move(curves).value()};
    }
    case Adjustment::Kind::Exposure:
      return read_exposure(id, p, base_as<Adjustment::Exposure>(base));
    case Adjustment::Kind::Vibrance:
      return read_vibrance(id, p, base_as<Adjustment::Vibrance>(base));
    case Adjustment::Kind::HueSaturation:
      return read_hue_saturation(id, p, base_as<Adjustment::HueSaturation>(base));
    case Adjustment::Kind::ColorBalance:
      return read_color_balance(id, p, base_as<Adjustment::ColorBalance>(base));
    case Adjustment::Kind::BlackWhite:
      return read_black_white(id, p, base_as<Adjustment::BlackWhite>(base));
    case Adjustment::Kind::PhotoFilter:
      return read_photo_filter(id, p, base_as<Adjustment::PhotoFilter>(base));
    case Adjustment::Kind::ChannelMixer:
      return read_channel_mixer(id, p, base_as<Adjustment::ChannelMixer>(base));
    case Adjustment::Kind::ColorLookup: {
      auto lookup = color_lookup_from_params(p, base_as<Adjustment::ColorLookup>(base));
      if (!lookup.ok()) return core::Err{std::move(lookup).error()};
      return Adjustment{std::move(lookup).value()};
    }
    case Adjustment::Kind::Invert:
      return Adjustment{Adjustment::Invert{}};
    case Adjustment::Kind::Posterize:
      return read_posterize(id, p, base_as<Adjustment::Posterize>(base));
    case Adjustment::Kind::Threshold:
      return read_threshold(id, p, base_as<Adjustment::Threshold>(base));
    case Adjustment::Kind::GradientMap:
      return read_gradient_map(id, p, base_as<Adjustment::GradientMap>(base));
    case Adjustment::Kind::SelectiveColor:
      return read_selective_color(p, base_as<Adjustment::SelectiveColor>(base));
    case Adjustment::Kind::Unsupported:
      break;
  }
  return core::Err{bad("adjustment", fmt::format("unknown adjustment kind `{}`", kind))};
}

json::Value adjustment_settings_params(const json::Value& params) {
  json::Object out;
  if (const json::Object* o = params.object_if()) {
    for (const json::Member& m : *o) {
      if (m.key == "layer" || m.key == "channel" || m.key == "coalesce" || m.key == "targetChannel")
        continue;
      if (m.key.starts_with("__")) continue;
      out.push_back_sorted(m.key, m.value);
    }
  }
  return json::Value(std::move(out));
}

}  // namespace av::engine
