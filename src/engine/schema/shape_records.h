#pragma once
// Named vector paths of the preset library: the custom-shape presets kept in
// groups and the loose custom shapes. Both are {"name", "path"} with the
// path in the document model's form (doc::path_to_json_value); they differ
// only in the name their errors give.

#include <span>
#include <string>
#include <vector>

#include "doc/json_forms.h"
#include "doc/path.h"
#include "engine/schema/schema_family.h"
#include "json/fwd.h"

namespace av::engine {

using doc::JsonResult;

struct ShapePreset {
  std::string name;
  doc::Path path;

  friend bool operator==(const ShapePreset&, const ShapePreset&) = default;
};

struct CustomShape {
  std::string name;
  doc::Path path;

  friend bool operator==(const CustomShape&, const CustomShape&) = default;
};

json::Value shape_presets_to_json_value(std::span<const ShapePreset> presets);
JsonResult<std::vector<ShapePreset>> shape_presets_from_json_value(json::Value value);
json::Value custom_shapes_to_json_value(std::span<const CustomShape> shapes);
JsonResult<std::vector<CustomShape>> custom_shapes_from_json_value(json::Value value);

// Paths and named shapes, for the round-trip fuzz target.
std::span<const SchemaFamily> shape_schema_families();

}  // namespace av::engine
