#include "compose/fx_map.h"

#include <cmath>
#include <utility>

#include "core/checked.h"
#include "core/contract.h"
#include "core/saturate.h"

namespace av::compose {

std::size_t map_value_count(std::uint32_t width, std::uint32_t height) {
  return core::checked_size(width, height);
}

Map::Map(std::uint32_t w, std::uint32_t h, float fill)
    : values(map_value_count(w, h), fill), width(w), height(h) {}

Map::Map(std::vector<float> v, std::uint32_t w, std::uint32_t h)
    : values(std::move(v)), width(w), height(h) {
  core::require(values.size() == map_value_count(w, h), "map values do not match its size");
}

Map Map::shifted(float dx, float dy, float fill) const {
  Map out(width, height, fill);
  if (values.empty()) return out;
  const float fdx = std::floor(dx);
  const float fdy = std::floor(dy);
  const float fx = dx - fdx;
  const float fy = dy - fdy;
  // Offsets beyond the map only ever read `fill`; clamping them keeps the
  // index arithmetic in range without changing any value.
  const std::int64_t lim_x = static_cast<std::int64_t>(width) + 2;
  const std::int64_t lim_y = static_cast<std::int64_t>(height) + 2;
  std::int64_t gx = core::saturating_cast<std::int64_t>(fdx);
  std::int64_t gy = core::saturating_cast<std::int64_t>(fdy);
  gx = gx < -lim_x ? -lim_x : (gx > lim_x ? lim_x : gx);
  gy = gy < -lim_y ? -lim_y : (gy > lim_y ? lim_y : gy);
  const std::int64_t w = width;
  const std::int64_t h = height;
  auto in = [&](std::int64_t x, std::int64_t y) -> float {
    if (x < 0 || y < 0 || x >= w || y >= h) return fill;
    return values[static_cast<std::size_t>(y * w + x)];
  };
  const bool whole = fx == 0.0f && fy == 0.0f;
  for (std::int64_t y = 0; y < h; ++y) {
    float* row = out.values.data() + static_cast<std::size_t>(y * w);
    const std::int64_t sy = y - gy;
    if (whole) {
      if (sy < 0 || sy >= h) continue;  // the row stays `fill`
      const float* src = values.data() + static_cast<std::size_t>(sy * w);
      const std::int64_t xb = gx > 0 ? gx : 0;
      const std::int64_t xe = gx < 0 ? w + gx : w;
      for (std::int64_t x = xb; x < xe; ++x) row[x] = src[x - gx];
      continue;
    }
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t sx = x - gx;
      const float top = in(sx - 1, sy) * fx + in(sx, sy) * (1.0f - fx);
      const float bottom = in(sx - 1, sy - 1) * fx + in(sx, sy - 1) * (1.0f - fx);
      row[x] = top * (1.0f - fy) + bottom * fy;
    }
  }
  return out;
}

}  // namespace av::compose
