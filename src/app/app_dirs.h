#pragma once
// The settings folder: decided once per process, lazily. In order: the
// folder named by AMBERVALE_CONFIG_DIR; "Quillmere Data" beside the
// executable when a portable marker lies there and the folder can be
// written; the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config) joined with "Quillmere".

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "json/enum_traits.h"

namespace av::app {

enum class SettingsDirOrigin : std::uint8_t { Override, Portable, Platform };

struct SettingsDir {
  std::optional<std::string> dir;   // none: no rule found a folder
  std::optional<std::string> note;  // the portable-mode warning
  SettingsDirOrigin origin = SettingsDirOrigin::Platform;
  bool operator==(const SettingsDir&) const = default;
};

// What the decision reads from the process.
struct SettingsDirInputs {
  std::optional<std::string> exe_dir;  // the running executable's folder
  EnvLookup env;
  long pid = 0;
};
SettingsDirInputs process_settings_dir_inputs();

// The executable's full path (/proc/self/exe), none when unknown.
std::optional<std::string> executable_path();

// The decision itself; creates only the portable folder (for its probe).
SettingsDir resolve_settings_dir(const SettingsDirInputs& inputs);
// The note (log and standard error) and the info line of the decision.
void report_settings_dir(const SettingsDir& dir, std::FILE* err);

// The process-wide value: decided and reported on the first call.
const SettingsDir& settings_dir_lazy();

// <dir>/preferences.json, none without a folder.
std::optional<std::string> preferences_path();

// The atomic replacement of a settings file; none on success, else the
// error's text.
std::optional<std::string> save_bytes_atomically(const std::string& path, std::string_view bytes);

}  // namespace av::app

template <>
struct av::json::EnumTraits<av::app::SettingsDirOrigin> {
  static constexpr std::array<std::string_view, 3> names = {"Override", "Portable", "Platform"};
};
