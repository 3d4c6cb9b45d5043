#include "engine/schema/lens_records.h"

namespace av::engine {

core::Result<std::vector<Constraint>, json::Error> constraints_from_json_value(json::Value value) {
  return json::from_value<std::vector<Constraint>>(std::move(value));
}

core::Result<WideAngle, json::Error> wide_angle_from_json_value(json::Value value) {
  return json::from_value<WideAngle>(std::move(value));
}

json::Value wide_angle_to_json_value(const WideAngle& settings) {
  return json::to_value(settings);
}

std::span<const SchemaFamily> lens_schema_families() {
  static const SchemaFamily families[] = {
      schema_family<WideAngle>("WideAngle"),
      schema_family<std::vector<Constraint>>("Constraint list"),
  };
  return families;
}

}  // namespace av::engine
