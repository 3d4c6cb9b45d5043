#pragma once
// The engine's elapsed-time clock: milliseconds (with a fraction) on the
// system's monotonic clock since the first reading in the process, so the
// first reading is close to 0 and readings never decrease. Background-job
// start times and elapsed times are measured on it. Any thread may read it.

namespace av::engine {

double engine_clock_ms();

}  // namespace av::engine
