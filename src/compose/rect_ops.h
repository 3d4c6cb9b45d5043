#pragma once
// Rectangle arithmetic of the compositor: saturating at the i32 range, empty
// results written as (0, 0, 0, 0). Internal to the module.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "color/rect.h"
#include "core/saturate.h"

namespace av::compose::detail {

using color::Rect;

inline std::int32_t add_sat(std::int32_t a, std::int64_t b) noexcept {
  const std::int64_t v = static_cast<std::int64_t>(a) + b;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The empty Rect in its one written form.
inline Rect normalized(Rect r) noexcept {
  return r.is_empty() ? Rect{} : r;
}

inline Rect grow(Rect r, std::int64_t by) noexcept {
  return Rect{add_sat(r.x0, -by), add_sat(r.y0, -by), add_sat(r.x1, by), add_sat(r.y1, by)};
}

inline std::int32_t floor_i32(double v) noexcept {
  return core::saturating_cast<std::int32_t>(std::floor(v));
}
inline std::int32_t ceil_i32(double v) noexcept {
  return core::saturating_cast<std::int32_t>(std::ceil(v));
}

}  // namespace av::compose::detail
