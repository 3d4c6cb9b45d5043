#pragma once
// A two-dimensional affine transform [a, b, c, d, e, f]:
// x' = a·x + c·y + e, y' = b·x + d·y + f. The document model only stores,
// copies and writes it; the geometry module does the arithmetic.

#include <array>

namespace av::doc {

struct Affine {
  std::array<double, 6> m{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

  friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace av::doc
