#include "engine/schema/brush_presets.h"
#include "engine/schema/preset_codecs.h"
#include "engine/schema/stored_actions.h"
#include "engine/schema/tool_presets.h"

namespace av::engine {

core::Result<std::vector<ToolPreset>, json::Error> tool_presets_from_json_value(json::Value v) {
  return json::from_value<std::vector<ToolPreset>>(std::move(v));
}

json::Value tool_presets_to_json_value(const std::vector<ToolPreset>& presets) {
  return json::to_value(presets);
}

core::Result<std::vector<Group<std::string>>, json::Error> pattern_groups_from_json_value(
    json::Value v) {
  return json::from_value<std::vector<Group<std::string>>>(std::move(v));
}

core::Result<std::vector<std::string>, json::Error> string_list_from_json_text(
    std::string_view text) {
  return json::from_text<std::vector<std::string>>(text);
}

std::string write_index_file(const IndexFile& index) {
  std::string out;
  json::write_json_pretty(index, out);
  return out;
}

core::Result<std::vector<BrushPreset>, json::Error> brush_presets_from_json_value(json::Value v) {
  return json::from_value<std::vector<BrushPreset>>(std::move(v));
}

core::Result<std::vector<StoredPreset>, json::Error> stored_presets_from_json_text(
    std::string_view text) {
  return json::from_text<std::vector<StoredPreset>>(text);
}

void write_stored_presets(const std::vector<StoredPreset>& presets, StoredPresetsWriter& writer) {
  for (const StoredPreset& p : presets) {
    if (!writer.empty) writer.out += ',';
    writer.empty = false;
    json::write_json_compact(p, writer.out);
  }
}

core::Result<std::vector<Action>, json::Error> actions_from_json_text(std::string_view text) {
  return json::from_text<std::vector<Action>>(text);
}

std::string write_actions_file(const std::vector<Action>& actions) {
  std::string out;
  json::write_json_pretty(ActionsFile{1, actions}, out);
  return out;
}

}  // namespace av::engine
