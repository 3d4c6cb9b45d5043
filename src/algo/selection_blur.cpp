#include "algo/selection_blur.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace av::algo {

namespace {

constexpr std::size_t kStripWidth = 64;
constexpr int kTerms = 6;  // the constant and five cosines

// Solves a x = r (6 x 6) by Gaussian elimination with partial pivoting;
// false when a pivot is below 1e-12 or a coefficient is not finite.
bool solve6(double a[kTerms][kTerms], double r[kTerms], double x[kTerms]) {
  for (int j = 0; j < kTerms; ++j) {
    int pivot = j;
    for (int i = j + 1; i < kTerms; ++i) {
      if (std::fabs(a[i][j]) >= std::fabs(a[pivot][j])) pivot = i;
    }
    if (!(std::fabs(a[pivot][j]) >= 1e-12)) return false;
    if (pivot != j) {
      std::swap(a[pivot], a[j]);
      std::swap(r[pivot], r[j]);
    }
    for (int i = j + 1; i < kTerms; ++i) {
      const double f = a[i][j] / a[j][j];
      for (int k = j; k < kTerms; ++k) a[i][k] -= f * a[j][k];
      r[i] -= f * r[j];
    }
  }
  for (int j = kTerms - 1; j >= 0; --j) {
    double s = r[j];
    for (int k = j + 1; k < kTerms; ++k) s -= a[j][k] * x[k];
    x[j] = s / a[j][j];
    if (!std::isfinite(x[j])) return false;
  }
  return true;
}

double frequency(int m, std::size_t n) {
  return static_cast<double>(m) * std::numbers::pi / (static_cast<double>(n) + 1.0);
}

// The cosine fit of the sampled Gaussian g(0..n), or null when it fails or
// is not close enough.
std::shared_ptr<const CosineKernel> fit_cosine(const std::vector<double>& g, std::size_t n) {
  double a[kTerms][kTerms] = {};
  double r[kTerms] = {};
  double basis[kTerms];
  for (std::size_t k = 0; k <= n; ++k) {
    const double weight = k == 0 ? 1.0 : 2.0;
    basis[0] = 1.0;
    for (int m = 1; m < kTerms; ++m) basis[m] = std::cos(frequency(m, n) * static_cast<double>(k));
    for (int p = 0; p < kTerms; ++p) {
      for (int q = 0; q < kTerms; ++q) a[p][q] += weight * basis[p] * basis[q];
      r[p] += weight * g[k] * basis[p];
    }
  }
  double c[kTerms];
  if (!solve6(a, r, c)) return nullptr;
  double err_sum = 0.0, err0 = 0.0;
  for (std::size_t k = 0; k <= n; ++k) {
    double h = c[0];
    for (int m = 1; m < kTerms; ++m) h += c[m] * std::cos(frequency(m, n) * static_cast<double>(k));
    const double e = std::fabs(h - g[k]);
    if (k == 0) {
      err0 = e;
    } else {
      err_sum += e;
    }
  }
  const double err = 0.5 * (err0 + 2.0 * err_sum);
  if (!(std::isfinite(err) && err <= 0.3 / 255.0)) return nullptr;
  auto kernel = std::make_shared<CosineKernel>();
  kernel->n = n;
  const double nd = static_cast<double>(n);
  for (int m = 0; m < kTerms; ++m) kernel->c[m] = c[m];
  for (int m = 1; m < kTerms; ++m) {
    const double w = frequency(m, n);
    kernel->rot_re[m] = std::cos(w);
    kernel->rot_im[m] = -std::sin(w);
    kernel->leave_re[m] = std::cos(w * nd);
    kernel->leave_im[m] = -std::sin(w * nd);
    kernel->enter_re[m] = std::cos(w * nd);
    kernel->enter_im[m] = std::sin(w * nd);
    double s = 0.0;
    for (std::size_t k = 1; k <= n; ++k) s += std::cos(static_cast<double>(k) * w);
    kernel->window_sum[m] = 1.0 + 2.0 * s;
  }
  return kernel;
}

// The sliding state of the cosine form for one line.
struct CosineState {
  double s0 = 0.0;
  double re[kTerms] = {}, im[kTerms] = {};

  void set_flat(const CosineKernel& k, double v) {
    s0 = static_cast<double>(2 * k.n + 1) * v;
    for (int m = 1; m < kTerms; ++m) {
      re[m] = k.window_sum[m] * v;
      im[m] = 0.0;
    }
  }
  void add_at(const CosineKernel& k, double v, std::size_t p) {
    s0 += v;
    for (int m = 1; m < kTerms; ++m) {
      const double w = frequency(m, k.n) * static_cast<double>(p);
      re[m] += v * std::cos(w);
      im[m] += v * std::sin(w);
    }
  }
  void slide(const CosineKernel& k, double a, double b) {
    s0 += b - a;
    for (int m = 1; m < kTerms; ++m) {
      const double zr = re[m] - a * k.leave_re[m], zi = im[m] - a * k.leave_im[m];
      re[m] = k.rot_re[m] * zr - k.rot_im[m] * zi + b * k.enter_re[m];
      im[m] = k.rot_re[m] * zi + k.rot_im[m] * zr + b * k.enter_im[m];
    }
  }
  float value(const CosineKernel& k) const {
    double y = k.c[0] * s0;
    for (int m = 1; m < kTerms; ++m) y += k.c[m] * re[m];
    return static_cast<float>(y);
  }
};

}  // namespace

SelectionBlurKernel selection_blur_kernel(double sigma, std::uint64_t radius, std::size_t length) {
  const double two_s2 = 2.0 * sigma * sigma;
  auto gauss = [&](std::uint64_t k) {
    const double kd = static_cast<double>(k);
    return std::exp(-(kd * kd) / two_s2);
  };
  double v = 1.0;
  if (radius > 0) {
    double s = 0.0;
    for (std::uint64_t k = 1; k <= radius; ++k) s += gauss(k);
    v = 1.0 + 2.0 * s;
  }
  std::size_t n = 0;
  if (length > 1) n = static_cast<std::size_t>(std::min<std::uint64_t>(radius, length - 1));
  SelectionBlurKernel out;
  if (n == 0) {
    out.weights = {static_cast<float>(1.0 / v)};
    return out;
  }
  std::vector<double> g(n + 1);
  for (std::size_t k = 0; k <= n; ++k) g[k] = gauss(k) / v;
  if (n > 12) {
    out.cosine = fit_cosine(g, n);
    if (out.cosine) return out;
  }
  out.weights.resize(2 * n + 1);
  for (std::size_t k = 0; k <= n; ++k) {
    out.weights[n + k] = static_cast<float>(g[k]);
    out.weights[n - k] = static_cast<float>(g[k]);
  }
  return out;
}

void selection_blur_row(const SelectionBlurKernel& kernel, std::span<const float> x,
                        std::span<float> y) {
  const std::size_t L = std::min(x.size(), y.size());
  std::fill(y.begin(), y.end(), 0.0f);
  if (L == 0) return;
  if (!kernel.is_cosine()) {
    const std::size_t taps = kernel.weights.size(), n = taps / 2;
    for (std::size_t t = 0; t < taps; ++t) {
      const float w = kernel.weights[t];
      // input j + t - n within 0..L
      const std::size_t j0 = t < n ? n - t : 0;
      const std::size_t j1 = L + n > t ? std::min(L, L + n - t) : 0;  // j + t - n < L
      for (std::size_t j = j0; j < j1; ++j) y[j] += w * x[j + t - n];
    }
    return;
  }
  const CosineKernel& k = *kernel.cosine;
  const std::size_t n = k.n;
  std::vector<std::size_t> e(L);
  e[L - 1] = L;
  for (std::size_t p = L - 1; p-- > 0;) e[p] = x[p] == x[p + 1] ? e[p + 1] : p + 1;
  CosineState st;
  for (std::size_t j = 0; j < L; ++j) {
    const std::size_t s = j >= n ? j - n : 0, t = std::min(j + n + 1, L);
    if (e[s] >= t) {
      const float v = x[s];
      if (v == 0.0f || (j >= n && j + n < L)) {
        y[j] = v;
        st.set_flat(k, static_cast<double>(v));
        continue;
      }
    }
    if (j == 0) {
      st = CosineState{};
      for (std::size_t p = 0; p <= std::min(n, L - 1); ++p) {
        if (x[p] != 0.0f) st.add_at(k, static_cast<double>(x[p]), p);
      }
    } else {
      const double a = j - 1 >= n ? static_cast<double>(x[j - 1 - n]) : 0.0;
      const double b = j + n < L ? static_cast<double>(x[j + n]) : 0.0;
      st.slide(k, a, b);
    }
    y[j] = st.value(k);
  }
}

std::size_t selection_strip_count(std::size_t width) noexcept {
  return (width + kStripWidth - 1) / kStripWidth;
}

namespace {

struct StripView {
  std::size_t c0 = 0, sw = 0;
  // Row j of the strip's line (null when it lies outside the plane's rows).
  const float* row(const StripPlane& p, std::size_t j) const {
    if (j < p.first_row || j - p.first_row >= p.rows) return nullptr;
    return p.values.data() + (j - p.first_row) * p.stride + c0;
  }
};

StripView strip_view(const StripPlane& p, std::size_t strip) {
  StripView v;
  v.c0 = strip * kStripWidth;
  v.sw = v.c0 < p.width ? std::min(kStripWidth, p.width - v.c0) : 0;
  return v;
}

}  // namespace

std::vector<float> selection_blur_strip(const SelectionBlurKernel& kernel, const StripPlane& plane,
                                        std::size_t strip) {
  const StripView sv = strip_view(plane, strip);
  const std::size_t sw = sv.sw, L = plane.length;
  std::vector<float> out(sw * L, 0.0f);
  if (sw == 0 || L == 0) return out;
  if (!kernel.is_cosine()) {
    const std::size_t taps = kernel.weights.size(), n = taps / 2;
    for (std::size_t t = 0; t < taps; ++t) {
      const float w = kernel.weights[t];
      for (std::size_t j = 0; j < L; ++j) {
        if (j + t < n) continue;
        const float* in = sv.row(plane, j + t - n);
        if (!in) continue;
        float* o = out.data() + j * sw;
        for (std::size_t c = 0; c < sw; ++c) o[c] += w * in[c];
      }
    }
    return out;
  }
  const CosineKernel& k = *kernel.cosine;
  const std::size_t n = k.n;
  // Flat rows and their value; then the run table over rows.
  std::vector<char> flat(L);
  std::vector<float> flat_value(L, 0.0f);
  for (std::size_t j = 0; j < L; ++j) {
    const float* in = sv.row(plane, j);
    if (!in) {
      flat[j] = 1;
      continue;
    }
    bool same = true;
    for (std::size_t c = 1; c < sw && same; ++c) same = in[c] == in[0];
    flat[j] = same && in[0] == in[0];
    flat_value[j] = in[0];
  }
  std::vector<std::size_t> e(L);
  e[L - 1] = L;
  for (std::size_t p = L - 1; p-- > 0;) {
    e[p] = flat[p] && flat[p + 1] && flat_value[p] == flat_value[p + 1] ? e[p + 1] : p + 1;
  }
  std::vector<CosineState> st(sw);
  auto at = [&](std::size_t j, std::size_t c) -> double {
    const float* in = sv.row(plane, j);
    return in ? static_cast<double>(in[c]) : 0.0;
  };
  for (std::size_t j = 0; j < L; ++j) {
    float* o = out.data() + j * sw;
    const std::size_t s = j >= n ? j - n : 0, t = std::min(j + n + 1, L);
    if (flat[s] && e[s] >= t) {
      const float v = flat_value[s];
      if (v == 0.0f || (j >= n && j + n < L)) {
        std::fill(o, o + sw, v);
        for (CosineState& c : st) c.set_flat(k, static_cast<double>(v));
        continue;
      }
    }
    if (j == 0) {
      for (std::size_t c = 0; c < sw; ++c) {
        st[c] = CosineState{};
        for (std::size_t p = 0; p <= std::min(n, L - 1); ++p) {
          const double v = at(p, c);
          if (v != 0.0) st[c].add_at(k, v, p);
        }
      }
    } else {
      const float* leaving = j - 1 >= n ? sv.row(plane, j - 1 - n) : nullptr;
      const float* entering = j + n < L ? sv.row(plane, j + n) : nullptr;
      for (std::size_t c = 0; c < sw; ++c) {
        st[c].slide(k, leaving ? static_cast<double>(leaving[c]) : 0.0,
                    entering ? static_cast<double>(entering[c]) : 0.0);
      }
    }
    for (std::size_t c = 0; c < sw; ++c) o[c] = st[c].value(k);
  }
  return out;
}

std::vector<float> selection_box_strip(std::uint64_t g, const StripPlane& plane,
                                       std::size_t strip) {
  const StripView sv = strip_view(plane, strip);
  const std::size_t sw = sv.sw, L = plane.length;
  std::vector<float> out(sw * L, 0.0f);
  if (sw == 0 || L == 0) return out;
  std::vector<double> sum(sw, 0.0);
  auto add_row = [&](std::size_t j, double times) {
    const float* in = sv.row(plane, j);
    if (!in) return;
    for (std::size_t c = 0; c < sw; ++c) sum[c] += times * static_cast<double>(in[c]);
  };
  const std::uint64_t last = L - 1;
  add_row(0, static_cast<double>(g));
  for (std::size_t j = 0; j <= std::min<std::uint64_t>(g, last); ++j) add_row(j, 1.0);
  if (g > last) add_row(L - 1, static_cast<double>(g - last));
  const double norm = 1.0 / (2.0 * static_cast<double>(g) + 1.0);
  for (std::size_t j = 0; j < L; ++j) {
    float* o = out.data() + j * sw;
    for (std::size_t c = 0; c < sw; ++c) o[c] = static_cast<float>(sum[c] * norm);
    const std::size_t enter = static_cast<std::size_t>(std::min<std::uint64_t>(j + g + 1, last));
    const std::size_t leave = j >= g ? static_cast<std::size_t>(j - g) : 0;
    add_row(enter, 1.0);
    add_row(leave, -1.0);
  }
  return out;
}

}  // namespace av::algo
