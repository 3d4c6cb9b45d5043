#pragma once
// The preset library's own records: tool presets, named groups of presets
// of one family, and the preset store's index file. Keys are lower camel
// case ("hiddenBuiltins"); snake case where the library's saved state uses it
// ("tool_presets").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

// A tool's options under a name. The options are kept as given: the
// tool-preset commands decide what they hold.
struct ToolPreset {
  std::string name;
  std::string tool;
  json::Value options;
  friend bool operator==(const ToolPreset&, const ToolPreset&) = default;
};

// A named group of presets of one family (gradients, styles, shapes,
// patterns, swatches); the items keep their order.
template <typename T>
struct Group {
  std::string name;
  std::vector<T> items;
  friend bool operator==(const Group&, const Group&) = default;
};

// The preset store's "index.json": the lists as the store supplies them.
struct IndexFile {
  std::uint32_t version = 1;
  std::vector<std::string> groups;
  std::vector<std::string> hidden_builtins;
  std::vector<std::string> order;
  friend bool operator==(const IndexFile&, const IndexFile&) = default;
};

// A list of tool presets (the saved state's "tool_presets").
core::Result<std::vector<ToolPreset>, json::Error> tool_presets_from_json_value(json::Value v);
json::Value tool_presets_to_json_value(const std::vector<ToolPreset>& presets);

// Pattern groups: each group's items are pattern names.
core::Result<std::vector<Group<std::string>>, json::Error> pattern_groups_from_json_value(
    json::Value v);

// A list of names of the index file, read from JSON text.
core::Result<std::vector<std::string>, json::Error> string_list_from_json_text(
    std::string_view text);

// The index as pretty text, members in declared order.
std::string write_index_file(const IndexFile& index);

}  // namespace av::engine
