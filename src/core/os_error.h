#pragma once
// The one text form of an operating-system error: the system's message, then
// " (os error N)" with the error number.

#include <string>

namespace av::core {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace av::core
