#include "engine/schema/develop_settings.h"

namespace av::engine {

core::Result<CameraRaw, json::Error> camera_raw_from_json_value(json::Value value) {
  return json::from_value<CameraRaw>(std::move(value));
}

json::Value camera_raw_to_json_value(const CameraRaw& settings) {
  return json::to_value(settings);
}

core::Result<Wheel, json::Error> wheel_from_json_value(json::Value value) {
  return json::from_value<Wheel>(std::move(value));
}

std::span<const SchemaFamily> develop_schema_families() {
  static const SchemaFamily families[] = {
      schema_family<CameraRaw>("CameraRaw"),
      schema_family<Wheel>("Wheel"),
  };
  return families;
}

}  // namespace av::engine
