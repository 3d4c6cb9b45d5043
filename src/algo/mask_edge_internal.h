#pragma once
// The edge softening of a 0/255 mask, shared by the flood selection's
// anti-aliasing and the segmentation masks: an edge pixel moves half way
// towards its 3 x 3 mean and never crosses 128.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace av::algo::detail {

// The softened byte of pixel (x, y) of the w x h mask m; neighbours outside
// the mask take the pixel's own value, and a pixel whose neighbourhood is
// uniform keeps its value.
inline std::uint8_t softened_byte(const std::uint8_t* m, std::size_t w, std::size_t h,
                                  std::size_t x, std::size_t y) noexcept {
  const std::uint8_t c = m[y * w + x];
  unsigned sum = 0;
  bool uniform = true;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const bool inside = !(dy < 0 && y == 0) && !(dx < 0 && x == 0) && !(dy > 0 && y + 1 >= h) &&
                          !(dx > 0 && x + 1 >= w);
      const std::uint8_t v = inside ? m[(y + static_cast<std::size_t>(dy + 1) - 1) * w + x +
                                        static_cast<std::size_t>(dx + 1) - 1]
                                    : c;
      uniform = uniform && v == c;
      sum += v;
    }
  }
  if (uniform) return c;
  const float b = c >= 128 ? 0.5f : 0.0f;
  const float v = 255.0f * (static_cast<float>(sum) / 2295.0f * 0.5f + b);
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace av::algo::detail
