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

// The empty Rect in its one written form.
inline Rect normalized(Rect r) noexcept {
  return r.is_empty() ? Rect{} : r;
}

inline Rect grow(Rect r, std::int64_t by) noexcept {
  return Rect{core::sat_add(r.x0, -by), core::sat_add(r.y0, -by), core::sat_add(r.x1, by),
              core::sat_add(r.y1, by)};
}

inline std::int32_t floor_i32(double v) noexcept {
  return core::saturating_cast<std::int32_t>(std::floor(v));
}
inline std::int32_t ceil_i32(double v) noexcept {
  return core::saturating_cast<std::int32_t>(std::ceil(v));
}

}  // namespace av::compose::detail
