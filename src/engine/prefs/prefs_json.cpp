#include "engine/prefs/prefs_json.h"

#include "engine/prefs/pref_section_codecs.h"
#include "engine/prefs/prefs_state.h"
#include "engine/session.h"

namespace av::engine {

json::Value prefs_json_with_colors(const Preferences& prefs, const ColorSettings& colors) {
  json::Value view = prefs_to_json_value(prefs);
  if (json::Object* o = view.object_if()) {
    o->insert_or_assign("colorSettings", color_settings_to_json_value(colors));
  }
  return view;
}

json::Value prefs_json_with_colors(const Session& session) {
  const PrefsState& st = session.state<PrefsState>();
  return prefs_json_with_colors(st.prefs, st.color_settings);
}

json::Value prefs_color_settings_value(const Preferences& prefs, const ColorSettings& colors,
                                       json::Value presets) {
  json::Value doc = prefs_json_with_colors(prefs, colors);
  if (json::Object* o = doc.object_if()) {
    o->insert_or_assign("version", json::Value(1u));
    o->insert_or_assign("presets", std::move(presets));
  }
  return doc;
}

json::Value prefs_color_settings_value(const Session& session, json::Value presets) {
  const PrefsState& st = session.state<PrefsState>();
  return prefs_color_settings_value(st.prefs, st.color_settings, std::move(presets));
}

std::optional<std::string> prefs_custom_shortcut(const Preferences& prefs,
                                                 std::string_view command_id) {
  const auto it = prefs.shortcuts.find(std::string(command_id));
  if (it == prefs.shortcuts.end()) return std::nullopt;
  return it->second;
}

json::Value script_bindings_to_json_value(std::span<const ScriptBinding> bindings) {
  json::Array out;
  out.reserve(bindings.size());
  for (const ScriptBinding& b : bindings) out.push_back(json::to_value(b));
  return json::Value(std::move(out));
}

}  // namespace av::engine
