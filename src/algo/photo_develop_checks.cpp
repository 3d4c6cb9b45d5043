#include "algo/photo_develop_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/schema/develop_settings.h"

namespace av::algo {

namespace {

constexpr std::size_t kMaxCurvePoints = 16;

bool all_zero(std::initializer_list<float> values) {
  for (float v : values)
    if (!(v == 0.0f)) return false;
  return true;
}

bool curve_is_identity(const engine::PointCurve& c) {
  if (c.size() < 2) return true;
  for (const auto& p : c)
    if (!(std::fabs(p[0] - p[1]) < 0.001f)) return false;
  return true;
}

struct Channel {
  const char* key;
  engine::PointCurve engine::CameraRaw::*curve;
};
constexpr std::array<Channel, 4> kChannels{{{"pointCurve", &engine::CameraRaw::point_curve},
                                            {"pointCurveRed", &engine::CameraRaw::point_curve_red},
                                            {"pointCurveGreen", &engine::CameraRaw::point_curve_green},
                                            {"pointCurveBlue", &engine::CameraRaw::point_curve_blue}}};

bool same_points(const engine::PointCurve& a, const engine::PointCurve& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i][0] == b[i][0]) || !(a[i][1] == b[i][1])) return false;
  return true;
}

std::optional<std::string> check_channels(const engine::CameraRaw& now,
                                          const engine::CameraRaw* old) {
  for (const Channel& ch : kChannels) {
    const auto& curve = now.*ch.curve;
    if (old && same_points(curve, old->*ch.curve)) continue;
    if (auto err = point_curve_validate(curve)) return std::string(ch.key) + ": " + *err;
  }
  return std::nullopt;
}

// IEEE totalOrder on floats (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN).
bool total_order_less(float a, float b) {
  const auto key = [](float v) {
    std::int32_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? i ^ std::numeric_limits<std::int32_t>::max() : i;
  };
  return key(a) < key(b);
}

}  // namespace

bool camera_raw_hsl_is_neutral(const engine::CameraRaw& s) {
  for (const auto* band : {&s.hsl_hue, &s.hsl_sat, &s.hsl_lum})
    for (float v : *band)
      if (!(v == 0.0f)) return false;
  return true;
}

bool camera_raw_curves_are_identity(const engine::CameraRaw& s) {
  if (!all_zero({s.curve_highlights, s.curve_lights, s.curve_darks, s.curve_shadows}))
    return false;
  for (const Channel& ch : kChannels)
    if (!curve_is_identity(s.*ch.curve)) return false;
  return true;
}

bool camera_raw_settings_is_default(const engine::CameraRaw& s) {
  return all_zero({s.temperature, s.tint, s.exposure, s.contrast, s.highlights, s.shadows,
                   s.whites, s.blacks, s.texture, s.clarity, s.dehaze, s.vibrance,
                   s.saturation}) &&
         camera_raw_curves_are_identity(s) && camera_raw_hsl_is_neutral(s) &&
         all_zero({s.grade_shadows.sat, s.grade_shadows.lum, s.grade_midtones.sat,
                   s.grade_midtones.lum, s.grade_highlights.sat, s.grade_highlights.lum,
                   s.grade_global.sat, s.grade_global.lum}) &&
         all_zero({s.sharpen_amount, s.noise_luminance, s.noise_color, s.grain_amount,
                   s.vignette_amount});
}

std::optional<std::string> point_curve_validate(std::span<const std::array<float, 2>> points) {
  if (points.empty()) return std::nullopt;
  if (points.size() == 1) return "a nonempty curve needs at least two points";
  if (points.size() > kMaxCurvePoints) return "at most " + std::to_string(kMaxCurvePoints) + " curve points";
  for (const auto& p : points)
    for (float v : p)
      if (!std::isfinite(v) || v < 0.0f || v > 255.0f)
        return "curve coordinates must be finite and in 0..=255";
  for (std::size_t i = 1; i < points.size(); ++i)
    if (!(points[i][0] - points[i - 1][0] >= 1.0f))
      return "curve inputs must increase by at least one level";
  return std::nullopt;
}

std::vector<float> point_curve_lut(std::span<const std::array<float, 2>> input, std::size_t n) {
  std::vector<float> out(n);
  const auto identity = [&] {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    return out;
  };
  if (input.size() < 2) return identity();
  std::vector<std::array<float, 2>> pts;
  for (const auto& p : input) pts.push_back({p[0] / 255.0f, p[1] / 255.0f});
  std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) {
    return total_order_less(a[0], b[0]);
  });
  std::vector<std::array<float, 2>> kept;
  for (const auto& p : pts)
    if (kept.empty() || !(std::fabs(p[0] - kept.back()[0]) <= 1e-6f)) kept.push_back(p);
  const std::size_t k = kept.size();
  if (k < 2) return identity();
  std::vector<float> d(k - 1), m(k);
  for (std::size_t i = 0; i + 1 < k; ++i)
    d[i] = (kept[i + 1][1] - kept[i][1]) / std::max(kept[i + 1][0] - kept[i][0], 1e-6f);
  m[0] = d[0];
  m[k - 1] = d[k - 2];
  for (std::size_t i = 1; i + 1 < k; ++i) m[i] = d[i - 1] * d[i] <= 0.0f ? 0.0f : (d[i - 1] + d[i]) / 2.0f;
  for (std::size_t i = 0; i + 1 < k; ++i) {
    if (d[i] == 0.0f) {
      m[i] = m[i + 1] = 0.0f;
      continue;
    }
    const float a = m[i] / d[i], b = m[i + 1] / d[i];
    const float r = a * a + b * b;
    if (r > 9.0f) {
      const float tau = 3.0f / std::sqrt(r);
      m[i] = tau * a * d[i];
      m[i + 1] = tau * b * d[i];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const float x = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    if (x <= kept.front()[0]) {
      out[i] = kept.front()[1];
      continue;
    }
    if (x >= kept.back()[0]) {
      out[i] = kept.back()[1];
      continue;
    }
    std::size_t s = 0;
    while (s + 2 < k && kept[s + 1][0] < x) ++s;
    const float h = kept[s + 1][0] - kept[s][0], t = (x - kept[s][0]) / h;
    const float t2 = t * t, t3 = t2 * t;
    const float v = (2 * t3 - 3 * t2 + 1) * kept[s][1] + (t3 - 2 * t2 + t) * h * m[s] +
                    (-2 * t3 + 3 * t2) * kept[s + 1][1] + (t3 - t2) * h * m[s + 1];
    out[i] = std::min(std::max(v, 0.0f), 1.0f);
  }
  return out;
}

std::optional<std::string> validate_point_curves(const engine::CameraRaw& s) {
  return check_channels(s, nullptr);
}

std::optional<std::string> validate_changed_point_curves(const engine::CameraRaw& now,
                                                         const engine::CameraRaw& old) {
  return check_channels(now, &old);
}

}  // namespace av::algo
