// The whole develop: gates, stage order effects, the final clamp and
// determinism.

#include "algo/photo_develop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "engine/schema/develop_settings.h"

namespace av::algo {
namespace {

std::vector<float> scene(std::size_t w, std::size_t h) {
  std::vector<float> px;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      px.insert(px.end(), {float(x) / float(w), float((x * 7 + y * 3) % 17) / 17.0f,
                           float(y) / float(h), 0.5f + 0.5f * float(x % 2)});
  return px;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(CameraRawDevelop, NeutralLeavesEveryBitIncludingOutOfRangeAndNan) {
  std::vector<float> px{1.5f, -0.2f, std::nanf(""), 0.3f, 0.2f, 0.4f, 0.6f, 1.0f};
  const auto before = px;
  engine::CameraRaw s;
  s.vignette_midpoint = 80;  // shaping only
  camera_raw_develop(px, 2, 1, s, false);
  EXPECT_TRUE(same_bits(px, before));
  engine::CameraRaw bright;
  bright.exposure = 1;
  camera_raw_develop({}, 0, 0, bright, false);  // no pixels: nothing to do
}

TEST(CameraRawDevelop, InactiveStageStillClampsUnlessUnclamped) {
  engine::CameraRaw s;
  s.grain_amount = -10;  // not neutral, yet its gate is off: nothing but the clamp
  std::vector<float> px{1.5f, -0.2f, 0.5f, 0.7f};
  camera_raw_develop(px, 1, 1, s, false);
  EXPECT_EQ(px, (std::vector<float>{1.0f, 0.0f, 0.5f, 0.7f}));
  px = {1.5f, -0.2f, 0.5f, 0.7f};
  camera_raw_develop(px, 1, 1, s, true);
  EXPECT_EQ(px, (std::vector<float>{1.5f, -0.2f, 0.5f, 0.7f}));
}

TEST(CameraRawDevelop, EveryStageTogetherKeepsAlphaAndIsThreadIndependent) {
  engine::CameraRaw s;
  s.temperature = 20;
  s.exposure = 0.3f;
  s.dehaze = 40;
  s.contrast = 30;
  s.highlights = -40;
  s.shadows = 50;
  s.clarity = 20;
  s.texture = 30;
  s.vibrance = 25;
  s.curve_lights = 40;
  s.point_curve = {{0, 0}, {128, 150}, {255, 255}};
  s.hsl_hue[0] = 20;
  s.grade_shadows = {200, 30, 10};
  s.sharpen_amount = 60;
  s.sharpen_masking = 20;
  s.noise_luminance = 30;
  s.noise_color = 40;
  s.vignette_amount = -30;
  s.grain_amount = 20;
  s.seed = 5;
  const std::size_t w = 48, h = 36;
  auto many = scene(w, h);
  const auto before = many;
  camera_raw_develop(many, w, h, s, false);
  auto one = before;
  {
    core::PoolLimit limit(1);
    camera_raw_develop(one, w, h, s, false);
  }
  EXPECT_TRUE(same_bits(many, one));
  bool changed = false;
  for (std::size_t i = 0; i < many.size(); ++i) {
    if (i % 4 == 3) {
      ASSERT_EQ(many[i], before[i]);
    } else {
      ASSERT_GE(many[i], 0.0f);
      ASSERT_LE(many[i], 1.0f);
      changed |= many[i] != before[i];
    }
  }
  EXPECT_TRUE(changed);
}

TEST(CameraRawDevelop, DehazeOfAUniformImageMatchesItsClosedForm) {
  engine::CameraRaw s;
  s.dehaze = 100;
  const float c[3] = {0.5f, 0.6f, 0.7f};
  std::vector<float> px;
  for (int i = 0; i < 20 * 10; ++i) px.insert(px.end(), {c[0], c[1], c[2], 1.0f});
  camera_raw_develop(px, 20, 10, s, true);
  const float t = std::max(1.0f - 0.95f * 1.0f, 0.1f);  // the colour is its own airlight
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], (c[k] - c[k]) / t + c[k], 1e-4f);
  // A dark uniform image: airlight floored at 0.2.
  std::vector<float> dark;
  for (int i = 0; i < 8 * 8; ++i) dark.insert(dark.end(), {0.1f, 0.1f, 0.1f, 1.0f});
  camera_raw_develop(dark, 8, 8, s, true);
  const float td = 1.0f - 0.95f * 0.5f;
  EXPECT_NEAR(dark[0], (0.1f - 0.2f) / td + 0.2f, 1e-4f);
}

TEST(CameraRawDevelop, ParametricTableAllUpIsMonotoneWithFixedEnds) {
  engine::CameraRaw s;
  s.curve_highlights = s.curve_lights = s.curve_darks = s.curve_shadows = 100;
  const auto t = camera_raw_parametric_table(s);
  ASSERT_EQ(t.size(), 1024u);
  EXPECT_EQ(t.front(), 0.0f);
  EXPECT_EQ(t.back(), 1.0f);
  for (std::size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]);
  EXPECT_GT(t[512], 0.5f);
}

TEST(CameraRawDevelop, SharpeningLeavesFlatAreasFlat) {
  engine::CameraRaw s;
  s.sharpen_amount = 150;
  std::vector<float> flat;
  for (int i = 0; i < 16 * 16; ++i) flat.insert(flat.end(), {0.4f, 0.4f, 0.4f, 1.0f});
  camera_raw_develop(flat, 16, 16, s, false);
  for (std::size_t i = 0; i < flat.size(); ++i)
    if (i % 4 != 3) {
      ASSERT_NEAR(flat[i], 0.4f, 1e-5f);
    }
}

}  // namespace
}  // namespace av::algo
