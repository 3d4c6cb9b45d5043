#pragma once
// Fixed shapes used by the photographic filters and the feature matcher:
// the Lens Blur iris as horizontal runs, and the descriptor's table of
// sampling offset pairs.

#include <array>
#include <cstdint>
#include <vector>

namespace av::algo {

// Iris settings as the Lens Blur filter prepares them.
struct IrisSettings {
  double radius = 0;     // 0..100
  int blades = 6;        // below 4 taken as 3, above 8 as 8
  double rotation = 0;   // radians
  double curvature = 0;  // 0..1
};

struct ApertureRun {
  std::int32_t dy = 0, x_start = 0, x_end = 0;  // x_start..x_end inclusive
  friend bool operator==(const ApertureRun&, const ApertureRun&) = default;
};
struct Aperture {
  std::vector<ApertureRun> runs;
  double pixel_count = 0;
};

// The iris at level k (0..8) of the radius: a polygon with sides bulged by
// the curvature towards the circle of radius k R / 8. Never empty.
Aperture lens_blur_aperture_runs(int level, const IrisSettings& iris);

// 256 pairs of offsets (x1, y1, x2, y2) in pixels, normally distributed
// (deviation 6.2) and within 13 of the keypoint; built once, the same in
// every run and on every thread.
using DescriptorPattern = std::array<std::array<float, 4>, 256>;
const DescriptorPattern& descriptor_sampling_pattern();

}  // namespace av::algo
