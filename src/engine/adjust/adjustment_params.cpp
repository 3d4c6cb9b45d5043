#include "engine/adjust/adjustment_params.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/result.h"
#include "core/saturate.h"
#include "engine/adjust/adjustment_params_internal.h"

namespace av::engine {

using doc::Adjustment;
namespace detail = adjustment_params_detail;

namespace {

constexpr std::array<std::array<float, 4>, 6> kDefaultHueBounds{{{-45.0f, -15.0f, 15.0f, 45.0f},
                                                                 {15.0f, 45.0f, 75.0f, 105.0f},
                                                                 {75.0f, 105.0f, 135.0f, 165.0f},
                                                                 {135.0f, 165.0f, 195.0f, 225.0f},
                                                                 {195.0f, 225.0f, 255.0f, 285.0f},
                                                                 {255.0f, 285.0f, 315.0f, 345.0f}}};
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

constexpr std::array<float, 3> preset_color(const PhotoFilterPreset& p) {
  return {static_cast<float>(p.rgb[0]) / 255.0f, static_cast<float>(p.rgb[1]) / 255.0f,
          static_cast<float>(p.rgb[2]) / 255.0f};
}

// ---- Brightness/Contrast, Exposure, Vibrance -----------------------------------------

using BrightnessContrast = Adjustment::BrightnessContrast;
// Legacy mode takes the contrast down to -100.
const auto kBrightnessContrast = param_record<BrightnessContrast>(
    param::flag("legacy", &BrightnessContrast::legacy, false),
    param::number("brightness", &BrightnessContrast::brightness, -150, 150, 0),
    param::number("contrast", &BrightnessContrast::contrast, -50, 100, 0)
        .range_when([](const BrightnessContrast& b) { return b.legacy; }, -100, 100));
constexpr detail::KindRowText kBrightnessContrastRow{
    "Brightness/Contrast\u2026",
    R"({"brightness":-150..150=0,"contrast":-50..100=0,"legacy":bool=false})"};

using Exposure = Adjustment::Exposure;
const auto kExposure =
    param_record<Exposure>(param::number("exposure", &Exposure::exposure, -20, 20, 0),
                           param::number("offset", &Exposure::offset, -0.5, 0.5, 0),
                           param::number("gamma", &Exposure::gamma, 0.01, 9.99, 1));
constexpr detail::KindRowText kExposureRow{
    "Exposure\u2026", R"({"exposure":-20..20=0,"offset":-0.5..0.5=0,"gamma":0.01..9.99=1})"};

using Vibrance = Adjustment::Vibrance;
const auto kVibrance =
    param_record<Vibrance>(param::number("vibrance", &Vibrance::vibrance, -100, 100, 0),
                           param::number("saturation", &Vibrance::saturation, -100, 100, 0));
constexpr detail::KindRowText kVibranceRow{"Vibrance\u2026",
                                           R"({"vibrance":-100..100=0,"saturation":-100..100=0})"};

// ---- Hue/Saturation ----------------------------------------------------------------------

using HueSaturation = Adjustment::HueSaturation;
using doc::HueRange;

// One colour range: read over its current values; a given "range" is
// normalised as the document model keeps hue ranges.
const auto kHueRange = param_record<HueRange>(
    param::number("hue", &HueRange::hue, -180, 180),
    param::number("saturation", &HueRange::saturation, -100, 100),
    param::number("lightness", &HueRange::lightness, -100, 100),
    param::numbers("range", &HueRange::bounds).mapped_by(+[](const std::array<float, 4>& b) {
      return doc::hue_range_bounds_normalized(b);
    }));

bool colorized(const HueSaturation& h) {
  return h.colorize;
}

// Colorize takes the hue as 0..360: the hue kept from before is brought into
// that circle instead of being clamped.
float colorize_start_hue(const HueSaturation& h) {
  if (!h.colorize) return h.hue;
  float hue = std::fmod(h.hue, 360.0f);
  if (hue < 0.0f) hue += 360.0f;
  return hue;
}

HueSaturation default_hue_saturation() {
  HueSaturation hs;
  for (std::size_t i = 0; i < hs.ranges.size(); ++i) hs.ranges[i].bounds = kDefaultHueBounds[i];
  return hs;
}

const auto kHueSaturation =
    param_record<HueSaturation>(
        param::flag("colorize", &HueSaturation::colorize, false),
        param::number("hue", &HueSaturation::hue, -180, 180, 0)
            .range_when(colorized, 0, 360)
            .absent_from(colorize_start_hue),
        param::number("saturation", &HueSaturation::saturation, -100, 100, 0)
            .range_when(colorized, 0, 100),
        param::number("lightness", &HueSaturation::lightness, -100, 100, 0),
        param::object("reds", param::element(&HueSaturation::ranges, 0), kHueRange),
        param::object("yellows", param::element(&HueSaturation::ranges, 1), kHueRange),
        param::object("greens", param::element(&HueSaturation::ranges, 2), kHueRange),
        param::object("cyans", param::element(&HueSaturation::ranges, 3), kHueRange),
        param::object("blues", param::element(&HueSaturation::ranges, 4), kHueRange),
        param::object("magentas", param::element(&HueSaturation::ranges, 5), kHueRange))
        .starting_from(default_hue_saturation);
constexpr detail::KindRowText kHueSaturationRow{
    "Hue/Saturation\u2026",
    R"({"hue":-180..180=0,"saturation":-100..100=0,"lightness":-100..100=0,"colorize":bool=false,"reds":json,"yellows":json,"greens":json,"cyans":json,"blues":json,"magentas":json} (per range {"hue","saturation","lightness","range":[4 hue degrees]}; colorize: hue 0..360, saturation 0..100))",
    "Cmd+U"};

// ---- Color Balance, Black & White ----------------------------------------------------------

using ColorBalance = Adjustment::ColorBalance;
const auto kColorBalance = param_record<ColorBalance>(
    param::numbers("shadows", &ColorBalance::shadows, -100, 100),
    param::numbers("midtones", &ColorBalance::midtones, -100, 100),
    param::numbers("highlights", &ColorBalance::highlights, -100, 100),
    param::flag("preserveLuminosity", &ColorBalance::preserve_luminosity, true));
constexpr detail::KindRowText kColorBalanceRow{
    "Color Balance\u2026",
    R"({"shadows":json,"midtones":json,"highlights":json,"preserveLuminosity":bool=true} (each tone [cyan-red, magenta-green, yellow-blue] in -100..100))",
    "Cmd+B"};

// The tint is an optional colour in the document model and two keys in the
// parameters: the colour (kept even while the tint is off) and the switch.
struct BlackWhiteParams {
  std::array<float, 6> weights{};
  std::array<float, 3> tint_color = kDefaultTintColor;
  bool tint = false;
};
using BlackWhite = Adjustment::BlackWhite;

BlackWhiteParams black_white_params(const BlackWhite& b) {
  return BlackWhiteParams{b.weights, b.tint ? *b.tint : kDefaultTintColor, b.tint.has_value()};
}
BlackWhite black_white_value(BlackWhiteParams&& p) {
  BlackWhite out;
  out.weights = p.weights;
  if (p.tint) out.tint = p.tint_color;
  return out;
}

const auto kBlackWhite =
    param_record<BlackWhiteParams>(
        param::number("reds", param::element(&BlackWhiteParams::weights, 0), -200, 300, 40),
        param::number("yellows", param::element(&BlackWhiteParams::weights, 1), -200, 300, 60),
        param::number("greens", param::element(&BlackWhiteParams::weights, 2), -200, 300, 40),
        param::number("cyans", param::element(&BlackWhiteParams::weights, 3), -200, 300, 60),
        param::number("blues", param::element(&BlackWhiteParams::weights, 4), -200, 300, 20),
        param::number("magentas", param::element(&BlackWhiteParams::weights, 5), -200, 300, 80),
        param::rgb("tintColor", &BlackWhiteParams::tint_color),
        param::flag("tint", &BlackWhiteParams::tint, false))
        .stored_as<BlackWhite>(black_white_params, black_white_value);
constexpr detail::KindRowText kBlackWhiteRow{
    "Black & White\u2026",
    R"({"reds":-200..300=40,"yellows":-200..300=60,"greens":-200..300=40,"cyans":-200..300=60,"blues":-200..300=20,"magentas":-200..300=80,"tint":bool=false,"tintColor":"#rrggbb"})",
    "Cmd+Alt+Shift+B"};

// ---- Photo Filter, Channel Mixer -------------------------------------------------------------

using PhotoFilter = Adjustment::PhotoFilter;

constexpr auto kFilterChoices = [] {
  std::array<ParamChoice<std::array<float, 3>>, kPhotoFilterPresets.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = {kPhotoFilterPresets[i].id, preset_color(kPhotoFilterPresets[i])};
  return out;
}();

// "filter" names a preset whose colour "color" may still replace.
constexpr detail::KindRowText kPhotoFilterRow{
    "Photo Filter\u2026",
    R"({"filter":"warming85|warmingLBA|warming81|cooling80|coolingLBB|cooling82|red|orange|yellow|green|cyan|blue|violet|magenta|sepia|deepRed|deepBlue|deepEmerald|deepYellow|underwater","color":"#rrggbb","density":0..100=25,"preserveLuminosity":bool=true})"};
const auto kPhotoFilter =
    param_record<PhotoFilter>(
        param::choice("filter", &PhotoFilter::color, kFilterChoices)
            .messages("`{key}` must be a preset id", "unknown filter `{value}`")
            .unwritten(),
        param::rgb("color", &PhotoFilter::color),
        param::number("density", &PhotoFilter::density, 0, 100, 25)
            .scaled(100)
            .written_as(detail::tenths_of_percent),
        param::flag("preserveLuminosity", &PhotoFilter::preserve_luminosity, true))
        .starting_from([] {
          PhotoFilter p;
          p.color = preset_color(kPhotoFilterPresets[0]);
          return p;
        });

using ChannelMixer = Adjustment::ChannelMixer;

// Switching to monochrome without a mix of its own starts from a
// luminance-like grey mix; a "gray" key, even null, says the caller chose.
CommandResult<Done> read_monochrome(const ParamContext& cx, std::string_view key,
                                    ChannelMixer& out) {
  const bool was = out.monochrome;
  AV_TRY_ASSIGN(out.monochrome, param_bool_or(cx.id, cx.params, key, was));
  if (out.monochrome && !was && !cx.params.find("gray")) out.matrix[0] = {0.4f, 0.4f, 0.2f, 0.0f};
  return Done{};
}
void write_monochrome(std::string_view key, const ChannelMixer& in, json::Object& out) {
  out.insert_or_assign(std::string(key), json::Value(in.monochrome));
}

// Each output row as [red %, green %, blue %, constant %]; row 0 is the grey
// mix of a monochrome mixer.
template <std::size_t Row>
auto mixer_row(std::string_view key) {
  return param::numbers(key, param::element(&ChannelMixer::matrix, Row), -200, 200)
      .scaled(100)
      .elements_written_as(detail::tenths_of_percent);
}

constexpr detail::KindRowText kChannelMixerRow{
    "Channel Mixer\u2026",
    R"({"red":json,"green":json,"blue":json,"gray":json,"monochrome":bool=false} (per output channel [red %, green %, blue %, constant %] in -200..200; gray = the monochrome mix))"};
const auto kChannelMixer =
    param_record<ChannelMixer>(
        param::custom<ChannelMixer>("monochrome", ParamType::Bool, read_monochrome,
                                    write_monochrome)
            .with_default("false"),
        mixer_row<0>("red"), mixer_row<1>("green"), mixer_row<2>("blue"),
        mixer_row<0>("gray").written_if([](const ChannelMixer& m) { return m.monochrome; }))
        .starting_from([] {
          ChannelMixer m;
          m.matrix = {
              {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
          return m;
        });

// ---- Invert, Posterize, Threshold, Gradient Map
// --------------------------------------------------

const auto kInvert = param_record<Adjustment::Invert>();
constexpr detail::KindRowText kInvertRow{"Invert", "{}", "Cmd+I"};

using Posterize = Adjustment::Posterize;
const auto kPosterize =
    param_record<Posterize>(param::number("levels", &Posterize::levels, 2, 255, 4).rounded());
constexpr detail::KindRowText kPosterizeRow{"Posterize\u2026", R"({"levels":2..255=4})"};

using Threshold = Adjustment::Threshold;
const auto kThreshold =
    param_record<Threshold>(param::number("level", &Threshold::level, 1, 255, 128)
                                .scaled(255)
                                .rounded()
                                .written_as(detail::whole_level));
constexpr detail::KindRowText kThresholdRow{"Threshold\u2026", R"({"level":1..255=128})"};

using GradientMap = Adjustment::GradientMap;

CommandResult<Done> read_stops(const ParamContext& cx, std::string_view key, GradientMap& out) {
  if (const json::Value* s = param_given(cx.params, key))
    AV_TRY_ASSIGN(out.stops, gradient_map_stops_from_json(cx.id, *s));
  return Done{};
}
void write_stops(std::string_view key, const GradientMap& in, json::Object& out) {
  json::Array stops;
  stops.reserve(in.stops.size());
  for (const auto& [location, rgb] : in.stops)
    stops.emplace_back(json::Array{json::Value(location), json::Value(rgb_hex_text(rgb))});
  out.insert_or_assign(std::string(key), json::Value(std::move(stops)));
}

constexpr detail::KindRowText kGradientMapRow{
    "Gradient Map\u2026",
    "{\"stops\":json,\"reverse\":bool=false,\"dither\":bool=false} (stops [[location 0..1, "
    "\"#rrggbb\"], \u2026], "
    "2..64)"};
const auto kGradientMap =
    param_record<GradientMap>(
        param::custom<GradientMap>("stops", ParamType::Json, read_stops, write_stops),
        param::flag("reverse", &GradientMap::reverse, false),
        param::flag("dither", &GradientMap::dither, false))
        .starting_from([] {
          GradientMap g;
          g.stops = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 1.0f, 1.0f}}};
          return g;
        });

// ---- Selective Color ----------------------------------------------------------------------------

// "colors" picks the range that "cyan" ... "black" set; without it they are
// not read.
struct SelectiveColorParams {
  bool relative = true;
  std::array<std::array<float, 4>, 9> adjustments{};
  std::optional<std::size_t> colors;
  std::array<std::optional<float>, 4> inks{};
};
using SelectiveColor = Adjustment::SelectiveColor;

constexpr std::array<ParamChoice<bool>, 2> kMethodChoices{
    {{"relative", true}, {"absolute", false}}};
constexpr std::array<ParamChoice<std::size_t>, 9> kRangeChoices{{{"reds", 0},
                                                                 {"yellows", 1},
                                                                 {"greens", 2},
                                                                 {"cyans", 3},
                                                                 {"blues", 4},
                                                                 {"magentas", 5},
                                                                 {"whites", 6},
                                                                 {"neutrals", 7},
                                                                 {"blacks", 8}}};

bool range_chosen(const SelectiveColorParams& p, const json::Value&) {
  return p.colors.has_value();
}

template <std::size_t Range>
auto selective_range() {
  return param::numbers(kRangeChoices[Range].name,
                        param::element(&SelectiveColorParams::adjustments, Range), -100, 100)
      .shape_message("`{key}` must be an array of 4 numbers [c, m, y, k]");
}
// No default: an ink not given leaves the chosen range's value as it is.
template <std::size_t Ink>
auto selective_ink(std::string_view key) {
  return param::number(key, param::element(&SelectiveColorParams::inks, Ink), -100, 100)
      .read_if(range_chosen)
      .unwritten();
}

constexpr detail::KindRowText kSelectiveColorRow{
    "Selective Color\u2026",
    R"({"method":"relative|absolute"="relative","colors":"reds|yellows|greens|cyans|blues|magentas|whites|neutrals|blacks"="reds","cyan":-100..100=0,"magenta":-100..100=0,"yellow":-100..100=0,"black":-100..100=0,"reds":json} (per-range [c,m,y,k] arrays: reds yellows greens cyans blues magentas whites neutrals blacks))"};
const auto kSelectiveColor =
    param_record<SelectiveColorParams>(
        param::choice("method", &SelectiveColorParams::relative, kMethodChoices, 0),
        param::flag("relative", &SelectiveColorParams::relative).unwritten(), selective_range<0>(),
        selective_range<1>(), selective_range<2>(), selective_range<3>(), selective_range<4>(),
        selective_range<5>(), selective_range<6>(), selective_range<7>(), selective_range<8>(),
        param::choice("colors", &SelectiveColorParams::colors, kRangeChoices)
            .messages("`{key}` must be a string",
                      "unknown range `{value}` (ranges: reds, yellows, greens, cyans, blues, "
                      "magentas, whites, neutrals, blacks)")
            .unwritten(),
        selective_ink<0>("cyan"), selective_ink<1>("magenta"), selective_ink<2>("yellow"),
        selective_ink<3>("black"))
        .finished_by([](SelectiveColorParams& p) {
          if (!p.colors) return;
          for (std::size_t k = 0; k < 4; ++k) {
            if (p.inks[k]) p.adjustments[*p.colors][k] = *p.inks[k];
          }
        })
        .stored_as<SelectiveColor>(
            [](const SelectiveColor& s) {
              SelectiveColorParams p;
              p.relative = s.relative;
              p.adjustments = s.adjustments;
              return p;
            },
            [](SelectiveColorParams&& p) {
              SelectiveColor s;
              s.relative = p.relative;
              s.adjustments = p.adjustments;
              return s;
            });

// ---- the table
// ------------------------------------------------------------------------------------

template <typename Variant, const auto& Record>
AdjustmentKindParams kind(std::string_view key, Adjustment::Kind variant,
                          const detail::KindRowText& row) {
  return AdjustmentKindParams{
      key,
      variant,
      row.label,
      row.grammar,
      row.shortcut,
      &Record.schema(),
      [](std::string_view id, const json::Value& params, const Adjustment* base, color::ColorMode) {
        return detail::read_variant<Variant>(Record, id, params, base);
      },
      [](const Adjustment& a) { return detail::write_variant<Variant>(Record, a); }};
}

}  // namespace

// ---- kinds and presets --------------------------------------------------------------

std::span<const AdjustmentKindParams> adjustment_kind_params() {
  using K = Adjustment::Kind;
  static const std::array<AdjustmentKindParams, 16> kinds{{
      kind<BrightnessContrast, kBrightnessContrast>("brightnessContrast", K::BrightnessContrast,
                                                    kBrightnessContrastRow),
      detail::levels_kind(),
      detail::curves_kind(),
      kind<Exposure, kExposure>("exposure", K::Exposure, kExposureRow),
      kind<Vibrance, kVibrance>("vibrance", K::Vibrance, kVibranceRow),
      kind<HueSaturation, kHueSaturation>("hueSaturation", K::HueSaturation, kHueSaturationRow),
      kind<ColorBalance, kColorBalance>("colorBalance", K::ColorBalance, kColorBalanceRow),
      kind<BlackWhite, kBlackWhite>("blackWhite", K::BlackWhite, kBlackWhiteRow),
      kind<PhotoFilter, kPhotoFilter>("photoFilter", K::PhotoFilter, kPhotoFilterRow),
      kind<ChannelMixer, kChannelMixer>("channelMixer", K::ChannelMixer, kChannelMixerRow),
      kind<Adjustment::Invert, kInvert>("invert", K::Invert, kInvertRow),
      kind<Posterize, kPosterize>("posterize", K::Posterize, kPosterizeRow),
      kind<Threshold, kThreshold>("threshold", K::Threshold, kThresholdRow),
      kind<GradientMap, kGradientMap>("gradientMap", K::GradientMap, kGradientMapRow),
      // Selective Color's errors carry the bare kind id.
      [] {
        AdjustmentKindParams k = kind<SelectiveColor, kSelectiveColor>(
            "selectiveColor", K::SelectiveColor, kSelectiveColorRow);
        k.read = [](std::string_view, const json::Value& params, const Adjustment* base,
                    color::ColorMode) {
          return detail::read_variant<SelectiveColor>(kSelectiveColor, "selectiveColor", params,
                                                      base);
        };
        return k;
      }(),
      detail::color_lookup_kind(),
  }};
  return kinds;
}

const AdjustmentKindParams* find_adjustment_kind_params(std::string_view kind) {
  for (const AdjustmentKindParams& k : adjustment_kind_params()) {
    if (k.key == kind) return &k;
  }
  return nullptr;
}

namespace {
// The key the new-layer rows add to their kind's.
const auto kAdjustmentLayerPath =
    param_record<NewLayerPath>(param::new_layer_path(&NewLayerPath::path));
}  // namespace

const ParamSchema* adjustment_layer_params_schema(std::string_view kind) {
  static const std::vector<ParamSchema> schemas = [] {
    std::vector<ParamSchema> out;
    for (const AdjustmentKindParams& k : adjustment_kind_params()) {
      ParamSchema s = *k.schema;
      for (const ParamFieldInfo& f : kAdjustmentLayerPath.schema().fields) s.fields.push_back(f);
      out.push_back(std::move(s));
    }
    return out;
  }();
  const auto kinds = adjustment_kind_params();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].key == kind) return &schemas[i];
  }
  return nullptr;
}

CommandResult<NewLayerPath> adjustment_layer_path_from_params(std::string_view id_text,
                                                              const json::Value& params) {
  return kAdjustmentLayerPath.read(id_text, params);
}

std::optional<Adjustment::Kind> adjustment_variant_of_kind(std::string_view kind) {
  const AdjustmentKindParams* k = find_adjustment_kind_params(kind);
  return k ? std::optional<Adjustment::Kind>(k->variant) : std::nullopt;
}

HueSaturation hue_saturation_defaults() {
  return kHueSaturation.defaults();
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

CommandResult<std::vector<doc::GradientMapStop>> gradient_map_stops_from_json(
    std::string_view id_text, const json::Value& value) {
  const auto shape_error = [&] {
    return core::Err{CommandError::invalid_params(
        id_text, "`stops` must be an array of 2..=64 [location 0..1, colour] pairs")};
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
    const float at = std::min(std::max(core::narrow_to_f32(location->number_to_f64()), 0.0f), 1.0f);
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
    return core::Err{CommandError::invalid_params(id, "params must be an object")};
  const AdjustmentKindParams* entry = find_adjustment_kind_params(kind);
  if (!entry)
    return core::Err{CommandError::invalid_params(
        "adjustment", fmt::format("unknown adjustment kind `{}`", kind))};
  const json::Value empty = json::Value::object();
  return entry->read(id, params.is_null() ? empty : params, base, mode);
}

CommandResult<Done> check_adjustment_params(std::string_view kind, const json::Value& params) {
  AV_TRY(adjustment_from_params(kind, params, nullptr, color::ColorMode::Rgb));
  AV_TRY(adjustment_from_params(kind, json::Value::object(), nullptr, color::ColorMode::Rgb));
  return Done{};
}

}  // namespace av::engine
