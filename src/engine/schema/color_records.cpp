#include "engine/schema/color_records.h"

#include <vector>

#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

namespace schema_codec {

SwatchForm swatch_form(const Swatch& s) {
  SwatchForm f{s.name, s.color, std::nullopt};
  if (s.kind != SwatchKind::Process) f.kind = s.kind;
  return f;
}

Swatch swatch_from_form(const SwatchForm& f) {
  return Swatch{f.name, f.color, f.kind.value_or(SwatchKind::Process)};
}

}  // namespace schema_codec

json::Value gradient_preset_to_json_value(const GradientPreset& preset) {
  return json::to_value(preset);
}

JsonResult<GradientPreset> gradient_preset_from_json_value(json::Value value) {
  return json::from_value<GradientPreset>(std::move(value));
}

JsonResult<std::vector<GradientPreset>> gradient_presets_from_json_value(json::Value value) {
  return json::from_value<std::vector<GradientPreset>>(std::move(value));
}

JsonResult<std::vector<GradientPresetStop>> gradient_stops_from_json_value(json::Value value) {
  return json::from_value<std::vector<GradientPresetStop>>(std::move(value));
}

json::Value swatch_color_to_json_value(const SwatchColor& color) {
  return json::to_value(color);
}

JsonResult<SwatchColor> swatch_color_from_json_value(json::Value value) {
  return json::from_value<SwatchColor>(std::move(value));
}

JsonResult<SwatchModel> swatch_color_model_from_name(std::string_view name) {
  return json::enum_from_variant<SwatchModel>(name, std::nullopt);
}

json::Value swatches_to_json_value(std::span<const Swatch> swatches) {
  return json::to_value(std::vector<Swatch>(swatches.begin(), swatches.end()));
}

JsonResult<std::vector<Swatch>> swatches_from_json_value(json::Value value) {
  return json::from_value<std::vector<Swatch>>(std::move(value));
}

std::span<const SchemaFamily> color_schema_families() {
  static constexpr SchemaFamily kFamilies[] = {
      schema_family<color::Color>("Color"),
      schema_family<color::BlendMode>("BlendMode"),
      schema_family<doc::Gradient>("Gradient"),
      schema_family<doc::LevelsChannel>("LevelsChannel"),
      schema_family<std::vector<doc::CurvePoint>>("CurvePoints"),
      schema_family<std::vector<GradientPresetStop>>("GradientPresetStops"),
      schema_family<GradientPreset>("GradientPreset"),
      schema_family<SwatchColor>("SwatchColor"),
      schema_family<std::vector<Swatch>>("Swatches"),
  };
  return kFamilies;
}

}  // namespace av::engine
