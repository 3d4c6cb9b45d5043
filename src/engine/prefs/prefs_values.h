#pragma once
// The preferences the session holds (a state slot of the session), and the
// operations that change them as a whole: the JSON views the preference
// commands read and write, one change by dotted path with its validation,
// the reset of one path, and pushing the values some long-lived state copies
// out to the session.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/prefs/pref_paths.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_json.h"
#include "engine/prefs/prefs_state.h"

namespace av::engine {

struct Session;

Preferences& session_prefs(Session& session);
const Preferences& session_prefs(const Session& session);
// Advances the change counter the user interface saves the file by.
void bump_prefs_revision(Session& session);

// ---- JSON views -------------------------------------------------------------------

// The whole settings document of the session: the view with colours,
// "version" 1 and the saved preset library (the collections the session
// keeps) under "presets".
json::Value prefs_saved_document(const Session& session);
// The value at the path of the plain view (no colour settings), or none.
std::optional<json::Value> prefs_value_at_path(const Preferences& prefs, std::string_view path);

// ---- validation tables ------------------------------------------------------------

// Inclusive range of a numeric key (exact path), or none.
std::optional<std::pair<double, double>> pref_numeric_range(std::string_view path);
// The allowed texts of an enumerated key (exact path), empty when free.
std::span<const std::string_view> pref_enum_choices(std::string_view path);
// Whether the key holds a "#rrggbb" colour (by its last member).
bool pref_is_color_key(std::string_view path);
// "#rrggbb" (white space around and any leading "#" ignored) as bytes.
std::optional<std::array<std::uint8_t, 3>> engine_parse_hex_rgb(std::string_view text);

// ---- changes ----------------------------------------------------------------------

// Validates one key and writes it into `prefs` (changed only on success).
PrefResult<core::Done> prefs_set_key(Preferences& prefs, std::string_view path,
                                     const json::Value& value);
// One change applied to the session (preferences or colour settings).
PrefResult<core::Done> prefs_set_path(Session& session, std::string_view path,
                                      const json::Value& value);
// Resets the whole value (no path, or "") or one path to its default.
PrefResult<core::Done> prefs_reset_path(Preferences& prefs,
                                        std::optional<std::string_view> path);

// Pushes the copied values out: history limits of every open document (and
// of documents added later), the effect-cache budget, the additional
// plug-ins folder. Cannot fail.
void prefs_apply_to_session(Session& session);

}  // namespace av::engine
