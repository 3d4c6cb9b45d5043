#pragma once
// The program's logger: filters records by a directive list read from the
// AMBERVALE_LOG variable, writes each accepted record as one line to
// standard error and to "logs/ambervale.log" in the settings folder. Lines
// logged before the settings folder is known wait in memory (512 at most).
// The file is rotated at every start (three generations) and capped in size.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/result.h"

namespace av::app {

using core::LevelFilter;
using core::LogLevel;

inline constexpr std::string_view kLogVariable = "AMBERVALE_LOG";
inline constexpr std::string_view kDefaultLogSpec = "warn,ambervale*=info";
inline constexpr std::size_t kMaxPendingLines = 512;
inline constexpr std::uint64_t kLogFileCap = 16777216;

struct LogDirective {
  std::string name;  // a target, or a target prefix when it ends in '*'
  LevelFilter level = LevelFilter::Error;
  bool operator==(const LogDirective&) const = default;
};

struct LogSpec {
  LevelFilter default_level = LevelFilter::Error;
  std::vector<LogDirective> directives;  // in written order
  bool operator==(const LogSpec&) const = default;
};

// The specification in force: the variable's value when it is valid UTF-8
// and not blank, else the default one.
std::string log_spec_text(const std::optional<std::string>& variable);
// Malformed pieces are skipped without a message.
LogSpec parse_log_spec(std::string_view spec);
// The most verbose level of the default and every directive.
LevelFilter log_spec_max_level(const LogSpec& spec);
// The longest matching directive decides (the later one between equals);
// without one, the default level.
bool log_spec_allows(const LogSpec& spec, LogLevel level, std::string_view target);

// "2025-03-01T09:15:02.417Z WARN  [main] quillmere::app_dirs: message\n";
// one trailing line feed of the message is dropped.
std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level,
                            std::string_view thread, std::string_view target,
                            std::string_view message);

// "ambervale.log" for generation 0, "ambervale.N.log" after it.
std::string log_file_name(const std::string& logs_dir, unsigned generation);

struct LogFileError {
  std::string folder;  // the logs folder
  std::string text;    // the system's error text
};

class Logger final : public core::LogSink {
 public:
  explicit Logger(LogSpec spec, std::FILE* err = stderr);
  ~Logger() override;

  bool enabled(LogLevel level, std::string_view target) const override;
  void record(LogLevel level, std::string_view target, std::string_view message) override;

  const LogSpec& spec() const noexcept { return spec_; }

  // Rotates the generations in <settings_dir>/logs, opens a fresh
  // "ambervale.log" and writes the waiting lines to it; answers its path.
  [[nodiscard]] core::Result<std::string, LogFileError> open_file(const std::string& settings_dir);

  // Appends a whole line under the cap (or the cap line in its place).
  void write_capped(std::string_view bytes);

  void set_cap_for_test(std::uint64_t cap);

 private:
  void write_capped_locked(std::string_view bytes);

  LogSpec spec_;
  std::FILE* err_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::vector<std::string> pending_;
  std::uint64_t dropped_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t cap_ = kLogFileCap;
  bool stopped_ = false;
};

// Builds the logger from the variable's value and installs it as the
// process-wide one with its maximum level; answers it, or none when another
// logger was installed first (the new one is dropped).
Logger* install_logger(const std::optional<std::string>& variable);

// Opens the log file of the installed logger in the settings folder and logs
// the outcome; nothing without a folder or when this process's logger is not
// ours.
void open_log_file(Logger* logger, const std::optional<std::string>& settings_dir,
                   std::string_view version_label);

}  // namespace av::app
