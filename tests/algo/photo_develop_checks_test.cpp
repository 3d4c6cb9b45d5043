// Neutral develop settings and point-curve checks.

#include "algo/photo_develop_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/schema/develop_settings.h"

namespace av::algo {
namespace {

TEST(DevelopChecks, NeutralIgnoresShapingMembersButNotAmounts) {
  engine::CameraRaw s;
  EXPECT_TRUE(camera_raw_settings_is_default(s));
  s.vignette_midpoint = 10;
  s.sharpen_radius = 3;
  s.grade_shadows.hue = 200;
  s.grain_size = 80;
  s.exposure = -0.0f;
  EXPECT_TRUE(camera_raw_settings_is_default(s));
  struct Case {
    const char* what;
    void (*set)(engine::CameraRaw&);
  };
  const Case cases[] = {
      {"nan slider", [](engine::CameraRaw& c) { c.clarity = std::nanf(""); }},
      {"hsl", [](engine::CameraRaw& c) { c.hsl_lum[7] = 1; }},
      {"wheel lum", [](engine::CameraRaw& c) { c.grade_global.lum = 1; }},
      {"grain", [](engine::CameraRaw& c) { c.grain_amount = 1; }},
      {"parametric", [](engine::CameraRaw& c) { c.curve_darks = 1; }},
      {"noise colour", [](engine::CameraRaw& c) { c.noise_color = 5; }},
  };
  for (const Case& c : cases) {
    engine::CameraRaw t;
    c.set(t);
    EXPECT_FALSE(camera_raw_settings_is_default(t)) << c.what;
  }
}

TEST(DevelopChecks, CurveIdentityTolerance) {
  engine::CameraRaw s;
  s.point_curve = {{0, 0}, {128, 128.0009f}, {255, 255}};
  EXPECT_TRUE(camera_raw_curves_are_identity(s));
  s.point_curve[1][1] = 128.0011f;
  EXPECT_FALSE(camera_raw_curves_are_identity(s));
  EXPECT_FALSE(camera_raw_settings_is_default(s));
  s.point_curve = {{10, 200}};  // one point: identity for this test
  EXPECT_TRUE(camera_raw_curves_are_identity(s));
  EXPECT_EQ(validate_point_curves(s), "pointCurve: a nonempty curve needs at least two points");
}

TEST(DevelopChecks, SingleCurveRulesInOrder) {
  using Points = std::vector<std::array<float, 2>>;
  Points many;
  for (int i = 0; i < 17; ++i) many.push_back({float(i * 10), 300.0f});
  const struct {
    Points points;
    std::optional<std::string> want;
  } cases[] = {
      {{}, std::nullopt},
      {{{0, 0}, {255, 255}}, std::nullopt},
      {{{0, 0}, {1, 255}, {2, -0.0f}}, std::nullopt},
      {many, "at most 16 curve points"},
      {{{0, 0}, {255, 256}}, "curve coordinates must be finite and in 0..=255"},
      {{{0, std::nanf("")}, {255, 0}}, "curve coordinates must be finite and in 0..=255"},
      {{{0, 0}, {0.5f, 10}}, "curve inputs must increase by at least one level"},
      {{{5, 0}, {4, 10}}, "curve inputs must increase by at least one level"},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_point_curve(c.points), c.want);
}

TEST(DevelopChecks, FirstBadChannelAndChangedOnly) {
  engine::CameraRaw s;
  s.point_curve_red = {{0, 0}, {0, 1}};
  s.point_curve_blue = {{0, 0}};
  EXPECT_EQ(validate_point_curves(s), "pointCurveRed: curve inputs must increase by at least one level");
  engine::CameraRaw moved = s;
  EXPECT_EQ(validate_changed_point_curves(moved, s), std::nullopt);
  moved.point_curve_blue = {{1, 0}};
  EXPECT_EQ(validate_changed_point_curves(moved, s),
            "pointCurveBlue: a nonempty curve needs at least two points");
  engine::CameraRaw with_nan = s;
  with_nan.point_curve_red = {{0, std::nanf("")}, {10, 0}};
  EXPECT_EQ(validate_changed_point_curves(with_nan, with_nan),
            "pointCurveRed: curve coordinates must be finite and in 0..=255");
}

}  // namespace
}  // namespace av::algo
