#include "algo/photo_box_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algo/photo_window_kernels.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::size_t kColumnStrip = 256;

// c(-r) + ... + c(r) of a line of last + 1 values whose ends repeat, in
// O(min(r, last)) whatever the radius.
template <typename At>
double initial_window_sum(const At& at, std::size_t r, std::size_t last) {
  const std::size_t inside = std::min(r, last);
  double sum = static_cast<double>(r) * at(0);
  for (std::size_t j = 0; j <= inside; ++j) sum += at(j);
  return sum + static_cast<double>(r - inside) * at(last);
}
// The index entering the window after position j: j + r + 1, limited to last.
inline std::size_t entering(std::size_t j, std::size_t r, std::size_t last) {
  return last - j > r ? j + r + 1 : last;
}

// The vertical running mean over columns [c0, c1).
void box_mean_columns(std::span<const float> in, std::size_t w, std::size_t h, std::size_t r,
                      std::size_t c0, std::size_t c1, std::span<float> out) {
  const double q = static_cast<double>(2 * r + 1);
  const auto at = [&](std::size_t y, std::size_t x) {
    return static_cast<double>(in[y * w + x]);
  };
  const std::size_t last = h - 1;
  std::vector<double> sum(c1 - c0, 0.0);
  for (std::size_t x = c0; x < c1; ++x)
    sum[x - c0] = initial_window_sum([&](std::size_t y) { return at(y, x); }, r, last);
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t in_y = entering(y, r, last), out_y = y >= r ? y - r : 0;
    for (std::size_t x = c0; x < c1; ++x) {
      double& s = sum[x - c0];
      out[y * w + x] = static_cast<float>(s / q);
      s += at(in_y, x) - at(out_y, x);
    }
  }
}

struct Coefficients {
  std::vector<float> a, b;
};

// The box-meaned linear coefficients A and B of the guided filter.
Coefficients guided_coefficients(std::span<const float> guide, std::span<const float> input,
                                 std::size_t w, std::size_t h, std::size_t r, float eps) {
  const std::size_t n = w * h;
  std::vector<float> ip(n), ii(n);
  for (std::size_t i = 0; i < n; ++i) {
    ip[i] = guide[i] * input[i];
    ii[i] = guide[i] * guide[i];
  }
  const auto mean_i = box_mean_plane(guide, w, h, r);
  const auto mean_p = box_mean_plane(input, w, h, r);
  const auto mean_ip = box_mean_plane(ip, w, h, r);
  const auto mean_ii = box_mean_plane(ii, w, h, r);
  Coefficients c{std::vector<float>(n), std::vector<float>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    const float var = mean_ii[i] - mean_i[i] * mean_i[i];
    const float a = (mean_ip[i] - mean_i[i] * mean_p[i]) / (var + eps);
    c.a[i] = a;
    c.b[i] = mean_p[i] - a * mean_i[i];
  }
  c.a = box_mean_plane(c.a, w, h, r);
  c.b = box_mean_plane(c.b, w, h, r);
  return c;
}

}  // namespace

void box_mean_rows(std::span<const float> in, std::size_t w, std::size_t r, double q,
                   std::span<float> out) {
  if (w == 0) return;
  const std::size_t rows = std::min(in.size(), out.size()) / w;
  const std::size_t last = w - 1;
  core::parallel_for(rows, [&](std::size_t y) {
    const float* v = in.data() + y * w;
    float* o = out.data() + y * w;
    const auto c = [&](std::size_t k) { return static_cast<double>(v[k]); };
    double sum = initial_window_sum(c, r, last);
    for (std::size_t k = 0; k <= last; ++k) {
      o[k] = static_cast<float>(sum / q);
      sum += c(entering(k, r, last)) - c(k >= r ? k - r : 0);
    }
  });
}

std::vector<float> box_mean_plane(std::span<const float> plane, std::size_t width,
                                  std::size_t height, std::size_t radius) {
  if (radius == 0 || plane.empty() || width == 0 || height == 0 ||
      plane.size() < width * height)
    return {plane.begin(), plane.end()};
  std::vector<float> horizontal(width * height);
  box_mean_rows(plane.first(width * height), width, radius, static_cast<double>(2 * radius + 1),
                horizontal);
  std::vector<float> out(width * height);
  const std::size_t strips = (width + kColumnStrip - 1) / kColumnStrip;
  core::parallel_for(strips, [&](std::size_t s) {
    box_mean_columns(horizontal, width, height, radius, s * kColumnStrip,
                     std::min(width, (s + 1) * kColumnStrip), out);
  });
  return out;
}

std::vector<std::size_t> gaussian_box_radii(float sigma) {
  // Box widths wl and wl + 2 (odd), m boxes of the smaller, so that the
  // variance of the three boxes matches sigma^2.
  const float s2 = sigma * sigma;
  const float ideal = std::sqrt(12.0f * s2 / 3.0f + 1.0f);
  auto wl = core::saturating_cast<std::int64_t>(std::min(std::floor(ideal), 1e9f));
  if (wl % 2 == 0) --wl;
  wl = std::max<std::int64_t>(wl, 1);
  const auto wlf = static_cast<float>(wl);
  const float m_ideal = (12.0f * s2 - 3.0f * wlf * wlf - 12.0f * wlf - 9.0f) / (-4.0f * wlf - 4.0f);
  // Clamped before rounding so that an infinite or NaN sigma stays defined.
  const float m_clamped = m_ideal >= 0.0f ? std::min(m_ideal, 3.0f) : 0.0f;
  const std::int64_t m = std::llround(m_clamped);
  std::vector<std::size_t> radii;
  for (std::int64_t i = 0; i < 3; ++i)
    radii.push_back(static_cast<std::size_t>(((i < m ? wl : wl + 2) - 1) / 2));
  if (radii[0] == 0 && radii[1] == 0 && radii[2] == 0) radii[0] = 1;
  return radii;
}

std::vector<float> gaussian_blur_plane(std::span<const float> plane, std::size_t width,
                                       std::size_t height, float sigma) {
  if (!(sigma >= 0.3f)) return {plane.begin(), plane.end()};  // NaN too
  std::vector<float> out(plane.begin(), plane.end());
  for (std::size_t r : gaussian_box_radii(sigma)) out = box_mean_plane(out, width, height, r);
  return out;
}

std::vector<float> guided_filter_full(std::span<const float> guide, std::span<const float> input,
                                      std::size_t width, std::size_t height, std::size_t radius,
                                      float eps) {
  const std::size_t n = width * height;
  if (n == 0 || guide.size() < n || input.size() < n) return {input.begin(), input.end()};
  const Coefficients c = guided_coefficients(guide, input, width, height, radius, eps);
  std::vector<float> out(n);
  core::parallel_for(height, [&](std::size_t y) {
    for (std::size_t i = y * width; i < (y + 1) * width; ++i) out[i] = c.a[i] * guide[i] + c.b[i];
  });
  return out;
}

std::vector<float> guided_filter_fast(std::span<const float> guide, std::span<const float> input,
                                      std::size_t width, std::size_t height, std::size_t radius,
                                      float eps) {
  const std::size_t s = std::min<std::size_t>(radius / 8, 8);
  if (s <= 1) return guided_filter_full(guide, input, width, height, radius, eps);
  const std::size_t n = width * height;
  if (n == 0 || guide.size() < n || input.size() < n) return {input.begin(), input.end()};
  const std::size_t gw = (width + s - 1) / s, gh = (height + s - 1) / s;
  const auto small_guide = block_average(guide, width, height, s, gw, gh);
  const auto small_input = block_average(input, width, height, s, gw, gh);
  const Coefficients c = guided_coefficients(small_guide, small_input, gw, gh,
                                             std::max<std::size_t>(1, radius / s), eps);
  std::vector<float> out(n);
  guided_filter_upsample_rows(c.a, c.b, gw, gh, static_cast<float>(s), guide, width, out);
  return out;
}

void guided_filter_upsample_rows(std::span<const float> a, std::span<const float> b,
                                 std::size_t gw, std::size_t gh, float scale,
                                 std::span<const float> guide, std::size_t width,
                                 std::span<float> out) {
  if (gw == 0 || gh == 0 || width == 0 || a.size() < gw * gh || b.size() < gw * gh) return;
  const std::size_t rows = std::min(guide.size(), out.size()) / width;
  core::parallel_for(rows, [&](std::size_t y) {
    const float gy = std::min(std::max((static_cast<float>(y) + 0.5f) / scale - 0.5f, 0.0f),
                              static_cast<float>(gh - 1));
    const auto y0 = static_cast<std::size_t>(gy);
    const std::size_t y1 = std::min(y0 + 1, gh - 1);
    const float fy = gy - static_cast<float>(y0);
    const auto bilinear = [&](std::span<const float> g, std::size_t x0, std::size_t x1, float fx) {
      const float top = g[y0 * gw + x0] + (g[y0 * gw + x1] - g[y0 * gw + x0]) * fx;
      const float bottom = g[y1 * gw + x0] + (g[y1 * gw + x1] - g[y1 * gw + x0]) * fx;
      return top + (bottom - top) * fy;
    };
    for (std::size_t x = 0; x < width; ++x) {
      const float gx = std::min(std::max((static_cast<float>(x) + 0.5f) / scale - 0.5f, 0.0f),
                                static_cast<float>(gw - 1));
      const auto x0 = static_cast<std::size_t>(gx);
      const std::size_t x1 = std::min(x0 + 1, gw - 1);
      const float fx = gx - static_cast<float>(x0);
      out[y * width + x] = bilinear(a, x0, x1, fx) * guide[y * width + x] + bilinear(b, x0, x1, fx);
    }
  });
}

void mask_box_mean_rows(std::span<const float> in, const MaskBoxWindow& wnd,
                        std::span<float> out) {
  const std::size_t t = wnd.out_width;
  if (t == 0) return;
  const std::size_t rows = out.size() / t;
  const std::size_t d = wnd.length, r = wnd.radius;
  core::parallel_for(rows, [&](std::size_t k) {
    float* o = out.data() + k * t;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    // e = (k + first_row + oy) * stride + ox, refusing any overflow.
    std::size_t row = k;
    if (row > kMax - wnd.first_row) return;
    row += wnd.first_row;
    if (row > kMax - wnd.oy) return;
    row += wnd.oy;
    if (wnd.stride != 0 && row > (kMax - wnd.ox) / wnd.stride) return;
    const std::size_t e = row * wnd.stride + wnd.ox;
    if (d == 0 || e > kMax - d || e + d > in.size()) return;
    const float* v = in.data() + e;
    const std::size_t m = std::min(d, t), h = m - 1;
    if (r == 0) {
      std::copy(v, v + m, o);
      return;
    }
    const auto at = [&](std::size_t j) { return static_cast<double>(v[j]); };
    double sum = initial_window_sum(at, r, h);
    const double q = 2.0 * static_cast<double>(r) + 1.0;
    for (std::size_t j = 0; j < m; ++j) {
      o[j] = static_cast<float>(sum / q);
      sum += at(entering(j, r, h)) - at(j >= r ? j - r : 0);
    }
  });
}

std::vector<float> sharpen_edge_mask(std::span<const float> plane, std::size_t width,
                                     std::size_t height, float threshold) {
  const std::size_t n = width * height;
  if (n == 0 || plane.size() < n) return {plane.begin(), plane.end()};
  std::vector<float> out(n);
  const float lo = 0.5f * threshold, span = (threshold + 0.0001f) - lo;
  core::parallel_for(height, [&](std::size_t y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto at = [&](std::size_t cx, std::size_t cy) { return plane[cy * width + cx]; };
      const float gx = at(std::min(x + 1, width - 1), y) - at(x == 0 ? 0 : x - 1, y);
      const float gy = at(x, std::min(y + 1, height - 1)) - at(x, y == 0 ? 0 : y - 1);
      const float t = std::min(std::max((std::hypot(gx, gy) - lo) / span, 0.0f), 1.0f);
      out[y * width + x] = t * t * (3.0f - 2.0f * t);
    }
  });
  return out;
}

}  // namespace av::algo
