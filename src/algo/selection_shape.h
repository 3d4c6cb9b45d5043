#pragma once
// Coverage of closed polygons (lasso and other point-list selections) and
// colour-similarity masks (colour range selection).

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"

namespace av::algo {

struct PointF {
  float x = 0.0f;
  float y = 0.0f;
};

// Even-odd coverage of the polygon (the last point joins the first) over
// rect: four sub-scanlines per row with exact span coverage when
// anti_alias, else pixel centres. All zero with fewer than 3 points.
std::vector<float> polygon_coverage(std::span<const PointF> points, color::Rect rect,
                                    bool anti_alias);

// L (0..100), a, b (-128..127), alpha (0..1).
using LabPixel = std::array<float, 4>;
// Minima L, a, b then maxima L, a, b.
using LabRange = std::array<float, 6>;

// Weighting by the distance to sample points (in the buffer's columns and
// rows): full at a point, nothing at `radius` and beyond.
struct LocalizedWeighting {
  float radius = 0.0f;
  std::vector<PointF> points;
};

// One value per pixel in 0..1: how close the pixel's colour is to the
// range, with a smooth falloff over the fuzziness (0..200; 0 or less
// selects the range exactly). quantized: a and b are integer levels.
std::vector<float> color_range_mask(std::span<const LabPixel> pixels, std::size_t width,
                                    const LabRange& range, float fuzziness, bool quantized,
                                    const LocalizedWeighting* localized);

// One value per pixel in 0..1: closeness of the pixel's hue to `hue`
// degrees (full at the centre, nothing 60 degrees away), scaled by chroma.
std::vector<float> hue_band_mask(std::span<const std::array<float, 4>> pixels, float hue);

}  // namespace av::algo
