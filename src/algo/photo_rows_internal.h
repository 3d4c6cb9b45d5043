#pragma once
// Row jobs over interleaved RGBA f32 pixel blocks, shared by the develop and
// tone kernels.

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/parallel.h"

namespace av::algo::detail {

inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
// t already clamped to 0..1.
inline float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Runs body(row pixels, y) for every row of `width` pixels (zero counts as
// 1; a short last chunk is a row of its own), one pool job per row.
template <typename Body>
void for_each_rgba_row(std::span<float> pixels, std::size_t width, const Body& body) {
  const std::size_t w = std::max<std::size_t>(width, 1);
  const std::size_t count = pixels.size() / 4;
  if (count == 0) return;
  const std::size_t rows = (count + w - 1) / w;
  core::parallel_for(rows, [&](std::size_t y) {
    const std::size_t first = y * w;
    const std::size_t n = std::min(w, count - first);
    body(pixels.subspan(first * 4, n * 4), y);
  });
}

}  // namespace av::algo::detail
