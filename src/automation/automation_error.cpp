#include "automation/automation_error.h"

namespace av::automation {

std::string automation_error_display(const AutomationError& error) {
  switch (error.kind) {
    case AutomationErrorKind::Command:
      return engine::command_error_fmt(error.command);
    case AutomationErrorKind::Rejected:
      return error.message;
    case AutomationErrorKind::Io:
      return "I/O: " + error.message;
    case AutomationErrorKind::Bridge:
      return "bridge: " + error.message;
    case AutomationErrorKind::App:
      return "app: " + error.message;
  }
  return error.message;
}

}  // namespace av::automation
