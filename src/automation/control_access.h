#pragma once
// The control-access configuration of start-up: the control token and the
// automation roots, settled once before the window opens, with the lines
// start-up writes about them on standard error (never through the logger).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "automation/security.h"

namespace av::automation {

// What start-up read for the control server (only when a port was given).
struct ControlAccessInputs {
  std::uint16_t port = 0;
  std::optional<std::string> token;       // --control-token
  std::optional<std::string> token_file;  // --control-token-file
  std::optional<std::string> read_root;   // option, else environment
  std::optional<std::string> write_root;  // option, else environment
};

struct ControlServerConfig {
  std::string token;  // 64 lower-case hexadecimal digits; never printed
  std::uint16_t port = 0;
  AutomationGrants grants;
};

// The printable form of a configuration: port and granted roots, never the
// token.
std::string describe_control_config(const ControlServerConfig& config);

// Settles the token (from the inputs, AMBERVALE_CONTROL_TOKEN and
// AMBERVALE_CONTROL_TOKEN_FILE through `env`) and then the roots, and writes
// exactly one line to `err`: on success which token is in use (the token
// itself only when it was generated and kept in no file), on failure
// "ambervale: cannot configure control authentication: {}" or
// "ambervale: cannot configure automation workspace: {}". After a failure
// start-up ends with status 0 without opening the window.
AutomationResult<ControlServerConfig> configure_control_access(const ControlAccessInputs& inputs,
                                                               const EnvLookup& env,
                                                               std::FILE* err);

}  // namespace av::automation
