#pragma once
// The preferences as JSON values: the plain view (the 27 members of the
// file), the view with the colour settings that the preference commands read
// and write, and the whole document the program saves as "preferences.json".
// Every object lists its members in byte order of their names.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.h"

namespace av::engine {

struct ColorSettings;
struct Preferences;
struct ScriptBinding;
struct Session;

// The view plus "colorSettings".
json::Value prefs_json_with_colors(const Preferences& prefs, const ColorSettings& colors);
json::Value prefs_json_with_colors(const Session& session);

// The document: the view with "colorSettings", "version" 1 and "presets"
// (the preset library's JSON value, written by its owner; null when there
// is none).
json::Value prefs_color_settings_value(const Preferences& prefs, const ColorSettings& colors,
                                       json::Value presets);
json::Value prefs_color_settings_value(const Session& session, json::Value presets);

// The user's shortcut text for a command: the entry of "shortcuts" (an empty
// text is an entry too: the shortcut was removed), or none.
std::optional<std::string> prefs_custom_shortcut(const Preferences& prefs,
                                                 std::string_view command_id);

// The script event bindings in order, each with all four keys ("script" and
// "steps" null when absent): the section's "bindings" and the reply of the
// script events manager.
json::Value script_bindings_to_json_value(std::span<const ScriptBinding> bindings);

}  // namespace av::engine
