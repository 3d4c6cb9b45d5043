#pragma once
// The session's preferences and colour settings: session.state<PrefsState>().
// A new session holds the defaults until the preferences file is loaded.

#include "engine/prefs/color_settings.h"
#include "engine/prefs/preferences.h"

namespace av::engine {

struct PrefsState {
  Preferences prefs = preferences_default();
  ColorSettings color_settings = color_settings_default();
};

}  // namespace av::engine
