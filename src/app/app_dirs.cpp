#include "app/app_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "core/atomic_file.h"
#include "core/log.h"
#include "core/os_error.h"

namespace av::app {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTarget = "quillmere::app_dirs";

std::optional<std::string> non_empty(const std::optional<std::string>& v) {
  if (v && !v->empty()) return v;
  return std::nullopt;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates the folder and writes (then removes) a probe file in it; the
// system's error text on failure.
std::optional<std::string> probe_writable(const std::string& folder, long pid) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return core::os_error_text(ec.value());
  const std::string probe = (fs::path(folder) / fmt::format(".write-test-{}", pid)).string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return core::os_error_text(errno);
  ::close(fd);
  ::unlink(probe.c_str());  // a stray probe is harmless
  return std::nullopt;
}

std::string quoted_path(const std::optional<std::string>& dir) {
  if (!dir) return "none";
  std::string out = "\"";
  for (char c : *dir) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::optional<std::string> executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p.string();
}

SettingsDirInputs process_settings_dir_inputs() {
  SettingsDirInputs in;
  if (auto exe = executable_path()) {
    fs::path parent = fs::path(*exe).parent_path();
    if (!parent.empty()) in.exe_dir = parent.string();
  }
  in.env = process_environment();
  in.pid = static_cast<long>(::getpid());
  return in;
}

SettingsDir resolve_settings_dir(const SettingsDirInputs& in) {
  if (auto over = non_empty(in.env("AMBERVALE_CONFIG_DIR"))) {
    return {over, std::nullopt, SettingsDirOrigin::Override};
  }
  std::optional<std::string> platform;
  if (auto xdg = non_empty(in.env("XDG_CONFIG_HOME"))) {
    platform = (fs::path(*xdg) / "Quillmere").string();
  } else if (auto home = non_empty(in.env("HOME"))) {
    platform = (fs::path(*home) / ".config" / "Quillmere").string();
  }
  std::optional<std::string> marker;
  if (in.exe_dir) {
    for (std::string_view name : {"portable.txt", "Quillmere.portable"}) {
      const std::string candidate = (fs::path(*in.exe_dir) / name).string();
      if (is_regular_file(candidate)) {
        marker = candidate;
        break;
      }
    }
  }
  if (!marker) return {platform, std::nullopt, SettingsDirOrigin::Platform};
  const std::string portable = (fs::path(*in.exe_dir) / "Quillmere Data").string();
  const std::optional<std::string> failure = probe_writable(portable, in.pid);
  if (!failure) return {portable, std::nullopt, SettingsDirOrigin::Portable};
  std::string note = fmt::format(
      "portable mode ({} found) but {} isn't writable ({}); settings are kept in {} instead", *marker,
      portable, *failure, platform ? *platform : std::string("nowhere (no user folder found)"));
  return {platform, std::move(note), SettingsDirOrigin::Platform};
}

void report_settings_dir(const SettingsDir& dir, std::FILE* err) {
  if (dir.note) {
    AV_LOG(core::LogLevel::Warn, kTarget, "{}", *dir.note);
    std::fprintf(err, "ambervale: %s\n", dir.note->c_str());
  }
  AV_LOG(core::LogLevel::Info, kTarget, "settings directory ({}): {}",
         json::enum_name(dir.origin), quoted_path(dir.dir));
}

const SettingsDir& settings_dir_lazy() {
  static const SettingsDir value = [] {
    SettingsDir d = resolve_settings_dir(process_settings_dir_inputs());
    report_settings_dir(d, stderr);
    return d;
  }();
  return value;
}

std::optional<std::string> preferences_path() {
  const SettingsDir& d = settings_dir_lazy();
  if (!d.dir) return std::nullopt;
  return (fs::path(*d.dir) / "preferences.json").string();
}

std::optional<std::string> save_bytes_atomically(const std::string& path, std::string_view bytes) {
  auto written = core::write_file_atomic(path, bytes);
  if (written.ok()) return std::nullopt;
  return written.error().text();
}

}  // namespace av::app
