#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include <fmt/format.h>

#include "core/os_error.h"
#include "core/utf8.h"

namespace av::core {

std::string FileWriteError::text() const {
  if (wrote_zero) return "failed to write whole buffer";
  return os_error_text(os_error);
}

IoErrorKind FileWriteError::kind() const noexcept {
  return wrote_zero ? IoErrorKind::WriteZero : io_error_kind(os_error);
}

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

// The first `count` characters (code points) of a name; bytes that are not
// well-formed UTF-8 count one each.
std::string_view first_chars(std::string_view name, std::size_t count) {
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const auto* end = p + name.size();
  const auto* start = p;
  for (std::size_t n = 0; n < count && p < end; ++n) p += utf8_step(p, end).length;
  return name.substr(0, static_cast<std::size_t>(p - start));
}

// Writes everything; false with errno set, or with `zero` set when a write
// took no bytes.
bool write_all(int fd, std::string_view bytes, bool& zero) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      zero = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string temp_save_name(std::string_view file_name) {
  const std::uint64_t n = g_temp_counter.fetch_add(1, std::memory_order_relaxed);
  return fmt::format(".{}.{}-{}.avsave.tmp", first_chars(file_name, 64), ::getpid(), n);
}

Result<Done, FileWriteError> write_file_atomic_at(int dir_fd, std::string_view name_view,
                                                  std::string_view bytes,
                                                  const RenameRetry& retry) {
  const std::string name(name_view);
  const std::string tmp = temp_save_name(name);
  const int fd = ::openat(dir_fd, tmp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Err{FileWriteError{errno}};
  auto give_up = [&](FileWriteError e) {
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return Err{e};
  };
  bool zero = false;
  if (!write_all(fd, bytes, zero)) {
    const FileWriteError e{zero ? 0 : errno, zero};
    ::close(fd);
    return give_up(e);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return give_up(FileWriteError{err});
  }
  if (::close(fd) != 0) return give_up(FileWriteError{errno});
  std::chrono::milliseconds delay = retry.first_delay;
  for (std::uint32_t attempt = 0;; ++attempt) {
    if (::renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str()) == 0) break;
    const int err = errno;
    if (io_error_kind(err) != IoErrorKind::PermissionDenied || attempt >= retry.retries)
      return give_up(FileWriteError{err});
    std::this_thread::sleep_for(delay);
    delay *= 2;
  }
  // The rename is durable once the folder is flushed; a folder that cannot
  // be flushed does not undo a replacement already made.
  (void)::fsync(dir_fd);
  return Done{};
}

Result<Done, FileWriteError> write_file_atomic(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  std::string folder = ".";
  if (slash == 0) folder = "/";
  if (slash != std::string::npos && slash > 0) folder = path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Err{FileWriteError{errno}};
  auto written = write_file_atomic_at(dir, name, bytes);
  ::close(dir);
  return written;
}

}  // namespace av::core
