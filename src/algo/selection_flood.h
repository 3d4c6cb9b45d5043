#pragma once
// Selecting by colour similarity to a seed pixel: the connected region
// around the seed or every similar pixel of an area (magic wand, paint
// bucket, magic eraser).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/selection_mask.h"
#include "color/rect.h"

namespace av::raster {
class Surface;
}

namespace av::algo {

// The rect's pixels packed as R | G << 8 | B << 16 | A << 24, row-major
// (all zero for an empty rect); read in bands of 256 rows.
std::vector<std::uint32_t> surface_read_rgba8_rows(const raster::Surface& surface,
                                                   color::Rect rect);

// The tolerance in whole 8-bit levels: floor(tolerance + 0.001), at least
// 0 (NaN gives 0).
std::int32_t flood_tolerance_levels(float tolerance) noexcept;

// The pixels whose four bytes each lie within the tolerance of the seed
// pixel's: the seed's 4-connected region when contiguous, else all of the
// rect. Cropped to the selection (padded by one pixel and softened at its
// edge with anti_alias). None when the seed lies outside the rect; throws a
// contract violation when the pixels do not cover the rect.
std::optional<ByteMask> flood_select_by_tolerance(std::span<const std::uint32_t> pixels,
                                                  color::Rect rect, std::int32_t seed_x,
                                                  std::int32_t seed_y, float tolerance,
                                                  bool contiguous, bool anti_alias);

}  // namespace av::algo
