#pragma once
// Internals of the gamut check shared with the fuzz target: the same
// construction with the difference table's grid capped per input, so that a
// fuzzer can run it thousands of times a second.

#include <cstdint>

#include "cms/transform.h"

namespace av::cms {

// gamut_check_new with at most `max_grid_points` grid points per input of
// the difference table (gamut_check_new itself uses the full grid).
core::Result<GamutCheck, IccError> gamut_check_new_on_grid(const IccProfile& source,
                                                           const IccProfile& proof,
                                                           float threshold,
                                                           std::uint64_t max_grid_points);

}  // namespace av::cms
