#include "engine/schema/status_records.h"

namespace av::engine {

json::Value display_profile_status_to_json_value(const DisplayProfileStatus& status) {
  return json::to_value(status);
}

json::Value clone_source_overlay_to_json_value(const CloneSourceOverlay& overlay) {
  return json::to_value(overlay);
}

json::Value measurement_to_json_value(const Measurement& measurement) {
  return json::to_value(measurement);
}

std::span<const SchemaFamily> status_schema_families() {
  static const SchemaFamily families[] = {
      schema_family<DisplayProfileStatus>("DisplayProfileStatus"),
      schema_family<CloneSourceOverlay>("CloneSourceOverlay"),
      schema_family<Measurement>("Measurement"),
  };
  return families;
}

}  // namespace av::engine
