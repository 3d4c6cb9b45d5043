#include "core/thread_name.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace av::core {
namespace {
thread_local std::optional<std::string> t_name;
}  // namespace

std::string os_thread_name(std::string_view full_name) {
  return std::string(full_name.substr(0, std::min<std::size_t>(full_name.size(), 15)));
}

void set_current_thread_name(std::string_view name) {
  t_name = std::string(name);
  const std::string os_name = os_thread_name(name);
  pthread_setname_np(pthread_self(), os_name.c_str());
}

std::optional<std::string> current_thread_name() { return t_name; }

bool is_main_thread() noexcept {
  return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace av::core
