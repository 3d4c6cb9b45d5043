#pragma once
// The start-up options: a few environment variables and the command line,
// read into one record before anything else happens. Every problem is
// collected, so that one launch reports them all.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace av::app {

// The process's environment, one variable by name (raw bytes).
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup process_environment();

struct StartupOptions {
  std::optional<std::uint16_t> control_port;  // present: the control server runs
  std::optional<std::string> control_token;
  std::optional<std::string> control_token_file;
  std::optional<std::string> automation_read_root;
  std::optional<std::string> automation_write_root;
  bool safe_gpu = false;
  std::vector<std::string> open_paths;  // as given, in order
  std::vector<std::string> bad_paths;   // not valid UTF-8, with U+FFFD for each bad sequence
  std::vector<std::string> errors;      // in the order found
};

struct OptionsRead {
  StartupOptions options;
  bool version = false;  // "--version" was met: print the version, end with 0
};

// "{label}: `{value}` is not a valid port (expected a number from 0 to 65535)".
[[nodiscard]] core::Result<std::uint16_t, std::string> parse_port(std::string_view label,
                                                                  std::string_view value);

// Reads the variables, then the arguments after the program name.
OptionsRead read_startup_options(const std::vector<std::string>& args, const EnvLookup& env);

}  // namespace av::app
