#pragma once
// The single-channel raster of the layer-effect code: coverage maps (0..1,
// 1 = fully covered by the layer's shape), height fields and effect
// strengths over one effect region, row-major.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace av::compose {

// Coverage above this counts as inside the layer's shape (half an 8-bit step).
inline constexpr float INSIDE_EPS = 0.5f / 255.0f;
// Coverage at or above this counts as full.
inline constexpr float kFullCoverage = 1.0f - INSIDE_EPS;

struct Map {
  std::vector<float> values;  // width * height, row-major
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  Map() = default;
  // A width x height map holding `fill` everywhere (size checked).
  Map(std::uint32_t w, std::uint32_t h, float fill = 0.0f);
  // Takes over `v`, which must hold exactly w * h values.
  Map(std::vector<float> v, std::uint32_t w, std::uint32_t h);

  std::size_t size() const noexcept { return values.size(); }
  // The value at (x, y); 0 outside the map.
  float get(std::int64_t x, std::int64_t y) const noexcept {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return values[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  // The map moved by (dx, dy): output(x, y) = input(x - dx, y - dy), mixed
  // bilinearly for fractional offsets; `fill` where the input lies outside.
  Map shifted(float dx, float dy, float fill) const;
};

// Number of values of a width x height plane; throws on overflow.
std::size_t map_value_count(std::uint32_t width, std::uint32_t height);

}  // namespace av::compose
