#include "engine/clock.h"

#include <chrono>

namespace av::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Recorded once, by the first reader (a thread-safe static initialisation:
// concurrent first readers wait for it).
Clock::time_point engine_start_instant() {
  static const Clock::time_point start = Clock::now();
  return start;
}

}  // namespace

double engine_clock_ms() {
  const Clock::time_point start = engine_start_instant();
  const Clock::time_point now = Clock::now();
  if (now < start) return 0.0;
  const auto since = now - start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace av::engine
