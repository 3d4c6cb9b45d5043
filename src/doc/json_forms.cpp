#include "doc/json_forms.h"

#include "doc/record_codecs.h"

namespace av::doc {

namespace {

template <typename T>
JsonResult<T> read_form(const json::Value& value) {
  return json::from_value<T>(value);
}

}  // namespace

std::string_view adjustment_kind_name(Adjustment::Kind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  const auto& names = json::kAdjustmentVariant.names;
  return i < names.size() ? names[i] : std::string_view("?");
}

json::Value blend_mode_to_json_value(BlendMode mode) {
  return json::to_value(mode);
}
JsonResult<BlendMode> blend_mode_from_json_value(const json::Value& value) {
  return read_form<BlendMode>(value);
}

JsonResult<Color> color_param_from_json_value(const json::Value& value) {
  return read_form<Color>(value);
}

json::Value gradient_to_json_value(const Gradient& gradient) {
  return json::to_value(gradient);
}
JsonResult<Gradient> gradient_from_json_value(const json::Value& value) {
  return read_form<Gradient>(value);
}
JsonResult<GradientStyle> gradient_style_from_json_value(const json::Value& value) {
  return read_form<GradientStyle>(value);
}
JsonResult<std::vector<ColorStop>> color_stops_from_json_value(const json::Value& value) {
  return read_form<std::vector<ColorStop>>(value);
}
JsonResult<std::vector<OpacityStop>> opacity_stops_from_json_value(const json::Value& value) {
  return read_form<std::vector<OpacityStop>>(value);
}

json::Value levels_channel_to_json_value(const LevelsChannel& channel) {
  return json::to_value(channel);
}
JsonResult<LevelsChannel> levels_channel_from_json_value(const json::Value& value) {
  return read_form<LevelsChannel>(value);
}
json::Value curve_points_to_json_value(const std::vector<CurvePoint>& points) {
  return json::to_value(points);
}
JsonResult<std::vector<CurvePoint>> curve_points_from_json_value(const json::Value& value) {
  return read_form<std::vector<CurvePoint>>(value);
}

json::Value path_to_json_value(const Path& path) {
  return json::to_value(path);
}
JsonResult<Path> path_from_json_value(const json::Value& value) {
  return read_form<Path>(value);
}

json::Value fill_to_json_value(const Fill& fill) {
  return json::to_value(fill);
}
JsonResult<Fill> fill_from_json_value(const json::Value& value) {
  return read_form<Fill>(value);
}

json::Value adjustment_to_json_value(const Adjustment& adjustment) {
  return json::to_value(adjustment);
}
JsonResult<Adjustment> adjustment_from_json_value(const json::Value& value) {
  // The alternatives are complete only after Adjustment: it has no default.
  return json::from_value_over(Adjustment{Adjustment::Invert{}}, value);
}

json::Value effect_to_json_value(const Effect& effect) {
  return json::to_value(effect);
}
JsonResult<Effect> effect_from_json_value(const json::Value& value) {
  return read_form<Effect>(value);
}
json::Value effects_to_json_value(const Effects& effects) {
  return json::to_value(effects);
}
JsonResult<Effects> effects_from_json_value(const json::Value& value) {
  return read_form<Effects>(value);
}

}  // namespace av::doc
