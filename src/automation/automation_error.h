#pragma once
// The one error of the automation security code (control token, automation
// roots and paths, the command guard) and its text form.

#include <cstdint>
#include <string>

#include "engine/command_error.h"

namespace av::automation {

enum class AutomationErrorKind : std::uint8_t {
  Command = 0,   // a command's error, shown as its own text
  Rejected = 1,  // shown as it stands
  Io = 2,        // shown behind "I/O: "
  Bridge = 3,    // shown behind "bridge: "
  App = 4,       // shown behind "app: "
};

struct AutomationError {
  AutomationErrorKind kind = AutomationErrorKind::Rejected;
  std::string message;           // every kind but Command
  engine::CommandError command;  // Command

  static AutomationError rejected(std::string message) {
    return {AutomationErrorKind::Rejected, std::move(message), {}};
  }
  static AutomationError io(std::string message) {
    return {AutomationErrorKind::Io, std::move(message), {}};
  }
  friend bool operator==(const AutomationError&, const AutomationError&) = default;
};

// "I/O: {}" for Io, the message as it stands for Rejected...
std::string automation_error_display(const AutomationError& error);

template <typename T>
using AutomationResult = core::Result<T, AutomationError>;

}  // namespace av::automation
