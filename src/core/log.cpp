#include "core/log.h"

namespace av::core {
namespace {
std::atomic<LogSink*> g_logger{nullptr};
std::atomic<std::uint8_t> g_max_level{0};
}  // namespace

bool set_logger(LogSink* sink) noexcept {
  LogSink* expected = nullptr;
  return g_logger.compare_exchange_strong(expected, sink, std::memory_order_acq_rel);
}

LogSink* logger() noexcept { return g_logger.load(std::memory_order_acquire); }

void set_max_log_level(LevelFilter level) noexcept {
  g_max_level.store(static_cast<std::uint8_t>(level), std::memory_order_relaxed);
}

LevelFilter max_log_level() noexcept {
  return static_cast<LevelFilter>(g_max_level.load(std::memory_order_relaxed));
}

void log_message(LogLevel level, std::string_view target, std::string_view message) {
  if (!level_passes(level, max_log_level())) return;
  LogSink* sink = logger();
  if (sink == nullptr || !sink->enabled(level, target)) return;
  sink->record(level, target, message);
}

}  // namespace av::core
