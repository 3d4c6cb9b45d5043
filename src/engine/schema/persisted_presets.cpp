#include "engine/schema/persisted_presets.h"

#include "engine/schema/preset_codecs.h"

namespace av::engine {

json::Value persisted_to_json_value(const Persisted& presets) {
  return json::to_value(presets);
}

core::Result<Persisted, json::Error> persisted_from_json_value(json::Value v) {
  return json::from_value<Persisted>(std::move(v));
}

core::Result<std::vector<Group<GradientPreset>>, json::Error> gradient_groups_from_json_value(
    json::Value v) {
  return json::from_value<std::vector<Group<GradientPreset>>>(std::move(v));
}

core::Result<std::vector<Group<StylePreset>>, json::Error> style_groups_from_json_value(
    json::Value v) {
  return json::from_value<std::vector<Group<StylePreset>>>(std::move(v));
}

core::Result<std::vector<Group<ShapePreset>>, json::Error> shape_groups_from_json_value(
    json::Value v) {
  return json::from_value<std::vector<Group<ShapePreset>>>(std::move(v));
}

core::Result<std::optional<std::vector<Group<Swatch>>>, json::Error>
swatch_groups_from_json_value(json::Value v) {
  return json::from_value<std::optional<std::vector<Group<Swatch>>>>(std::move(v));
}

}  // namespace av::engine
