#pragma once
// Rows of the tool-preset listing and the comparison key of tool names.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/schema/tool_presets.h"
#include "json/value.h"

namespace av::engine {

// ASCII letters lowered, spaces, underscores and hyphens removed, then every
// trailing "tool" cut: "Clone Stamp Tool", "clone_stamp" and "cloneStamp"
// all give "clonestamp".
std::string tool_name_normalize(std::string_view name);

// {"name", "tool" (as stored)} of each preset whose tool key equals `key`
// byte for byte, or of every preset without a key.
std::vector<json::Value> tool_preset_rows(std::span<const ToolPreset> presets,
                                          const std::optional<std::string>& key);

}  // namespace av::engine
