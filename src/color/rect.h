#pragma once
// Integer rectangle in document pixels: x0/y0 inclusive, x1/y1 exclusive.
// Inverted rectangles are not normalised; they are simply empty.

#include <cstdint>

namespace av::color {

struct Rect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  // Computed as unsigned 32-bit quantities so any coordinate pair is valid.
  constexpr std::uint32_t width() const noexcept {
    return x1 > x0 ? static_cast<std::uint32_t>(x1) - static_cast<std::uint32_t>(x0) : 0u;
  }
  constexpr std::uint32_t height() const noexcept {
    return y1 > y0 ? static_cast<std::uint32_t>(y1) - static_cast<std::uint32_t>(y0) : 0u;
  }
  constexpr bool is_empty() const noexcept { return width() == 0 || height() == 0; }
  constexpr std::uint64_t area() const noexcept {
    return static_cast<std::uint64_t>(width()) * height();
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rects; empty (and not normalised) when they are apart.
constexpr Rect rect_intersect(const Rect& a, const Rect& b) noexcept {
  return Rect{a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
              a.y1 < b.y1 ? a.y1 : b.y1};
}

// The smallest rect holding both; an empty one is ignored, so empty united
// with r gives r unchanged (r itself possibly empty).
constexpr Rect rect_unite(const Rect& a, const Rect& b) noexcept {
  if (a.is_empty()) return b;
  if (b.is_empty()) return a;
  return Rect{a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
              a.y1 > b.y1 ? a.y1 : b.y1};
}

}  // namespace av::color
