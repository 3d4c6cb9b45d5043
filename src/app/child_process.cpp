#include "app/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/os_error.h"

extern char** environ;

namespace av::app {

namespace {

std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Runs the child with the given file actions; the pid or the system's text.
core::Result<pid_t, std::string> spawn(const std::vector<std::string>& argv,
                                       const posix_spawn_file_actions_t* actions) {
  if (argv.empty()) return core::Err{core::os_error_text(EINVAL)};
  std::vector<char*> args = argv_pointers(argv);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ);
  if (err != 0) return core::Err{core::os_error_text(err)};
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

core::Result<core::Done, std::string> spawn_detached(const std::vector<std::string>& argv) {
  auto pid = spawn(argv, nullptr);
  if (!pid.ok()) return core::Err{std::move(pid).error()};
  try {
    std::thread([p = pid.value()] { wait_for(p); }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the ended child stays a zombie until exit; the
    // opener itself has started, which is what the caller asked for.
  }
  return core::Done{};
}

core::Result<ChildOutput, std::string> run_collecting_output(const std::vector<std::string>& argv,
                                                             std::size_t max_output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return core::Err{core::os_error_text(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  auto pid = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (!pid.ok()) {
    ::close(fds[0]);
    return core::Err{std::move(pid).error()};
  }
  ChildOutput result;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t keep = std::min(static_cast<std::size_t>(n), max_output - result.out.size());
    result.out.append(buf, keep);
  }
  ::close(fds[0]);
  result.exit_status = wait_for(pid.value());
  return result;
}

}  // namespace av::app
