// The automation read and write roots, the rules a request's path must pass,
// and reading and writing files beneath the roots.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <new>

#include <fmt/format.h>

#include "automation/security_internal.h"
#include "core/os_error.h"

namespace av::automation {

AutomationGrant::~AutomationGrant() {
  if (fd_ >= 0) ::close(fd_);
}

AutomationResult<GrantPtr> open_automation_root(std::string_view role,
                                                const std::optional<std::string>& root) {
  if (!root) return GrantPtr{};
  if (root->empty())
    return core::Err{AutomationError::rejected(fmt::format("automation {} root is empty", role))};
  // O_PATH: the folder is an anchor only; a link to a folder is followed.
  const int fd = ::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return core::Err{AutomationError::io(fmt::format("cannot open automation {} root `{}`: {}",
                                                     role, *root, core::os_error_text(errno)))};
  }
  return GrantPtr(std::make_shared<const AutomationGrant>(fd));
}

AutomationResult<AutomationGrants> configure_automation_grants(
    const std::optional<std::string>& read_root, const std::optional<std::string>& write_root) {
  AutomationGrants out;
  AV_TRY_ASSIGN(out.read, open_automation_root("read", read_root));
  AV_TRY_ASSIGN(out.write, open_automation_root("write", write_root));
  return out;
}

namespace {

std::string ascii_upper(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool is_reserved_device_name(std::string_view component) {
  static constexpr std::array<std::string_view, 25> kNames = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1",   "COM2",    "COM3",  "COM4", "COM5",
      "COM6", "COM7", "COM8", "COM9", "LPT1",   "LPT2",    "LPT3",  "LPT4", "LPT5",
      "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$", "CLOCK$"};
  const std::string stem = ascii_upper(component.substr(0, component.find('.')));
  for (std::string_view n : kNames) {
    if (stem == n) return true;
  }
  return false;
}

// The reason a path breaks a rule, or empty when it passes them all.
std::string_view path_rule_broken(std::string_view path) {
  if (path.empty()) return "path is empty";
  if (path.find('\\') != std::string_view::npos)
    return "alternate separators are not allowed; use `/`";
  if (path.front() == '/') return "absolute paths are not allowed";
  if (path.find(':') != std::string_view::npos)
    return "drive, device and stream prefixes are not allowed";
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view c =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                           : slash - start);
    if (c == "..") return "parent traversal is not allowed";
    if (c.empty()) return "empty path components are not allowed";
    if (c == ".") return "`.` path components are not allowed";
    if (c.back() == ' ' || c.back() == '.')
      return "path components ending in a dot or space are not allowed";
    if (is_reserved_device_name(c)) return "reserved device names are not allowed";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

constexpr std::string_view kNotGranted = "automation filesystem access is not granted";

AutomationError io_failure(std::string_view op, std::string_view path, core::IoErrorKind kind,
                           std::string_view text) {
  return AutomationError::io(fmt::format("automation {} `{}` failed ({}): {}", op, path,
                                         core::io_error_kind_name(kind), text));
}

AutomationError os_failure(std::string_view op, std::string_view path, int err) {
  return io_failure(op, path, core::io_error_kind(err), core::os_error_text(err));
}

// "{} bytes" up to 999, else KB, MB, GB, TB with two decimals.
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static constexpr std::array<std::string_view, 4> kUnits = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  while (v >= 1000.0 && unit + 1 < kUnits.size()) {
    v /= 1000.0;
    ++unit;
  }
  return fmt::format("{:.2f} {}", v, kUnits[unit]);
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

AutomationResult<std::string> check_automation_path(std::string_view path) {
  const std::string_view reason = path_rule_broken(path);
  if (!reason.empty()) {
    return core::Err{AutomationError::rejected(
        fmt::format("automation path rejected: {}: `{}`", reason, path))};
  }
  return std::string(path);
}

namespace detail {

AutomationResult<std::vector<std::uint8_t>> read_automation_file_with(const GrantPtr& read,
                                                                      std::string_view path_view,
                                                                      BeneathMode mode) {
  std::string path;
  AV_TRY_ASSIGN(path, check_automation_path(path_view));
  if (!read) {
    return core::Err{
        AutomationError::rejected(fmt::format("{}: read authority is absent", kNotGranted))};
  }
  constexpr std::string_view kOp = "read";
  auto not_regular = [&] {
    return core::Err{AutomationError::rejected(
        fmt::format("automation read path is not a regular file: `{}`", path))};
  };
  // First a handle that opens nothing (no FIFO wait, no device side effect)
  // to learn what the name is; a link is not followed.
  struct stat st {};
  {
    Fd probe{detail::open_beneath(read->fd(), path, O_PATH | O_NOFOLLOW, mode)};
    if (probe.fd < 0) return core::Err{os_failure(kOp, path, errno)};
    if (::fstat(probe.fd, &st) != 0) return core::Err{os_failure(kOp, path, errno)};
    if (!S_ISREG(st.st_mode)) return not_regular();
  }
  // Then the file itself, checked again: the name may have changed between.
  Fd file{detail::open_beneath(read->fd(), path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, mode)};
  if (file.fd < 0) return core::Err{os_failure(kOp, path, errno)};
  if (::fstat(file.fd, &st) != 0) return core::Err{os_failure(kOp, path, errno)};
  if (!S_ISREG(st.st_mode)) return not_regular();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A longer file is refused rather than handed on cut short.
  auto too_large = [&] {
    return core::Err{io_failure(kOp, path, core::IoErrorKind::FileTooLarge,
                                fmt::format("file is larger than {} bytes",
                                            kAutomationReadLimitBytes))};
  };
  if (size > kAutomationReadLimitBytes) return too_large();
  std::vector<std::uint8_t> bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return core::Err{io_failure(
        kOp, path, core::IoErrorKind::OutOfMemory,
        fmt::format("not enough memory to read the whole file ({})", size_text(size)))};
  }
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Err{os_failure(kOp, path, errno)};
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kAutomationReadLimitBytes) return too_large();
    bytes.insert(bytes.end(), buf, buf + n);
  }
  return bytes;
}

AutomationResult<core::Done> write_automation_file_with(const GrantPtr& write,
                                                        std::string_view path_view,
                                                        std::string_view bytes, BeneathMode mode,
                                                        std::uint64_t rename_delay_ms,
                                                        std::uint32_t rename_retries) {
  std::string path;
  AV_TRY_ASSIGN(path, check_automation_path(path_view));
  if (!write) {
    return core::Err{
        AutomationError::rejected(fmt::format("{}: write authority is absent", kNotGranted))};
  }
  constexpr std::string_view kOp = "write";
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folders are not created: they must exist beneath the root.
  Fd dir{detail::open_beneath(write->fd(), folder, O_RDONLY | O_DIRECTORY, mode)};
  if (dir.fd < 0) return core::Err{os_failure(kOp, path, errno)};
  auto written = core::write_file_atomic_at(dir.fd, name, bytes, rename_delay_ms, rename_retries);
  if (!written.ok()) {
    const core::IoError& e = written.error();
    return core::Err{io_failure(kOp, path, e.kind(), e.text())};
  }
  return core::Done{};
}

}  // namespace detail

AutomationResult<std::vector<std::uint8_t>> read_automation_file(const GrantPtr& read,
                                                                 std::string_view path) {
  return detail::read_automation_file_with(read, path, detail::BeneathMode::Auto);
}

AutomationResult<core::Done> write_automation_file(const GrantPtr& write, std::string_view path,
                                                   std::string_view bytes) {
  return detail::write_automation_file_with(
      write, path, bytes, detail::BeneathMode::Auto,
      core::kSaveRetryDelayMs, core::kSaveRetries);
}

}  // namespace av::automation
