#include "algo/selection_feather.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/selection_blur.h"
#include "algo/selection_window_internal.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace detail {

std::optional<Box> nonzero_box(std::span<const float> values, std::size_t width,
                               std::size_t height) {
  struct RowSpan {
    bool any = false;
    std::size_t first = 0, last = 0;
  };
  std::vector<RowSpan> rows(height);
  core::parallel_for(height, [&](std::size_t y) {
    const float* row = values.data() + y * width;
    RowSpan r;
    for (std::size_t x = 0; x < width; ++x) {
      if (row[x] != 0.0f) {  // NaN is not 0
        if (!r.any) r.first = x;
        r.any = true;
        r.last = x;
      }
    }
    rows[y] = r;
  });
  std::optional<Box> box;
  for (std::size_t y = 0; y < height; ++y) {
    if (!rows[y].any) continue;
    if (!box) {
      box = Box{rows[y].first, y, rows[y].last + 1, y + 1};
    } else {
      box->x0 = std::min(box->x0, rows[y].first);
      box->x1 = std::max(box->x1, rows[y].last + 1);
      box->y1 = y + 1;
    }
  }
  return box;
}

Box grow_box(const Box& b, std::size_t pad, std::size_t width, std::size_t height) noexcept {
  auto add = [](std::size_t a, std::size_t p) {
    return a > std::numeric_limits<std::size_t>::max() - p ? std::numeric_limits<std::size_t>::max()
                                                           : a + p;
  };
  return Box{b.x0 > pad ? b.x0 - pad : 0, b.y0 > pad ? b.y0 - pad : 0,
             std::min(add(b.x1, pad), width), std::min(add(b.y1, pad), height)};
}

}  // namespace detail

namespace {

constexpr double kMaxSigma = 100000.0;

// sigma = radius / 2; +infinity gives the cap, NaN and negatives 0.
double feather_sigma(float radius) noexcept {
  if (std::isnan(radius) || radius <= 0.0f) return 0.0;
  if (std::isinf(radius)) return kMaxSigma;
  return std::min(static_cast<double>(radius) / 2.0, kMaxSigma);
}

std::size_t feather_pad(double sigma) noexcept {
  return core::saturating_cast<std::size_t>(std::ceil(3.0 * sigma));
}

}  // namespace

std::size_t selection_feather_reach(float radius) noexcept {
  const double sigma = feather_sigma(radius);
  return sigma < 0.1 ? 0 : feather_pad(sigma);
}

std::vector<float> selection_feather(std::span<const float> coverage, std::size_t width,
                                     std::size_t height, float radius) {
  std::vector<float> copy(coverage.begin(), coverage.end());
  if (coverage.empty()) return copy;
  const std::optional<std::size_t> n = core::checked_mul(width, height);
  const double sigma = feather_sigma(radius);
  if (!n || *n == 0 || *n != coverage.size() || sigma < 0.1) return copy;
  const std::optional<detail::Box> box = detail::nonzero_box(coverage, width, height);
  if (!box) return copy;
  const std::size_t pad = feather_pad(sigma);
  const detail::Box win = detail::grow_box(*box, pad, width, height);
  const std::size_t ww = win.x1 - win.x0, wh = win.y1 - win.y0;
  const SelectionBlurKernel row_kernel = selection_blur_kernel(sigma, pad, ww);
  const SelectionBlurKernel col_kernel = selection_blur_kernel(sigma, pad, wh);

  // Rows of the window outside the box are zero and stay zero.
  const std::size_t rows = box->y1 - box->y0;
  std::vector<float> across(core::checked_size(rows, ww));
  core::parallel_for(rows, [&](std::size_t r) {
    const float* in = coverage.data() + (box->y0 + r) * width + win.x0;
    selection_blur_row(row_kernel, std::span<const float>(in, ww),
                       std::span<float>(across.data() + r * ww, ww));
  });
  const StripPlane plane{across, ww, ww, rows, box->y0 - win.y0, wh};
  std::vector<std::vector<float>> strips(selection_strip_count(ww));
  core::parallel_for(strips.size(),
                     [&](std::size_t s) { strips[s] = selection_blur_strip(col_kernel, plane, s); });

  std::vector<float> out(*n, 0.0f);
  core::parallel_for(wh, [&](std::size_t r) {
    float* dst = out.data() + (win.y0 + r) * width + win.x0;
    for (std::size_t s = 0; s < strips.size(); ++s) {
      const std::size_t c0 = s * 64, sw = std::min<std::size_t>(64, ww - c0);
      const float* src = strips[s].data() + r * sw;
      for (std::size_t c = 0; c < sw; ++c) {
        const float v = src[c];
        dst[c0 + c] = std::fabs(v) < 1e-7f ? 0.0f : v;
      }
    }
  });
  return out;
}

}  // namespace av::algo
