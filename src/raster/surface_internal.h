#pragma once
// Small geometry and byte helpers shared by the surface sources. Not for use
// outside the raster module.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "color/rect.h"
#include "core/saturate.h"

namespace av::raster::detail {

using color::Rect;

using core::clamp_i32;
using core::sat_add;

// Negation that maps -2^31 to 2^31 - 1.
inline std::int32_t sat_neg(std::int32_t a) noexcept {
  return clamp_i32(-static_cast<std::int64_t>(a));
}

inline Rect shifted(const Rect& r, std::int32_t dx, std::int32_t dy) noexcept {
  return Rect{sat_add(r.x0, dx), sat_add(r.y0, dy), sat_add(r.x1, dx), sat_add(r.y1, dy)};
}

// Tile index of a pixel coordinate: floor division by 256.
constexpr std::int32_t tile_of(std::int32_t v) noexcept {
  return v >> 8;
}

// Writes `count` copies of the p-byte pixel to dst.
inline void fill_pixels(std::uint8_t* dst, std::size_t count, const std::uint8_t* pixel,
                        std::size_t p) noexcept {
  if (count == 0) return;
  bool uniform = true;
  for (std::size_t i = 1; i < p; ++i) uniform = uniform && pixel[i] == pixel[0];
  if (uniform) {
    std::memset(dst, pixel[0], count * p);
    return;
  }
  std::memcpy(dst, pixel, p);
  std::size_t done = p;
  const std::size_t total = count * p;
  while (done < total) {
    const std::size_t n = std::min(done, total - done);
    std::memcpy(dst + done, dst, n);
    done += n;
  }
}

}  // namespace av::raster::detail
