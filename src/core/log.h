#pragma once
// The logging facade every module writes through: a record has a level, a
// target (the emitting module's path, "ambervale_gpu::health") and a
// message. One process-wide logger, installed once by the program's start-up
// and never replaced; until then records go nowhere. A global maximum level
// lets a record that no filter would pass cost one comparison: AV_LOG checks
// it before the message is formatted.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace av::core {

// Record levels, in increasing verbosity.
enum class LogLevel : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };
// A filter's level: a record passes when its number is at most the filter's.
enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

constexpr bool level_passes(LogLevel level, LevelFilter filter) noexcept {
  return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual bool enabled(LogLevel level, std::string_view target) const = 0;
  virtual void record(LogLevel level, std::string_view target, std::string_view message) = 0;
};

// Installs the process-wide logger (kept for the life of the process).
// False, and nothing changes, when one was installed before.
bool set_logger(LogSink* sink) noexcept;
LogSink* logger() noexcept;

void set_max_log_level(LevelFilter level) noexcept;
LevelFilter max_log_level() noexcept;

// Passes one record to the logger when the maximum level and the logger's
// filter let it through.
void log_message(LogLevel level, std::string_view target, std::string_view message);

}  // namespace av::core

#define AV_LOG(level, target, ...)                                              \
  do {                                                                          \
    if (::av::core::level_passes((level), ::av::core::max_log_level())) {       \
      ::av::core::log_message((level), (target), ::fmt::format(__VA_ARGS__));   \
    }                                                                           \
  } while (false)
