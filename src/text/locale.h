#pragma once
// The user's locale name, found once per process: the override variable,
// then the POSIX locale variables. The value is handed on as found
// ("fr_FR.UTF-8" stays whole); consumers cut and normalise it themselves.

#include <optional>
#include <string>

namespace av::text {

// The usable value of one environment variable: set, valid UTF-8, trimmed of
// Unicode white space, and neither empty, "C", "POSIX" nor "C.<anything>".
std::optional<std::string> locale_from_env(const char* name);

// The process's locale, computed on the first call and never changed after.
const std::optional<std::string>& system_locale();

// The computation behind `system_locale`, from the environment as it is now
// (tests call it after changing the environment).
std::optional<std::string> locale_from_environment();

}  // namespace av::text
