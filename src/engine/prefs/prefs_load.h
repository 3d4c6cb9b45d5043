#pragma once
// Loading the settings document (the text of "preferences.json") into the
// session once at start-up: the preferences, the colour settings and the
// saved preset library.

#include <string_view>

#include "engine/prefs/pref_paths.h"
#include "json/fwd.h"

namespace av::engine {

struct Session;

// Installs what the document holds. A text that is not JSON, or whose
// preferences do not read, changes nothing and answers "preferences: " and
// the reader's description (the interface then shows "Preferences were
// reset: " with it). Colour settings that do not read give the built-in
// ones; a preset library that does not read is left as it was.
PrefResult<core::Done> load_preferences_document(Session& session, std::string_view text);

// The saved preset library: each member present replaces its collection;
// any member that does not read leaves every collection as it was. Saved
// document presets are filtered: invalid, blank-named and repeated ones are
// dropped, and only the first 256 elements are looked at.
void load_persisted_presets(Session& session, const json::Value& value);

}  // namespace av::engine
