#pragma once
// The tetrahedron of a three-input lookup-table cell that holds a point, for
// tetrahedral interpolation. Shared by the exact table evaluation and the
// fast 8-bit and vector kernels so they pick cells identically.

#include <cstddef>

namespace av::cms {

// Offsets of the three non-origin corners (from the cell origin) and their
// weights, for fractional position (x, y, z) inside the cell; s0, s1, s2 are
// the table strides of the three inputs.
struct TetraCell {
  std::size_t c1, c2, c3;
  float w1, w2, w3;
};

inline TetraCell tetra_cell(std::size_t s0, std::size_t s1, std::size_t s2, float x, float y,
                            float z) noexcept {
  const std::size_t all = s0 + s1 + s2;
  if (x >= y) {
    if (y >= z) return {s0, s0 + s1, all, x, y, z};
    if (x >= z) return {s0, s0 + s2, all, x, z, y};
    return {s2, s0 + s2, all, z, x, y};
  }
  if (x >= z) return {s1, s0 + s1, all, y, x, z};
  if (y >= z) return {s1, s1 + s2, all, y, z, x};
  return {s2, s1 + s2, all, z, y, x};
}

}  // namespace av::cms
