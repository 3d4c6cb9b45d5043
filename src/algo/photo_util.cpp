#include "algo/photo_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/saturate.h"

namespace av::algo {

namespace {

// |v| as its IEEE bit pattern: a total order on magnitudes, NaN above all.
std::uint64_t magnitude_key(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits & 0x7fffffffffffffffULL;
}

}  // namespace

std::optional<std::vector<double>> solve_linear_system(std::vector<double> a, std::size_t n,
                                                       std::vector<double> b,
                                                       double pivot_floor) {
  if (n == 0) return std::vector<double>{};
  if (a.size() < n * n || b.size() < n) return std::nullopt;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (magnitude_key(a[i * n + k]) >= magnitude_key(a[pivot * n + k])) pivot = i;
    if (!(std::fabs(a[pivot * n + k]) >= pivot_floor)) return std::nullopt;
    if (pivot != k) {
      std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(k * n),
                       a.begin() + static_cast<std::ptrdiff_t>(k * n + n),
                       a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      std::swap(b[k], b[pivot]);
    }
    for (std::size_t i = k + 1; i < n; ++i) {
      const double factor = a[i * n + k] / a[k * n + k];
      if (factor == 0.0) continue;
      for (std::size_t j = k; j < n; ++j) a[i * n + j] -= factor * a[k * n + j];
      b[i] -= factor * b[k];
    }
  }
  std::vector<double> x(n, 0.0);
  for (std::size_t ii = n; ii-- > 0;) {
    double s = 0.0;
    for (std::size_t j = ii + 1; j < n; ++j) s += a[ii * n + j] * x[j];
    x[ii] = (b[ii] - s) / a[ii * n + ii];
  }
  for (double v : x)
    if (!std::isfinite(v)) return std::nullopt;
  return x;
}

TileRectIter::TileRectIter(const color::Rect& rect) : rect_(rect) {
  if (rect.x0 < rect.x1 && rect.y0 < rect.y1) {
    tx0_ = rect.x0 >> 8;
    tx1_ = (rect.x1 - 1) >> 8;
    ty0_ = rect.y0 >> 8;
    ty1_ = (rect.y1 - 1) >> 8;
  }
  tx_ = tx0_;
  ty_ = ty0_;
  done_ = tx0_ > tx1_ || ty0_ > ty1_;
}

std::optional<color::Rect> TileRectIter::next() {
  while (!done_) {
    const std::int64_t cx = std::int64_t{tx_} * 256, cy = std::int64_t{ty_} * 256;
    const color::Rect cell{std::max(rect_.x0, core::clamp_i32(cx)), std::max(rect_.y0, core::clamp_i32(cy)),
                           std::min(rect_.x1, core::clamp_i32(cx + 256)),
                           std::min(rect_.y1, core::clamp_i32(cy + 256))};
    if (tx_ < tx1_) {
      ++tx_;
    } else if (ty_ < ty1_) {
      tx_ = tx0_;
      ++ty_;
    } else {
      done_ = true;
    }
    if (cell.x0 < cell.x1 && cell.y0 < cell.y1) return cell;
  }
  return std::nullopt;
}

std::vector<color::Rect> tile_cells(const color::Rect& rect) {
  std::vector<color::Rect> out;
  TileRectIter it(rect);
  while (auto c = it.next()) out.push_back(*c);
  return out;
}

std::vector<color::Rect> tile_cells_filtered(
    const color::Rect& rect, const std::function<std::optional<color::Rect>(const color::Rect&)>& keep) {
  std::vector<color::Rect> out;
  TileRectIter it(rect);
  while (auto c = it.next())
    if (auto k = keep(*c)) out.push_back(*k);
  return out;
}

std::vector<std::pair<std::int32_t, std::int32_t>> disc_offsets(float radius, std::int32_t r,
                                                                std::int32_t step) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  if (step < 1 || r < 0) return out;
  const float limit = radius * radius + 0.5f;
  for (std::int64_t dy = -std::int64_t{r}; dy <= r; dy += step)
    for (std::int64_t dx = -std::int64_t{r}; dx <= r; dx += step)
      if (static_cast<float>(dx * dx + dy * dy) <= limit)
        out.emplace_back(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
  return out;
}

std::vector<std::pair<std::int32_t, std::int32_t>> round_disc_offsets(std::int32_t r) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  if (r < 0) return out;
  const std::int64_t limit = std::int64_t{r} * (std::int64_t{r} + 1);
  for (std::int64_t dy = -std::int64_t{r}; dy <= r; ++dy)
    for (std::int64_t dx = -std::int64_t{r}; dx <= r; ++dx)
      if (dx * dx + dy * dy <= limit)
        out.emplace_back(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
  return out;
}

std::vector<float> mask8_values(const ByteMask* mask, std::int32_t y0, std::int32_t y1,
                                std::int32_t x0, std::int32_t x1) {
  std::vector<float> out;
  if (!mask) return out;
  const color::Rect& m = mask->rect;
  const std::int64_t mw = std::int64_t{m.x1} - m.x0;
  for (std::int64_t y = y0; y < y1; ++y)
    for (std::int64_t x = x0; x < x1; ++x) {
      const bool inside = x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1;
      const std::size_t idx = inside ? static_cast<std::size_t>((y - m.y0) * mw + (x - m.x0)) : 0;
      out.push_back(inside && idx < mask->data.size() ? static_cast<float>(mask->data[idx]) / 255.0f : 0.0f);
    }
  return out;
}

}  // namespace av::algo
