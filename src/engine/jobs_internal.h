#pragma once
// The parts of the job machinery that its tests reach: the OS name of a job
// thread and a forced failure of thread starts.

#include <string>
#include <string_view>

namespace av::engine {

// The OS name of a job thread: the full name cut to 15 bytes.
std::string job_thread_os_name(std::string_view full_name);

namespace detail {
// Makes the next thread starts fail with this error number (0: normal).
void force_job_thread_start_error(int error_number);
}  // namespace detail

}  // namespace av::engine
