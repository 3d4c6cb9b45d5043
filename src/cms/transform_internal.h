#pragma once
// Internals shared with the fuzz targets: transform and gamut-check
// construction with the grid of their sampled tables capped per input, so
// that a fuzzer can run them hundreds or thousands of times a second.

#include <cstdint>

#include "cms/transform.h"

namespace av::cms {

// transform_precompute and transform_new sampling a table (where they
// build one) on at most `max_grid_points` grid points per input.
ColorTransform transform_precompute_on_grid(Pipeline pipeline, std::uint32_t flags,
                                            std::uint64_t max_grid_points);
core::Result<ColorTransform, IccError> transform_new_on_grid(const IccProfile& source,
                                                             const IccProfile& destination,
                                                             std::uint32_t flags,
                                                             std::uint64_t max_grid_points);

// gamut_check_new with at most `max_grid_points` grid points per input of
// the difference table (gamut_check_new itself uses the full grid).
core::Result<GamutCheck, IccError> gamut_check_new_on_grid(const IccProfile& source,
                                                           const IccProfile& proof,
                                                           float threshold,
                                                           std::uint64_t max_grid_points);

}  // namespace av::cms
