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
  for (const auto& c : cases) EXPECT_EQ(point_curve_validate(c.points), c.want);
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

namespace av::algo {
namespace {

TEST(PointCurveLut, IdentityMonotoneAndFlat) {
  using Points = std::vector<std::array<float, 2>>;
  const auto id = point_curve_lut(Points{{0, 0}, {255, 255}}, 256);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR(id[i], float(i) / 255.0f, 1e-6f);
  const auto rise = point_curve_lut(Points{{0, 0}, {128, 200}, {255, 255}}, 1024);
  for (std::size_t i = 1; i < rise.size(); ++i) EXPECT_GE(rise[i], rise[i - 1]);
  EXPECT_LE(rise.back(), 1.0f);
  EXPECT_NEAR(rise[static_cast<std::size_t>(128.0 / 255.0 * 1023.0 + 0.5)], 200.0f / 255.0f, 2e-3f);
  // One point, or two with the same input: the identity table.
  EXPECT_EQ(point_curve_lut(Points{{40, 90}}, 5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(point_curve_lut(Points{{40, 90}, {40, 10}}, 5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  // Unsorted input; a flat run stays flat; the ends hold beyond the points.
  const auto flat = point_curve_lut(Points{{200, 100}, {50, 100}, {255, 255}}, 256);
  for (std::size_t i = 0; i <= 200; ++i) EXPECT_NEAR(flat[i], 100.0f / 255.0f, 1e-6f) << i;
  EXPECT_NEAR(flat[255], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace av::algo
