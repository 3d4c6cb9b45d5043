#pragma once
// Small per-sample kernels of the classic filters (Shape Blur shapes,
// Crystallize cells, Extrude shading, Mosaic Tiles grout) and the
// mechanical pieces around the tiled filter driver (tile side, working-size
// limit, the horizontal resampling pass, channel means). Pure functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "color/rect.h"

namespace av::algo {

// The integer hash of the hashed kernels and its value in [0, 1).
std::uint32_t lowbias32(std::uint32_t h);
float hash_unit(std::uint32_t h);

// Shape Blur shapes by index: circle, ring, square, diamond, triangle,
// hexagon, star, heart, cross; (x, y) in kernel units (offset / radius,
// y down). An unknown index contains nothing.
bool shape_inside(std::size_t shape, float x, float y);

// The Crystallize cell whose feature point is nearest to the pixel centre.
std::pair<std::int32_t, std::int32_t> crystallize_nearest_cell(std::int32_t x, std::int32_t y,
                                                               float origin_x, float origin_y,
                                                               float size, std::uint32_t seed);

// Writes `colour` shaded by d into dst: in CMYK (mode 4) 1 - (1 - c) d,
// otherwise c d, clamped to 0..1; alpha (the last channel) copied.
void extrude_shade_color(std::uint8_t mode, bool has_alpha, std::size_t channels,
                         std::span<float> dst, std::span<const float> colour, float d);
// The random Extrude depth of cell (a, b).
float extrude_random_depth(std::int32_t a, std::int32_t b, std::uint32_t seed);

// Distance from (x, y) to the nearest wobbling grout line of pitch s, in
// 0..s/2.
float mosaic_grout_distance(float s, float x, float y);

// True unless the rect is non-empty, at most 16384 on each side and every
// coordinate lies in -16384..16384.
bool rect_exceeds_limits(const color::Rect& r);
// Tile side of the filter driver for a margin (none: the filter reads the
// whole image).
std::int32_t filter_tile_side(std::int64_t margin, bool unbounded);

// One resampling weight record: weights for consecutive input samples from
// `first`, and the weight of taps outside the sampled area, applied to the
// default pixel.
struct ResampleWeights {
  std::vector<float> weights;
  std::int32_t first = 0;
  float outside = 0.0f;
};
// The horizontal resampling pass of one row of n-channel pixels whose first
// pixel is column `first_column`: taps outside the row are skipped.
std::vector<float> resample_line(std::span<const float> row, std::span<const ResampleWeights> taps,
                                 std::size_t channels, std::span<const float> default_pixel,
                                 std::int32_t first_column);

// sums[k] / weights[k] (sums[k] scaled by `factor` when `scale` is set and
// k is not the last channel) for a valid k <= 4 with a positive weight;
// otherwise 0.
double channel_mean(std::span<const double> sums, std::span<const double> weights, std::size_t k,
                    bool scale, double factor);

}  // namespace av::algo
