#include "core/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "core/utf8.h"

namespace av::core {

namespace {

constexpr std::string_view kUnchanged = "the original file was not changed";

// Writes every byte, flushes them to the disk and closes the file.
Result<Done, IoError> write_all_and_close(int fd, std::string_view bytes) {
  auto fail = [&](IoError e) {
    ::close(fd);
    return Err{std::move(e)};
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno));
    }
    if (n == 0) return fail(IoError{0, "failed to write whole buffer"});
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(IoError::from_errno(errno));
  if (::close(fd) != 0) return Err{IoError::from_errno(errno)};
  return Done{};
}

class RealSaveFileSystem final : public SaveFileSystem {
 public:
  Result<Done, IoError> write_new_file(const std::string& path,
                                       std::string_view bytes) const override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    return write_all_and_close(fd, bytes);
  }

  Result<Done, IoError> rename(const std::string& from, const std::string& to) const override {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
      return Err{IoError::from_errno(EACCES)};
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return Err{IoError::from_errno(errno)};
    return Done{};
  }

  Result<Done, IoError> remove_file(const std::string& path) const override {
    if (::unlink(path.c_str()) != 0) return Err{IoError::from_errno(errno)};
    return Done{};
  }

  Result<Done, IoError> sync_folder(const std::string& path) const override {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Err{IoError::from_errno(errno)};
    const int r = ::fsync(dir);
    const int err = errno;
    ::close(dir);
    if (r != 0) return Err{IoError::from_errno(err)};
    return Done{};
  }

  Result<Done, IoError> copy_permissions(const std::string& from,
                                         const std::string& to) const override {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return Err{IoError::from_errno(errno)};
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) return Err{IoError::from_errno(errno)};
    return Done{};
  }
};

// The same operations on names inside one open folder.
class FolderSaveFileSystem final : public SaveFileSystem {
 public:
  explicit FolderSaveFileSystem(int dir_fd) : dir_(dir_fd) {}

  Result<Done, IoError> write_new_file(const std::string& name,
                                       std::string_view bytes) const override {
    const int fd =
        ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    return write_all_and_close(fd, bytes);
  }

  Result<Done, IoError> rename(const std::string& from, const std::string& to) const override {
    struct stat st {};
    if (::fstatat(dir_, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0) {
      return Err{IoError::from_errno(EACCES)};
    }
    if (::renameat(dir_, from.c_str(), dir_, to.c_str()) != 0) {
      return Err{IoError::from_errno(errno)};
    }
    return Done{};
  }

  Result<Done, IoError> remove_file(const std::string& name) const override {
    if (::unlinkat(dir_, name.c_str(), 0) != 0) return Err{IoError::from_errno(errno)};
    return Done{};
  }

  Result<Done, IoError> sync_folder(const std::string&) const override {
    if (::fsync(dir_) != 0) return Err{IoError::from_errno(errno)};
    return Done{};
  }

  Result<Done, IoError> copy_permissions(const std::string& from,
                                         const std::string& to) const override {
    struct stat st {};
    if (::fstatat(dir_, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Err{IoError::from_errno(errno)};
    }
    if (!S_ISREG(st.st_mode)) return Err{IoError::from_errno(EINVAL)};
    if (::fchmodat(dir_, to.c_str(), st.st_mode & 07777, 0) != 0) {
      return Err{IoError::from_errno(errno)};
    }
    return Done{};
  }

 private:
  int dir_;
};

std::atomic<std::uint64_t> g_save_sequence{0};

// The target, its last component and its folder. A trailing slash or "."
// component names no file of its own.
struct SplitPath {
  std::string name;
  std::string folder;
};

bool split_target(const std::string& target, SplitPath& out) {
  std::string_view rest = target;
  for (;;) {
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "/.") {
      rest.remove_suffix(1);
      continue;
    }
    break;
  }
  if (rest.empty() || rest == "/" || rest == ".") return false;
  const std::size_t slash = rest.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  out.name = std::string(name);
  if (slash == std::string_view::npos || slash == 0) {
    out.folder = slash == 0 ? "/" : ".";
  } else {
    out.folder = std::string(rest.substr(0, slash));
  }
  return true;
}

// A symbolic link is replaced at its destination, so the link stays a link.
std::string resolve_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved(real);
  ::free(real);
  return resolved;
}

std::string write_message(const std::string& path, const std::string& folder, const IoError& e) {
  switch (e.os_error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return fmt::format("cannot save {}: the folder {} is not writable ({}); {}", path, folder,
                         e.text(), kUnchanged);
    case ENOSPC:
      return fmt::format("cannot save {}: the disk is full ({}); {}", path, e.text(), kUnchanged);
    default:
      return fmt::format("cannot save {}: {}; {}", path, e.text(), kUnchanged);
  }
}

std::string rename_message(const std::string& path, const IoError& e) {
  switch (e.os_error) {
    case EXDEV:
      return fmt::format(
          "cannot save {}: the temporary file is on a different volume than the destination "
          "({}); {}",
          path, e.text(), kUnchanged);
    case EACCES:
    case EPERM:
      return fmt::format("cannot save {}: the file is locked or read-only ({}); {}", path,
                         e.text(), kUnchanged);
    default:
      return fmt::format("cannot save {}: {}; {}", path, e.text(), kUnchanged);
  }
}

bool permission_denied(const IoError& e) { return e.os_error == EACCES || e.os_error == EPERM; }

}  // namespace

const SaveFileSystem& real_save_file_system() {
  static const RealSaveFileSystem files;
  return files;
}

std::string temp_file_name(std::string_view file_name) {
  const std::string valid = utf8_lossy(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(file_name.data()), file_name.size()));
  // The first 64 Unicode scalar values.
  std::size_t end = 0;
  std::size_t count = 0;
  while (end < valid.size() && count < 64) {
    const auto lead = static_cast<unsigned char>(valid[end]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    end += len;
    ++count;
  }
  if (end > valid.size()) end = valid.size();
  const std::uint64_t seq = g_save_sequence.fetch_add(1, std::memory_order_relaxed);
  return fmt::format(".{}.{}-{}.avsave.tmp", std::string_view(valid).substr(0, end),
                     static_cast<long long>(::getpid()), seq);
}

namespace {

// Which step of a replacement failed, with the step's own error.
enum class SaveStep : std::uint8_t { Write, NoTemporaryName, Rename };
struct SaveFailure {
  SaveStep step;
  IoError error;
};

// The temporary beside the target, the permissions of an existing target,
// the rename with its retries and the folder flush: the steps both entries
// share. `prefix` goes before the temporary's name in `files` ("" for names
// in an open folder); `folder` is what the flush names.
Result<Done, SaveFailure> replace_file(const SaveFileSystem& files, std::uint64_t initial_delay_ms,
                                       std::uint32_t retries, const std::string& folder,
                                       const std::string& prefix, const std::string& target,
                                       bool target_exists, const std::string& name,
                                       std::string_view bytes) {
  std::string temporary;
  bool created = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary = prefix + temp_file_name(name);
    auto written = files.write_new_file(temporary, bytes);
    if (written.ok()) {
      created = true;
      break;
    }
    IoError e = std::move(written).error();
    if (e.os_error == EEXIST) continue;
    (void)files.remove_file(temporary);
    return Err{SaveFailure{SaveStep::Write, std::move(e)}};
  }
  if (!created) return Err{SaveFailure{SaveStep::NoTemporaryName, IoError::from_errno(EEXIST)}};

  if (target_exists) (void)files.copy_permissions(target, temporary);

  std::uint64_t delay = initial_delay_ms;
  std::uint32_t left = retries;
  for (;;) {
    auto renamed = files.rename(temporary, target);
    if (renamed.ok()) {
      // The rename is durable once the folder is flushed; a folder that
      // cannot be flushed does not undo a replacement already made.
      (void)files.sync_folder(folder);
      return Done{};
    }
    IoError e = std::move(renamed).error();
    if (permission_denied(e) && left > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      delay = delay > UINT64_MAX / 2 ? UINT64_MAX : delay * 2;
      --left;
      continue;
    }
    (void)files.remove_file(temporary);
    return Err{SaveFailure{SaveStep::Rename, std::move(e)}};
  }
}

}  // namespace

Result<Done, IoError> write_file_atomic(const SaveFileSystem& files,
                                        std::uint64_t initial_delay_ms, std::uint32_t retries,
                                        const std::string& path, std::string_view bytes) {
  const std::string target = resolve_target(path);
  SplitPath parts;
  if (!split_target(target, parts)) {
    return Err{IoError{EINVAL, fmt::format("{}: not a file path", path)}};
  }
  const std::string& folder = parts.folder;
  {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      const IoError e = IoError::from_errno(ec.value());
      return Err{IoError{e.os_error,
                         fmt::format("cannot create the folder {}: {}", folder, e.text())}};
    }
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  auto replaced = replace_file(files, initial_delay_ms, retries, folder,
                               folder == "/" ? "/" : folder + "/", target, exists, parts.name, bytes);
  if (replaced.ok()) return Done{};
  const SaveFailure& f = replaced.error();
  switch (f.step) {
    case SaveStep::Write:
      return Err{IoError{f.error.os_error, write_message(path, folder, f.error)}};
    case SaveStep::NoTemporaryName:
      return Err{IoError{EEXIST, fmt::format("{}: could not create a temporary file", folder)}};
    case SaveStep::Rename:
      break;
  }
  return Err{IoError{f.error.os_error, rename_message(path, f.error)}};
}

Result<Done, IoError> write_file_atomic_at(int dir_fd, std::string_view name,
                                           std::string_view bytes, std::uint64_t initial_delay_ms,
                                           std::uint32_t retries) {
  const std::string file(name);
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) {
    return Err{IoError{EINVAL, fmt::format("{}: not a file name", file)}};
  }
  const FolderSaveFileSystem files(dir_fd);
  struct stat st {};
  const bool exists = ::fstatat(dir_fd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  auto replaced =
      replace_file(files, initial_delay_ms, retries, ".", "", file, exists, file, bytes);
  if (replaced.ok()) return Done{};
  return Err{std::move(replaced).error().error};
}

Result<Done, IoError> write_file_atomic(const std::string& path, std::string_view bytes) {
  return write_file_atomic(real_save_file_system(), kSaveRetryDelayMs, kSaveRetries, path, bytes);
}

}  // namespace av::core
