#pragma once
// Small geometric and colour-range helpers: polyline length and
// Ramer-Douglas-Peucker simplification, and the Color Range box trimmed by
// a subtracted sample.

#include <array>
#include <span>
#include <vector>

namespace av::algo {

using PolyPoint = std::array<double, 2>;

// Sum of the segment lengths; 0 for fewer than two points.
double polyline_length(std::span<const PolyPoint> points);
// The points (in order, ends kept) that stay when every dropped point lies
// within `tolerance` of the kept segment spanning it.
std::vector<PolyPoint> polyline_simplify(std::span<const PolyPoint> points, double tolerance);

// Minimum L, a, b then maximum L, a, b (a, b in 8-bit Lab units).
struct LabRange {
  float min_l = 0, min_a = 0, min_b = 0, max_l = 0, max_a = 0, max_b = 0;
  friend bool operator==(const LabRange&, const LabRange&) = default;
};
// Cuts the sample's neighbourhood (steps of the fuzziness) out of the range.
LabRange color_range_subtract_sample(LabRange& range, float l, float a, float b, float fuzziness);

}  // namespace av::algo
