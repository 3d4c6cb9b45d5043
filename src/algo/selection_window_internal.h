#pragma once
// What the windowed mask operations share: the bounding box of the
// non-zero values of a buffer and saturating window arithmetic.

#include <cstddef>
#include <optional>
#include <span>

namespace av::algo::detail {

struct Box {
  std::size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // maxima exclusive
};

// The box of the values that are not 0 (NaN counts as non-zero), rows
// scanned in parallel; none when every value is 0.
std::optional<Box> nonzero_box(std::span<const float> values, std::size_t width,
                               std::size_t height);

// The box grown by pad on every side and clipped to width x height.
Box grow_box(const Box& box, std::size_t pad, std::size_t width, std::size_t height) noexcept;

}  // namespace av::algo::detail
