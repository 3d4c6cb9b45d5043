#pragma once
// Shared helpers of the photographic algorithms: the dense linear solver,
// the walk over the 256 x 256 tile cells meeting a rectangle, and the
// neighbourhood offset and mask-value generators.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "algo/selection_mask.h"
#include "color/rect.h"

namespace av::algo {

// A x = b for an n x n row-major matrix by Gaussian elimination with
// partial pivoting; none when a pivot's magnitude is below `pivot_floor`
// (not a number counts as below) or the solution is not finite. n = 0 gives
// an empty solution.
std::optional<std::vector<double>> solve_linear_system(std::vector<double> matrix, std::size_t n,
                                                       std::vector<double> rhs,
                                                       double pivot_floor = 1e-14);

// The tile cells meeting a rectangle, rows top to bottom, columns left to
// right, each clipped to the rectangle.
class TileRectIter {
 public:
  explicit TileRectIter(const color::Rect& rect);
  std::optional<color::Rect> next();

 private:
  color::Rect rect_;
  std::int32_t tx0_ = 0, tx1_ = -1, ty0_ = 0, ty1_ = -1;
  std::int32_t tx_ = 0, ty_ = 0;
  bool done_ = false;
};
std::vector<color::Rect> tile_cells(const color::Rect& rect);
// The cells for which `keep` gives a rectangle (that rectangle is kept).
std::vector<color::Rect> tile_cells_filtered(
    const color::Rect& rect, const std::function<std::optional<color::Rect>(const color::Rect&)>& keep);

// Offsets (dx, dy) on a grid of step s (>= 1) over [-r, r]^2 with
// dx^2 + dy^2 <= R^2 + 0.5, row by row.
std::vector<std::pair<std::int32_t, std::int32_t>> disc_offsets(float radius, std::int32_t r,
                                                                std::int32_t step);
// Offsets over [-r, r]^2 with dx^2 + dy^2 <= r (r + 1), row by row.
std::vector<std::pair<std::int32_t, std::int32_t>> round_disc_offsets(std::int32_t r);
// The mask's values / 255 over rows [y0, y1) and columns [x0, x1), 0 where
// outside its rect; nothing without a mask.
std::vector<float> mask8_values(const ByteMask* mask, std::int32_t y0, std::int32_t y1,
                                std::int32_t x0, std::int32_t x1);

}  // namespace av::algo
