#pragma once
// The error of every engine command and its one text form.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace av::engine {

using LayerId = std::uint64_t;

enum class CommandErrorKind : std::uint8_t {
  UnknownCommand = 0,
  NotAvailable = 1,
  InvalidParams = 2,
  NoActiveDocument = 3,
  NoSuchLayer = 4,
  Failed = 5,
  Cancelled = 6,
};

// One failure of a command. `id` is the command id of UnknownCommand,
// NotAvailable and InvalidParams; `text` the reason (NotAvailable), message
// (InvalidParams) or whole text (Failed); `layer` the id of NoSuchLayer.
struct CommandError {
  CommandErrorKind kind = CommandErrorKind::Failed;
  std::string id;
  std::string text;
  LayerId layer = 0;

  static CommandError unknown_command(std::string_view id);
  static CommandError not_available(std::string_view id, std::string_view reason);
  static CommandError invalid_params(std::string_view id, std::string_view message);
  static CommandError no_active_document();
  static CommandError no_such_layer(LayerId layer);
  static CommandError failed(std::string text);
  static CommandError cancelled();

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

// The text form: "unknown command `{}`", "command `{}` is not available right
// now: {}", "invalid parameters for `{}`: {}", "no active document", "no such
// layer LayerId({})", the Failed text as it is, "cancelled".
std::string command_error_fmt(const CommandError& error);

template <typename T>
using CommandResult = core::Result<T, CommandError>;
using core::Done;

// InvalidParams taking its message by value (the adjustment parameter
// readers).
CommandError command_error_invalid_params_owned(std::string_view id, std::string message);

// Failed "no active layer".
CommandError failed_no_active_layer();
// The caught fault of a handler: "`<id>` failed with an internal error
// (logged); the document is unchanged". The fault itself is not kept.
CommandError command_panic_error(std::string_view id);

}  // namespace av::engine
