#pragma once
// The security of automation: the control token and the authentication of a
// control connection, the automation read and write roots with their path
// rules, and the guard on commands that would reach files of their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_error.h"
#include "json/value.h"

namespace av::automation {

// ---- control token -------------------------------------------------------

inline constexpr std::size_t kControlTokenRandomBytes = 32;
inline constexpr std::size_t kControlTokenHexDigits = 64;
// The JSON nesting a control line may use: 128 levels, the 129th refused.
inline constexpr std::uint32_t kControlJsonMaxDepth = 128;

inline constexpr std::string_view kTokenBothGiven =
    "use either a control token or a control token file, not both";
inline constexpr std::string_view kTokenMalformed =
    "control token must contain exactly 64 hexadecimal characters";

// The value of an environment variable as raw bytes, or none when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
// The process's environment.
std::optional<std::string> process_env(const char* name);

struct ControlTokenSources {
  std::optional<std::string> token;       // explicit token, as given
  std::optional<std::string> token_file;  // path, not necessarily Unicode
};

// The command-line values complete from AMBERVALE_CONTROL_TOKEN (ignored
// when not valid UTF-8) and AMBERVALE_CONTROL_TOKEN_FILE, each only where
// its option was not given.
ControlTokenSources resolve_control_token_sources(std::optional<std::string> cli_token,
                                                  std::optional<std::string> cli_token_file,
                                                  const EnvLookup& env);
// The lower-case token: the explicit one, the token file's (a missing file is
// created holding a fresh token) or a fresh one.
AutomationResult<std::string> configure_control_token(const ControlTokenSources& sources);
// 64 lower-case hexadecimal digits from the system's secure random source.
std::string generate_control_token();
// The file's token after trimming white space, case kept.
AutomationResult<std::string> read_control_token_file(const std::string& path);
// Creates the file (and its missing folders), readable by the owner only;
// an existing file is never replaced.
AutomationResult<core::Done> write_control_token_file(const std::string& path,
                                                      std::string_view token);

// Equality of two tokens in a time that does not depend on where they
// differ (only on the length of `expected`).
bool control_tokens_equal(std::string_view given, std::string_view expected) noexcept;

struct AuthOutcome {
  json::Value reply;  // always an object
  bool accepted = false;
};
// The first non-blank line of a control connection, as read, against the
// configured token.
AuthOutcome authenticate_control_line(std::string_view line, std::string_view token);

// ---- automation roots and paths --------------------------------------------

inline constexpr std::size_t kAutomationReadLimitBytes = 64u << 20;

// An open folder beneath which automation may read or write. Closing
// happens when the last holder lets go.
class AutomationGrant {
 public:
  explicit AutomationGrant(int fd) noexcept : fd_(fd) {}
  ~AutomationGrant();
  AutomationGrant(const AutomationGrant&) = delete;
  AutomationGrant& operator=(const AutomationGrant&) = delete;
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
};
using GrantPtr = std::shared_ptr<const AutomationGrant>;

struct AutomationGrants {
  GrantPtr read;   // null: reading not granted
  GrantPtr write;  // null: writing not granted
};

// role: "read" or "write". No root: no grant.
AutomationResult<GrantPtr> open_automation_root(std::string_view role,
                                                const std::optional<std::string>& root);
AutomationResult<AutomationGrants> configure_automation_grants(
    const std::optional<std::string>& read_root, const std::optional<std::string>& write_root);

// The path unchanged when it passes every rule.
AutomationResult<std::string> check_automation_path(std::string_view path);
// A regular file beneath the read root, whole (at most 64 MiB).
AutomationResult<std::vector<std::uint8_t>> read_automation_file(const GrantPtr& read,
                                                                 std::string_view path);
// Replaces or creates a file beneath the write root, whole or not at all;
// its folder must exist.
AutomationResult<core::Done> write_automation_file(const GrantPtr& write, std::string_view path,
                                                   std::string_view bytes);

// ---- command guard ---------------------------------------------------------

// "automation command `{}` uses ambient filesystem paths and is disabled;
// use capability-scoped document methods".
std::string automation_refusal_message(std::string_view command_id);
bool is_protected_preference_path(std::string_view path);
AutomationResult<core::Done> check_automation_command(std::string_view id,
                                                      const json::Value& params);
// The same decision as a command error (the failure shown by its bare
// text); the session's automation_path_check while a control request runs.
engine::CommandResult<core::Done> automation_command_guard(std::string_view id,
                                                           const json::Value& params);

}  // namespace av::automation
