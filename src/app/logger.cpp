#include "app/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/os_error.h"
#include "core/thread_name.h"
#include "core/utf8.h"

namespace av::app {
namespace {

constexpr std::string_view kLevelWords[] = {"off", "error", "warn", "info", "debug", "trace"};
constexpr std::string_view kLevelTexts[] = {"", "ERROR", "WARN", "INFO", "DEBUG", "TRACE"};

std::optional<LevelFilter> level_word(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kLevelWords); ++i) {
    if (core::ascii_iequals(word, kLevelWords[i])) return static_cast<LevelFilter>(i);
  }
  return std::nullopt;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

bool matches(std::string_view name, std::string_view target) {
  if (!name.empty() && name.back() == '*') {
    return target.starts_with(name.substr(0, name.size() - 1));
  }
  if (target == name) return true;
  return target.size() > name.size() + 1 && target.starts_with(name) &&
         target.substr(name.size(), 2) == "::";
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string log_spec_text(const std::optional<std::string>& variable) {
  if (variable && core::is_valid_utf8(*variable) && !core::trim_unicode_space(*variable).empty()) {
    return *variable;
  }
  return std::string(kDefaultLogSpec);
}

LogSpec parse_log_spec(std::string_view spec) {
  LogSpec out;
  while (true) {
    const std::size_t comma = spec.find(',');
    const std::string_view piece = core::trim_unicode_space(spec.substr(0, comma));
    if (!piece.empty()) {
      if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
        const std::string_view name = core::trim_unicode_space(piece.substr(0, eq));
        const auto level = level_word(core::trim_unicode_space(piece.substr(eq + 1)));
        if (!name.empty() && level) out.directives.push_back({std::string(name), *level});
      } else if (const auto level = level_word(piece)) {
        out.default_level = *level;
      } else {
        out.directives.push_back({std::string(piece), LevelFilter::Trace});
      }
    }
    if (comma == std::string_view::npos) break;
    spec.remove_prefix(comma + 1);
  }
  return out;
}

LevelFilter log_spec_max_level(const LogSpec& spec) {
  LevelFilter most = spec.default_level;
  for (const auto& d : spec.directives) most = std::max(most, d.level);
  return most;
}

bool log_spec_allows(const LogSpec& spec, LogLevel level, std::string_view target) {
  const LogDirective* best = nullptr;
  for (const auto& d : spec.directives) {
    if (matches(d.name, target) && (best == nullptr || d.name.size() >= best->name.size())) {
      best = &d;
    }
  }
  return core::level_passes(level, best ? best->level : spec.default_level);
}

std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level,
                            std::string_view thread, std::string_view target,
                            std::string_view message) {
  using namespace std::chrono;
  std::int64_t ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  if (ms < 0) ms = 0;  // a clock before 1970 reads as its start
  const auto days = sys_days{floor<std::chrono::days>(milliseconds(ms))};
  const year_month_day ymd{days};
  const std::int64_t in_day = ms - duration_cast<milliseconds>(days.time_since_epoch()).count();
  if (message.ends_with('\n')) message.remove_suffix(1);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {:<5} [{}] {}: {}\n",
                     static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()), in_day / 3600000, in_day / 60000 % 60,
                     in_day / 1000 % 60, in_day % 1000,
                     kLevelTexts[static_cast<std::size_t>(level)], thread, target, message);
}

std::string log_file_name(const std::string& logs_dir, unsigned generation) {
  const std::string name =
      generation == 0 ? std::string("ambervale.log") : fmt::format("ambervale.{}.log", generation);
  return (std::filesystem::path(logs_dir) / name).string();
}

Logger::Logger(LogSpec spec, std::FILE* err) : spec_(std::move(spec)), err_(err) {}

Logger::~Logger() {
  if (fd_ >= 0) ::close(fd_);
}

bool Logger::enabled(LogLevel level, std::string_view target) const {
  return log_spec_allows(spec_, level, target);
}

void Logger::record(LogLevel level, std::string_view target, std::string_view message) {
  const std::optional<std::string> named = core::current_thread_name();
  const std::string thread = named ? *named : core::is_main_thread() ? "main" : "?";
  const std::string line =
      format_log_line(std::chrono::system_clock::now(), level, thread, target, message);
  if (err_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), err_);  // a failure here is ignored
    std::fflush(err_);
  }
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) {
    write_capped_locked(line);
  } else if (pending_.size() < kMaxPendingLines) {
    pending_.push_back(line);
  } else {
    dropped_ = saturating_add(dropped_, 1);
  }
}

void Logger::write_capped(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  write_capped_locked(bytes);
}

void Logger::set_cap_for_test(std::uint64_t cap) {
  std::lock_guard lock(mutex_);
  cap_ = cap;
}

void Logger::write_capped_locked(std::string_view bytes) {
  if (stopped_ || fd_ < 0) return;
  const std::uint64_t total = saturating_add(written_, bytes.size());
  std::string cap_line;
  if (total > cap_) {
    stopped_ = true;
    cap_line = fmt::format("log file reached {} bytes; later records go to standard error only\n",
                           cap_);
    bytes = cap_line;
  } else {
    written_ = total;
  }
  if (!write_all(fd_, bytes)) {
    ::close(fd_);
    fd_ = -1;
    stopped_ = true;
  }
}

core::Result<std::string, LogFileError> Logger::open_file(const std::string& settings_dir) {
  const std::string logs = (std::filesystem::path(settings_dir) / "logs").string();
  auto fail = [&](int err) { return core::Err{LogFileError{logs, core::os_error_text(err)}}; };
  std::error_code ec;
  std::filesystem::create_directories(logs, ec);
  if (ec) return fail(ec.value());
  for (unsigned n = 2; n >= 1; --n) {
    const std::string from = log_file_name(logs, n - 1);
    if (::rename(from.c_str(), log_file_name(logs, n).c_str()) != 0 && errno != ENOENT) {
      return fail(errno);
    }
  }
  const std::string path = log_file_name(logs, 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno);
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  std::vector<std::string> waiting = std::move(pending_);
  pending_.clear();
  for (const std::string& line : waiting) write_capped_locked(line);
  if (dropped_ > 0) {
    write_capped_locked(
        fmt::format("{} earlier log lines were dropped before the log file was opened\n", dropped_));
    dropped_ = 0;
  }
  return path;
}

Logger* install_logger(const std::optional<std::string>& variable) {
  // Never freed: records may arrive from any thread until the process ends.
  auto* logger = new Logger(parse_log_spec(log_spec_text(variable)));
  if (!core::set_logger(logger)) {
    delete logger;
    return nullptr;
  }
  core::set_max_log_level(log_spec_max_level(logger->spec()));
  return logger;
}

void open_log_file(Logger* logger, const std::optional<std::string>& settings_dir,
                   std::string_view version_label) {
  if (logger == nullptr || !settings_dir || core::logger() != logger) return;
  auto opened = logger->open_file(*settings_dir);
  if (opened.ok()) {
    AV_LOG(LogLevel::Info, "quillmere", "Quillmere {}, log file {}", version_label, opened.value());
  } else {
    AV_LOG(LogLevel::Warn, "quillmere", "no log file: {}: {}", opened.error().folder,
           opened.error().text);
  }
}

}  // namespace av::app
