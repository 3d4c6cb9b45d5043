#include "cms/tone_curve.h"

#include <cmath>

#include "core/saturate.h"

namespace av::cms {

bool operator==(const ToneCurve& a, const ToneCurve& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ToneCurve::Kind::Identity:
      return true;
    case ToneCurve::Kind::Gamma:
      return a.gamma == b.gamma;
    case ToneCurve::Kind::Parametric:
      return a.function_type == b.function_type && a.params == b.params;
    case ToneCurve::Kind::Table:
      return a.samples == b.samples;
  }
  return false;
}

namespace {

// (a*X + b)^g when the base is positive, else 0.
double power_part(double a, double b, double g, double x) {
  const double base = a * x + b;
  return base > 0.0 ? std::pow(base, g) : 0.0;
}

double type3_eval(const std::array<double, 7>& p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4];
  if (x < 0.0 && b == 0.0 && d == 0.0) return -type3_eval(p, -x);
  if (x >= d) return power_part(a, b, g, x);
  return c * x;
}

double signed_power(double v, double e) {
  return v < 0.0 ? -std::pow(-v, e) : std::pow(v, e);
}

}  // namespace

double parametric_eval(std::uint16_t function_type, const std::array<double, 7>& p, double x) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (function_type) {
    case 0:
      return signed_power(x, g);
    case 1:
      if (a == 0.0) return 0.0;
      return x >= -b / a ? power_part(a, b, g, x) : 0.0;
    case 2:
      if (a == 0.0) return c;
      return x >= -b / a ? power_part(a, b, g, x) + c : c;
    case 3:
      return type3_eval(p, x);
    default:
      return x >= d ? power_part(a, b, g, x) + e : c * x + f;
  }
}

float curve_table_eval(std::span<const float> s, float x) {
  const std::size_t n = s.size();
  if (n == 0) return x;
  if (n == 1) return s[0];
  float c = x < 0.0f ? 0.0f : x;  // NaN passes both compares
  c = c > 1.0f ? 1.0f : c;
  const float p = c * static_cast<float>(n - 1);
  std::size_t i = core::saturating_cast<std::size_t>(p);
  if (i > n - 2) i = n - 2;
  const float t = p - static_cast<float>(i);
  return s[i] + (s[i + 1] - s[i]) * t;
}

double curve_eval(const ToneCurve& curve, double x) {
  switch (curve.kind) {
    case ToneCurve::Kind::Identity:
      return x;
    case ToneCurve::Kind::Gamma:
      return signed_power(x, curve.gamma);
    case ToneCurve::Kind::Parametric:
      return parametric_eval(curve.function_type, curve.params, x);
    case ToneCurve::Kind::Table:
      return curve_table_eval(curve.samples, static_cast<float>(x));
  }
  return x;
}

std::optional<double> parametric_inverse(std::uint16_t function_type,
                                         const std::array<double, 7>& p, double y) {
  const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  if (std::fabs(g) < 1e-12) return std::nullopt;
  if (function_type == 0) return signed_power(y, 1.0 / g);
  if (a == 0.0) return std::nullopt;
  const auto r = [&](double v) { return v > 0.0 ? (std::pow(v, 1.0 / g) - b) / a : -b / a; };
  switch (function_type) {
    case 1:
      return r(y);
    case 2:
      return y > c ? r(y - c) : -b / a;
    case 3: {
      if (y < 0.0 && b == 0.0 && d == 0.0) {
        const auto inner = parametric_inverse(function_type, p, -y);
        if (!inner) return std::nullopt;
        return -*inner;
      }
      const double yd = power_part(a, b, g, d);
      if (y >= yd) return r(y);
      return c == 0.0 ? 0.0 : y / c;
    }
    default: {
      const double yd = power_part(a, b, g, d) + e;
      if (y >= yd) return r(y - e);
      return c == 0.0 ? 0.0 : (y - f) / c;
    }
  }
}

float curve_table_inverse(std::span<const float> s, float y) {
  const std::size_t n = s.size();
  if (n < 2) return y;
  constexpr float kEps = 1e-7f;
  const float first = s[0];
  const float last = s[n - 1];
  const bool rising = last >= first;
  const float span = static_cast<float>(n - 1);

  const auto start_rule = [&]() -> float {
    for (std::size_t i = 0; i < n; ++i)
      if (std::fabs(s[i] - first) > kEps) return static_cast<float>(i - 1) / span;
    return 1.0f;
  };
  const auto end_rule = [&]() -> float {
    for (std::size_t j = n; j-- > 0;)
      if (std::fabs(s[j] - last) > kEps) return static_cast<float>(j + 1) / span;
    return 0.0f;
  };

  if (rising) {
    if (y <= first) return start_rule();
    if (y >= last) return end_rule();
  } else {
    if (y <= last) return end_rule();
    if (y >= first) return start_rule();
  }

  std::size_t lo = 0, hi = 1;
  if (n > 2) {
    hi = n - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      const bool move_lo = rising ? (s[mid] < y) : (s[mid] >= y);
      if (move_lo)
        lo = mid;
      else
        hi = mid;
    }
  }
  const float sl = s[lo];
  const float sh = s[hi];
  if (std::fabs(sh - sl) > 1e-12f) return (static_cast<float>(lo) + (y - sl) / (sh - sl)) / span;
  return (static_cast<float>(lo) + 0.5f) / span;
}

double curve_eval_inverse(const ToneCurve& curve, double y) {
  switch (curve.kind) {
    case ToneCurve::Kind::Identity:
      return y;
    case ToneCurve::Kind::Gamma:
      if (std::fabs(curve.gamma) < 1e-12) return y;
      return signed_power(y, 1.0 / curve.gamma);
    case ToneCurve::Kind::Table:
      return curve_table_inverse(curve.samples, static_cast<float>(y));
    case ToneCurve::Kind::Parametric: {
      if (auto v = parametric_inverse(curve.function_type, curve.params, y)) return *v;
      // No closed form: bisection over 0..1, following the curve's direction.
      const double y0 = parametric_eval(curve.function_type, curve.params, 0.0);
      const double y1 = parametric_eval(curve.function_type, curve.params, 1.0);
      const bool falling = !(y0 <= y1);
      double lo = 0.0, hi = 1.0;
      for (int step = 0; step < 60; ++step) {
        const double mid = (lo + hi) * 0.5;
        const double r = parametric_eval(curve.function_type, curve.params, mid);
        if ((r < y) != falling)
          lo = mid;
        else
          hi = mid;
      }
      return (lo + hi) * 0.5;
    }
  }
  return y;
}

namespace {

// The curve at x by the per-variant tabulation rules (the table rule on x
// narrowed to single precision).
float tabulated_value(const ToneCurve& curve, double x) {
  switch (curve.kind) {
    case ToneCurve::Kind::Identity:
      return static_cast<float>(x);
    case ToneCurve::Kind::Gamma:
      return static_cast<float>(std::pow(x, curve.gamma));
    case ToneCurve::Kind::Parametric:
      return static_cast<float>(parametric_eval(curve.function_type, curve.params, x));
    case ToneCurve::Kind::Table:
      return curve_table_eval(curve.samples, static_cast<float>(x));
  }
  return static_cast<float>(x);
}

}  // namespace

Shaper shaper_tables_build(std::span<const ToneCurve> curves,
                           const std::optional<ShaperMatrixSource>& matrix) {
  Shaper out;
  out.input_u8_tables.resize(curves.size());
  out.input_curve_tables.resize(curves.size());
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const ToneCurve& curve = curves[c];
    auto& small = out.input_u8_tables[c];
    for (std::size_t j = 0; j < kShaperU8TableSize; ++j)
      small[j] = tabulated_value(curve, static_cast<double>(j) / 255.0);
    auto& large = out.input_curve_tables[c];
    for (std::size_t j = 0; j + 1 < kShaperCurveTableSize; ++j)
      large[j] = tabulated_value(curve, static_cast<double>(j) / 4096.0);
    large[kShaperCurveTableSize - 1] = static_cast<float>(curve_eval(curve, 1.0));
  }
  if (matrix) {
    ShaperMatrix m;
    m.rows = matrix->rows;
    m.cols = matrix->cols;
    m.coefficients.reserve(matrix->coefficients.size());
    for (double v : matrix->coefficients) m.coefficients.push_back(static_cast<float>(v));
    m.offsets.reserve(matrix->offsets.size());
    for (double v : matrix->offsets) m.offsets.push_back(static_cast<float>(v));
    out.matrix = std::move(m);
  }
  return out;
}

}  // namespace av::cms
