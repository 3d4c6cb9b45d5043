#pragma once
// The colour settings as the preference commands see them: the member
// "colorSettings" of the preferences view, replaced whole or by dotted path,
// reset, and installed from a settings document.

#include <optional>
#include <string_view>

#include "engine/prefs/pref_paths.h"
#include "json/value.h"

namespace av::engine {

struct ColorSettings;
struct Session;

// Each working space of its colour model, a monitor profile of RGB, a known
// intent; the message of the first that fails.
PrefResult<core::Done> check_color_settings(const ColorSettings& settings);
// The session's colour settings as a JSON object.
json::Value color_settings_view(const Session& session);
// The built-in colour settings as a JSON object.
json::Value color_settings_default_view();
// Reads the object as colour settings ("invalid value for `{path}`: ..."),
// stores them and runs their check, whose message is returned as is (the
// settings stay stored then).
PrefResult<core::Done> color_settings_replace(Session& session, std::string_view path,
                                              json::Value object);
// The built-in colour settings.
void color_settings_reset(Session& session);
// The colour settings of a settings document, or the built-in ones when
// they do not read.
void color_settings_install_from(Session& session, const json::Value& value);
// The process-wide gamma of type layers from the colour settings.
void update_text_blend_gamma(const Session& session);

}  // namespace av::engine
