#pragma once
// Thread names: the full name is kept for the program's own records (log
// lines); the operating system's copy is cut to Linux's 15-byte limit.

#include <optional>
#include <string>
#include <string_view>

namespace av::core {

// The name as the operating system keeps it: the first 15 bytes.
std::string os_thread_name(std::string_view full_name);

// Names the calling thread, both in the program's records and in the OS.
void set_current_thread_name(std::string_view name);

// The calling thread's name as set above; none when it was never named.
std::optional<std::string> current_thread_name();

// True on the process's first thread.
bool is_main_thread() noexcept;

}  // namespace av::core
