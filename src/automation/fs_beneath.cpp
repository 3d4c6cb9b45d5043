#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "automation/fs_beneath_internal.h"

namespace av::automation::detail {

namespace {

int sys_openat2(int dir_fd, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dir_fd, path, &how, sizeof how);
    // EAGAIN: a rename raced the lookup; the kernel asks for a retry.
    if (fd < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return static_cast<int>(fd);
  }
}

// Every folder component with O_NOFOLLOW; the last with the caller's flags
// and O_NOFOLLOW. ".." is refused outright: the walk keeps no record of
// where the anchor is.
int walk(int dir_fd, const std::string& relative, int flags) {
  int cur = dir_fd;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos
                                                        ? std::string::npos
                                                        : slash - start);
    if (part == ".." || (part.empty() && slash != std::string::npos)) {
      if (cur != dir_fd) ::close(cur);
      errno = part.empty() ? ENOENT : EXDEV;
      return -1;
    }
    if (slash == std::string::npos) {
      const int fd = ::openat(cur, part.empty() ? "." : part.c_str(), flags | O_NOFOLLOW);
      const int err = errno;
      if (cur != dir_fd) ::close(cur);
      errno = err;
      return fd;
    }
    const int next =
        ::openat(cur, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    if (cur != dir_fd) ::close(cur);
    if (next < 0) {
      errno = err;
      return -1;
    }
    cur = next;
    start = slash + 1;
  }
}

}  // namespace

bool kernel_has_openat2() {
  // 1: yes, 0: no, -1: not asked yet.
  static std::atomic<int> known{-1};
  int k = known.load(std::memory_order_relaxed);
  if (k < 0) {
    const int fd = sys_openat2(AT_FDCWD, ".", O_PATH | O_CLOEXEC);
    k = (fd < 0 && (errno == ENOSYS || errno == EPERM)) ? 0 : 1;
    if (fd >= 0) ::close(fd);
    known.store(k, std::memory_order_relaxed);
  }
  return k == 1;
}

int open_beneath(int dir_fd, const std::string& relative, int flags, BeneathMode mode) {
  flags |= O_CLOEXEC;
  if (mode == BeneathMode::Auto && kernel_has_openat2())
    return sys_openat2(dir_fd, relative.c_str(), flags);
  return walk(dir_fd, relative, flags);
}

}  // namespace av::automation::detail
