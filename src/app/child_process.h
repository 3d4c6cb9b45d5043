#pragma once
// Starting the desktop's helper programs (the system opener, the file
// dialog). Every argument is one argv entry of the child: nothing passes
// through a shell, so a path or URL can never become a command.

#include <string>
#include <vector>

#include "core/result.h"

namespace av::app {

// Starts `argv[0]` (looked up in PATH) without waiting for it; a helper
// thread reaps it when it ends. The error is the system's text.
core::Result<core::Done, std::string> spawn_detached(const std::vector<std::string>& argv);

struct ChildOutput {
  int exit_status = -1;  // -1: ended by a signal
  std::string out;       // standard output, at most the limit given
};
// Runs `argv[0]` to its end and collects its standard output (at most
// `max_output` bytes are kept; the rest is read and dropped).
core::Result<ChildOutput, std::string> run_collecting_output(const std::vector<std::string>& argv,
                                                             std::size_t max_output);

}  // namespace av::app
