#pragma once
// The one text form of an operating-system error: the system's message, then
// " (os error N)" with the error number.

#include <string>

namespace av::core {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// A failed file operation: the kind of failure is the errno it came from
// (0 when no system call failed, e.g. a write that accepted no bytes); the
// text is the system's own unless the operation gave a message of its own.
struct IoError {
  int os_error = 0;
  std::string message;  // empty: os_error_text(os_error)

  static IoError from_errno(int error_number) { return IoError{error_number, {}}; }
  std::string text() const { return message.empty() ? os_error_text(os_error) : message; }
};

}  // namespace av::core
