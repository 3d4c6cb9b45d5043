#pragma once
// The single entry through which menus, shortcuts, the palette, actions,
// batch and the control server run every command: look-up, parameter checks,
// floating selection, availability, busy guard, the handler with its
// failures caught, and the housekeeping after a successful command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/command_error.h"
#include "engine/session.h"
#include "json/value.h"

namespace av::engine {

class CommandRegistry;
struct CommandRow;

// Runs the command. allow_jobs false makes commands that can work as
// background jobs do their work on the calling thread.
CommandResult<CommandOutcome> run_command(Session& session, std::string_view id, json::Value params,
                                          bool allow_jobs);
// run_command without jobs; a command that still starts one is waited for.
CommandResult<CommandOutcome> run_command_blocking(Session& session, std::string_view id,
                                                   json::Value params);

// The availability part of run_command, running nothing; a reason text when
// the command is not available.
std::optional<std::string> check_command_available(const Session& session, std::string_view id,
                                                   const json::Value& params);
bool is_command_available(const Session& session, std::string_view id);
bool is_command_available_with(const Session& session, std::string_view id,
                               const json::Value& params);
std::optional<std::string> check_command_predicate(const Session& session, const CommandRow& row,
                                                   const json::Value& params);
// The busy guard: document-changing commands wait for jobs on their document,
// unless their row is busy-exempt.
std::optional<std::string> check_not_busy(const Session& session, const CommandRow& row);
// The steps after every successful command (and applied job result); what
// depends on the command is read from its row (none for work without a row,
// such as opening a file).
void apply_command_outcome(Session& session, std::string_view id, const json::Value& params,
                           bool undoable);

// The row table of the session: its own, or the process-wide one.
const CommandRegistry& session_registry(const Session& session);

}  // namespace av::engine
