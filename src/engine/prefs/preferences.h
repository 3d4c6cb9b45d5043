#pragma once
// The user preferences: the record kept in "preferences.json" in the
// settings folder and, as the engine's copy, in the session. Reading is all
// or nothing: a value of the wrong kind anywhere refuses the whole record,
// and the caller keeps what it had (at start-up: the defaults).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/prefs/pref_sections.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

struct Preferences {
  General general;
  Interface interface;
  Workspace workspace;
  Tools tools;
  HistoryLog history_log;
  FileHandling file_handling;
  Export export_;
  Performance performance;
  ScratchDisks scratch_disks;
  Cursors cursors;
  TransparencyAndGamut transparency_and_gamut;
  UnitsAndRulers units_and_rulers;
  GuidesGridAndSlices guides_grid_and_slices;
  PlugIns plug_ins;
  TypePrefs type;
  EnhancedControls enhanced_controls;
  RawDefaults raw_defaults;
  Integrations integrations;
  std::map<std::string, std::string> shortcuts;  // command id -> shortcut text
  MenuCustomization menus;
  ToolbarCustomization toolbar;
  std::vector<std::string> user_dictionary;
  std::map<std::string, json::Value> workspaces;
  bool workspace_locked = false;
  json::Value panel_layout;  // null by default, kept as given
  std::map<std::string, json::Value> dialogs;
  ScriptEvents script_events;
  bool operator==(const Preferences&) const = default;
};

// Every key at its default.
Preferences preferences_default();

// The engine's reader: an object by its 27 keys (others, "colorSettings" and
// "presets" among them, skipped), or an array by position; any other kind is
// "invalid type: ..., expected struct Preferences".
core::Result<Preferences, json::Error> preferences_from_json_value(json::Value v);
// The plain JSON view: the 27 members, keys in byte order at every depth.
json::Value prefs_to_json_value(const Preferences& prefs);

// ---- the file ----

inline constexpr std::string_view kPreferencesFileName = "preferences.json";
// Written when the file does not exist at start-up, then read back.
inline constexpr std::string_view kFirstRunPreferences = R"({"interface":{"language":"fr"}})";

// The reader of the file's bytes: one JSON value of at most 127 nested
// levels, nothing but whitespace after it, a record key given twice in one
// object refused (a map key given twice keeps its last value).
core::Result<Preferences, json::Error> read_preferences(std::string_view bytes);

// The preferences at start-up, before the window opens. Without a settings
// folder: the defaults. A missing file gets the first-run content (a failed
// write is passed to warn as "couldn't write the first preferences: "
// and the error); then the file is read. A file that cannot be read or is
// refused gives the defaults, silently, and is left as it is.
Preferences load_startup_preferences(const std::optional<std::string>& settings_dir,
                                     const std::function<void(std::string_view)>& warn = {});

// The text of a preferences document as the program writes it: two-space
// indentation, keys in byte order, no line break after the last brace.
std::string preferences_document_text(const json::Value& document);

struct PrefsSaveError {
  std::string message;  // "no config directory", or the system's error text
};
// Replaces "preferences.json" in the settings folder with the document's
// text through an atomic write; the old file stays whole on failure.
[[nodiscard]] core::Result<core::Done, PrefsSaveError> save_preferences_document(
    const std::optional<std::string>& settings_dir, const json::Value& document);

}  // namespace av::engine
