#include "engine/schema/shape_records.h"

#include <utility>
#include <vector>

#include "engine/schema/style_record_codecs.h"
#include "json/value.h"

namespace av::engine {

json::Value shape_presets_to_json_value(std::span<const ShapePreset> presets) {
  return json::to_value(std::vector<ShapePreset>(presets.begin(), presets.end()));
}

JsonResult<std::vector<ShapePreset>> shape_presets_from_json_value(json::Value value) {
  return json::from_value<std::vector<ShapePreset>>(std::move(value));
}

json::Value custom_shapes_to_json_value(std::span<const CustomShape> shapes) {
  return json::to_value(std::vector<CustomShape>(shapes.begin(), shapes.end()));
}

JsonResult<std::vector<CustomShape>> custom_shapes_from_json_value(json::Value value) {
  return json::from_value<std::vector<CustomShape>>(std::move(value));
}

std::span<const SchemaFamily> shape_schema_families() {
  static constexpr SchemaFamily kFamilies[] = {
      schema_family<doc::Path>("Path"),
      schema_family<std::vector<ShapePreset>>("ShapePresets"),
      schema_family<std::vector<CustomShape>>("CustomShapes"),
  };
  return kFamilies;
}

}  // namespace av::engine
