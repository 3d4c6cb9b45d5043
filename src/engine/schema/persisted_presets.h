#pragma once
// The presets that travel with the preferences (under "presets"): grouped
// gradients, styles, shapes, patterns and swatches, the current gradient,
// tool presets, document presets, loose custom shapes and layer defaults.
// Every member may be absent (written as null); keys are snake case.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "engine/schema/color_records.h"
#include "engine/schema/effect_records.h"
#include "engine/schema/shape_records.h"
#include "engine/schema/tool_presets.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

struct Persisted {
  std::optional<std::vector<Group<GradientPreset>>> gradients;
  std::optional<GradientPreset> gradient;  // the current gradient
  std::optional<std::vector<Group<StylePreset>>> styles;
  std::optional<std::vector<Group<ShapePreset>>> shapes;
  std::optional<std::vector<Group<std::string>>> pattern_groups;
  std::optional<std::vector<ToolPreset>> tool_presets;
  // The document presets as their own writer gave them, kept whole.
  std::optional<json::Value> documents;
  std::optional<std::vector<CustomShape>> custom_shapes;
  std::optional<std::map<std::string, json::Value>> layer_defaults;
  std::optional<std::vector<Group<Swatch>>> swatches;
  friend bool operator==(const Persisted&, const Persisted&) = default;
};

// The object of the ten keys (absent members null).
json::Value persisted_to_json_value(const Persisted& presets);
// By key or, as a list, by position; null or a missing key is absent.
core::Result<Persisted, json::Error> persisted_from_json_value(json::Value v);

// Lists of groups by item kind.
core::Result<std::vector<Group<GradientPreset>>, json::Error> gradient_groups_from_json_value(
    json::Value v);
core::Result<std::vector<Group<StylePreset>>, json::Error> style_groups_from_json_value(
    json::Value v);
core::Result<std::vector<Group<ShapePreset>>, json::Error> shape_groups_from_json_value(
    json::Value v);
// The saved swatch groups: null gives none.
core::Result<std::optional<std::vector<Group<Swatch>>>, json::Error>
swatch_groups_from_json_value(json::Value v);

}  // namespace av::engine
