#pragma once
// The tetrahedron of a three-input lookup-table cell that holds a point, for
// tetrahedral interpolation, its blend and the bounds test of a cell. Shared
// by the exact table evaluation and the fast 8-bit and vector kernels so they
// pick and read cells identically.

#include <cstddef>

#include "core/contract.h"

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

// The n outputs blended over the tetrahedron; d is the cell's origin node.
inline void tetra_blend(const float* d, const TetraCell& t, std::size_t n, float* out) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    const float v0 = d[k];
    const float v1 = d[t.c1 + k];
    const float v2 = d[t.c2 + k];
    const float v3 = d[t.c3 + k];
    out[k] = ((v1 - v0) * t.w1 + v0) + (v2 - v1) * t.w2 + (v3 - v2) * t.w3;
  }
}

// Every read of a table is checked: the `outs` values of the node `reach`
// past `base` (the far corner of a cell) must lie inside the `size` values.
// Fatal "index out of range" otherwise.
inline void require_cell(std::size_t size, std::size_t base, std::size_t reach, std::size_t outs) {
  const std::size_t last = base + reach + outs;
  core::require(last >= base && last <= size, core::kIndexOutOfRange);
}

}  // namespace av::cms
