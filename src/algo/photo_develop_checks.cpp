#include "algo/photo_develop_checks.h"

#include <cmath>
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
    if (auto err = validate_point_curve(curve)) return std::string(ch.key) + ": " + *err;
  }
  return std::nullopt;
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

std::optional<std::string> validate_point_curve(std::span<const std::array<float, 2>> points) {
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

std::optional<std::string> validate_point_curves(const engine::CameraRaw& s) {
  return check_channels(s, nullptr);
}

std::optional<std::string> validate_changed_point_curves(const engine::CameraRaw& now,
                                                         const engine::CameraRaw& old) {
  return check_channels(now, &old);
}

}  // namespace av::algo
