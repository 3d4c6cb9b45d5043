#pragma once
// The filters that shape layer-effect coverage maps: growing (spread and
// choke), softening (size), reshaping the ramp (contours, contour range) and
// roughening (noise). All deterministic, so maps can be cached and mirrored
// by the GPU compositor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compose/fx_map.h"

namespace av::doc {
struct Contour;
}

namespace av::compose {

// A contour table: 4096 entries over the inputs 0..1 (entry i belongs to
// i / 4095).
inline constexpr std::size_t kContourTableSize = 4096;
using ContourTable = std::vector<float>;

// The map grown by r pixels: covered pixels rise by r, uncovered ones get the
// band clamp(r + 0.5 - d, 0, 1) of their outside distance d. r <= 0 copies.
Map dilate(const Map& map, float r);

// Anti-aliased box of width clamp(size, 1, 512) convolved with itself, in x
// and then y, zero outside the map. Sizes up to 1 (and NaN) leave the map as
// it is.
void blur(Map& map, float size);

struct BlurKernel {
  std::int32_t radius = 0;
  std::vector<float> kernel;  // 2 * radius + 1 taps
};
// The blur as one separable kernel (for the GPU compositor's passes).
BlurKernel blur_kernel(float size);

// One sliding-window box pass of width clamp(size, 1, 512): output i is the
// box centred on input position start + i; inputs outside 0..in_len read 0.
void box_blur_pass(const double* in, std::size_t in_len, std::int64_t start, double* out,
                   std::size_t out_len, float size);

// One row of `blur`: both box passes, the first keeping the spill past either
// end. Writes min(in.size(), out.size()) values.
void blur_row(float size, std::span<float> out, std::span<const float> in);

// The height x width transpose of a width x height plane.
std::vector<float> transpose_map(std::span<const float> values, std::uint32_t width,
                                 std::uint32_t height);

// The contour's table: none for Linear (the identity).
std::optional<ContourTable> contour_table(const doc::Contour& contour);
// Values remapped through the contour (Linear returns the map unchanged).
Map apply_contour(const Map& map, const doc::Contour& contour);
// The contour compressed into the first `range` of the input (range < 0.999),
// or the contour's own table; none stands for the identity.
std::optional<ContourTable> contour_range_lut(const doc::Contour& contour, float range);
// Values remapped through the table (none: unchanged).
Map apply_lut(const Map& map, const std::optional<ContourTable>& table);
// Interpolated look-up of clamp(v, 0, 1) (NaN as 0) in a 4096-entry table.
float contour_lookup(std::span<const float> table, float v) noexcept;

// Adds position-hashed noise of the given amount to every value above 0;
// (x0, y0) is the document position of the map's first value.
void effect_noise(Map& map, std::int32_t x0, std::int32_t y0, float amount);

}  // namespace av::compose
