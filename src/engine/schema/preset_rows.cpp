#include "engine/schema/preset_rows.h"

namespace av::engine {

std::string tool_name_normalize(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  while (out.ends_with("tool")) out.resize(out.size() - 4);
  return out;
}

std::vector<json::Value> tool_preset_rows(std::span<const ToolPreset> presets,
                                          const std::optional<std::string>& key) {
  std::vector<json::Value> rows;
  for (const ToolPreset& p : presets) {
    if (key && tool_name_normalize(p.tool) != *key) continue;
    rows.emplace_back(json::Object{{"name", json::Value(p.name)}, {"tool", json::Value(p.tool)}});
  }
  return rows;
}

}  // namespace av::engine
