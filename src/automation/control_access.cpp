#include "automation/control_access.h"

#include <fmt/format.h>

namespace av::automation {

std::string describe_control_config(const ControlServerConfig& config) {
  auto granted = [](const GrantPtr& g) { return g ? "granted" : "not granted"; };
  return fmt::format("control server on 127.0.0.1:{} (token hidden; automation read {}, write {})",
                     config.port, granted(config.grants.read), granted(config.grants.write));
}

AutomationResult<ControlServerConfig> configure_control_access(const ControlAccessInputs& inputs,
                                                               const EnvLookup& env,
                                                               std::FILE* err) {
  const ControlTokenSources sources =
      resolve_control_token_sources(inputs.token, inputs.token_file, env);
  auto token = configure_control_token(sources);
  if (!token.ok()) {
    fmt::print(err, "ambervale: cannot configure control authentication: {}\n",
               automation_error_display(token.error()));
    std::fflush(err);
    return core::Err{std::move(token).error()};
  }
  if (sources.token_file) {
    fmt::print(err, "ambervale: control token file: {}\n", *sources.token_file);
  } else if (sources.token) {
    fmt::print(err, "ambervale: using supplied control token\n");
  } else {
    // The only place a token is ever shown: it lives in no file.
    fmt::print(err, "ambervale: control token: {}\n", token.value());
  }
  std::fflush(err);
  auto grants = configure_automation_grants(inputs.read_root, inputs.write_root);
  if (!grants.ok()) {
    fmt::print(err, "ambervale: cannot configure automation workspace: {}\n",
               automation_error_display(grants.error()));
    std::fflush(err);
    return core::Err{std::move(grants).error()};
  }
  return ControlServerConfig{std::move(token).value(), inputs.port, std::move(grants).value()};
}

}  // namespace av::automation
