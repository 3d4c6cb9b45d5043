#include "engine/schema/filter_params.h"

namespace av::engine {

json::Value filter_params_to_json_value(const FilterParams& params) {
  return json::to_value(params);
}

core::Result<FilterParams, json::Error> filter_params_from_json_value(json::Value value) {
  return json::from_value<FilterParams>(std::move(value));
}

std::span<const SchemaFamily> filter_schema_families() {
  static const SchemaFamily families[] = {
      schema_family<FilterParams>("FilterParams"),
      schema_family<Light>("Light"),
      schema_family<IrisPin>("IrisPin"),
      schema_family<FieldPin>("FieldPin"),
      schema_family<SpinPin>("SpinPin"),
      schema_family<BlurPath>("BlurPath"),
      schema_family<GalleryLayer>("GalleryLayer"),
  };
  return families;
}

}  // namespace av::engine
