#pragma once
// The change counters of what the settings file keeps: every change of the
// preferences, the colour settings or a saved preset collection advances
// `prefs` (the user interface saves the settings file when it differs from
// the value it saved last); changes of the preset library also advance
// `presets`. Several command families advance them, so the slot type lives
// in the core: session.state<SettingsRevisions>().

#include <cstdint>

namespace av::engine {

struct SettingsRevisions {
  std::uint64_t prefs = 0;
  std::uint64_t presets = 0;
};

}  // namespace av::engine
