#include "compose/adjust.h"

#include <gtest/gtest.h>

#include <memory>

#include "adjust_test_util.h"

namespace av::compose {
namespace {

using testing::adj;
using testing::expect_rgb;
using testing::run;
using testing::run1;
using A = doc::Adjustment;

// One setting of every kind that changes a typical colour.
std::vector<doc::Adjustment> every_kind() {
  std::vector<doc::Adjustment> all;
  all.push_back(adj(A::BrightnessContrast{40.0f, 30.0f, false}));
  A::Levels lv;
  lv.master.gamma = 2.0f;
  all.push_back(adj(lv));
  A::Curves cv;
  cv.master = {{0.0f, 0.2f}, {1.0f, 0.9f}};
  all.push_back(adj(cv));
  all.push_back(adj(A::Exposure{1.0f, 0.0f, 1.0f}));
  all.push_back(adj(A::Vibrance{80.0f, 30.0f}));
  A::HueSaturation hs;
  hs.hue = 90.0f;
  all.push_back(adj(hs));
  A::ColorBalance cb;
  cb.midtones = {60.0f, 0.0f, -60.0f};
  all.push_back(adj(cb));
  all.push_back(adj(A::BlackWhite{{40, 60, 40, 60, 20, 80}, std::nullopt}));
  all.push_back(adj(A::PhotoFilter{{1.0f, 0.5f, 0.0f}, 0.8f, false}));
  A::ChannelMixer cm;
  cm.matrix = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}};
  all.push_back(adj(cm));
  A::ColorLookup cl;
  cl.size = 2;
  cl.lut = doc::Shared<std::vector<float>>(std::vector<float>(24, 0.5f));
  all.push_back(adj(cl));
  all.push_back(adj(A::Invert{}));
  all.push_back(adj(A::Posterize{2}));
  all.push_back(adj(A::Threshold{0.5f}));
  all.push_back(adj(A::GradientMap{{{0.0f, {1, 0, 0}}, {1.0f, {0, 0, 1}}}, false, true}));
  A::SelectiveColor sc;
  sc.adjustments[0] = {50, 0, 0, 0};
  sc.adjustments[7] = {0, 30, 0, 10};
  all.push_back(adj(sc));
  return all;
}

TEST(ApplyAdjustment, TransparentPixelsKeepTheirColourAndNoAlphaChanges) {
  const auto kinds = every_kind();
  ASSERT_EQ(kinds.size(), 16u);
  for (const doc::Adjustment& a : kinds) {
    SCOPED_TRACE(static_cast<int>(a.kind()));
    const Rgba hidden{0.9f, 0.3f, 0.2f, 0.0f};
    const Rgba seen{0.9f, 0.3f, 0.2f, 0.6f};
    const auto out = run(a, {hidden, seen, {0.1f, 0.2f, 0.3f, -1.0f}}, kDepthU8);
    EXPECT_EQ(out[0], hidden);
    EXPECT_EQ(out[2], (Rgba{0.1f, 0.2f, 0.3f, -1.0f}));
    EXPECT_EQ(out[1][3], 0.6f);
    EXPECT_NE((Rgb{out[1][0], out[1][1], out[1][2]}), (Rgb{seen[0], seen[1], seen[2]}));
  }
}

TEST(ApplyAdjustment, UnsupportedChangesNothing) {
  const Rgba px{1.3f, -0.2f, 0.5f, 1.0f};
  EXPECT_EQ(run1(adj(A::Unsupported{"blwh", {1, 2, 3}}), px, kDepthU8), px);
}

TEST(ApplyAdjustment, RegionAndSpanFormsAgree) {
  const doc::Adjustment a =
      adj(A::GradientMap{{{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}}, false, true});
  std::vector<Rgba> px(12, Rgba{0.4f, 0.4f, 0.4f, 1.0f});
  RgbaRegion region{px, {-3, 5, 1, 8}};
  apply_adjustment(a, region, false, 1.0f, kDepthU8);
  apply_adjustment(a, std::span<Rgba>(px), color::Rect{-3, 5, 1, 8}, false, 1.0f, kDepthU8);
  EXPECT_EQ(region.pixels, px);
}

TEST(Invert, DoesNotClamp) {
  expect_rgb(run1(adj(A::Invert{}), {1.2f, -0.1f, 0.5f, 1.0f}), {-0.2f, 1.1f, 0.5f}, 1e-6f);
}

TEST(Threshold, RoundsLevelAndLuma) {
  struct Case {
    float level, grey, want;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 1.0f},    // L = round(127.5) = 128 = T
      {0.5f, 0.498f, 0.0f},  // L = 127
      {0.0f, 0.0f, 1.0f},    // T = 0: everything is white
      {1.0f, 0.997f, 0.0f},  // T = 255, L = 254
      {1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grey);
    const Rgba out = run1(adj(A::Threshold{c.level}), {c.grey, c.grey, c.grey, 1.0f});
    EXPECT_EQ(out, (Rgba{c.want, c.want, c.want, 1.0f}));
  }
  // Luma weights: pure green (0.587) is above the middle, pure red is not.
  EXPECT_EQ(run1(adj(A::Threshold{0.5f}), {0, 1, 0, 1})[0], 1.0f);
  EXPECT_EQ(run1(adj(A::Threshold{0.5f}), {1, 0, 0, 1})[0], 0.0f);
}

TEST(Posterize, LevelsAndSteps) {
  struct Case {
    std::uint32_t levels;
    float q;  // input in 1/255 steps
    float want;
  };
  const Case cases[] = {
      {0, 127, 0.0f},
      {0, 128, 1.0f},
      {1, 127, 0.0f},
      {1, 128, 1.0f},
      {2, 127, 0.0f},
      {2, 255, 1.0f},
      {4, 63, 0.0f},
      {4, 64, 85.0f / 255.0f},
      {4, 191, 170.0f / 255.0f},
      {4, 255, 1.0f},
      // 255 levels is not the identity: q x 255 / 256 is floored first.
      {255, 100, 99.0f / 255.0f},
      {1000, 100, 99.0f / 255.0f},
      {255, 255, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    SCOPED_TRACE(c.q);
    const float v = c.q / 255.0f;
    EXPECT_EQ(run1(adj(A::Posterize{c.levels}), {v, v, v, 1.0f})[0], c.want);
  }
  // Out-of-range values are clamped first.
  EXPECT_EQ(run1(adj(A::Posterize{4}), {1.5f, -0.5f, 0.0f, 1.0f}), (Rgba{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(BrightnessContrast, Legacy) {
  struct Case {
    float brightness, contrast, in, want;
  };
  const Case cases[] = {
      {0, 100, 0.501f, 0.6f},  // contrast 100 is 99: k = 100
      {0, 100, 0.51f, 1.0f},   // clamped
      {51, -100, 0.9f, 0.7f},  // k = 0: 0.5 + 51/255
      {0, -50, 0.9f, 0.7f},    // k = 0.5
      {0, 50, 0.6f, 0.7f},     // k = 2
      {25.5f, 0, 0.2f, 0.3f},  // brightness / 255 added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contrast);
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(
        run1(adj(A::BrightnessContrast{c.brightness, c.contrast, true}), {c.in, c.in, c.in, 1})[0],
        c.want, 2e-6f);
  }
}

TEST(BrightnessContrast, Modern) {
  struct Case {
    float brightness, contrast, in, want;
  };
  const Case cases[] = {
      {0, 0, 1.3f, 1.0f},  // only clamps
      {0, 0, -0.2f, 0.0f},       {0, 0, 0.4f, 0.4f},
      {50, 0, 0.5f, 0.661494f},   // w = 1.375, P = 3.85
      {-50, 0, 0.5f, 0.364339f},  // w = 1/1.375, P = 8.6
      {50, 0, 1.0f, 1.0f},        // the roll-off ends at (1, 1)
      {0, 64, 0.25f, 0.1875f},    // Hermite with tangents 0.25 and 0.75
      {0, 64, 0.75f, 0.8125f},    // symmetric about the middle
      {0, 64, 0.5f, 0.5f},       {0, 64, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(
        run1(adj(A::BrightnessContrast{c.brightness, c.contrast, false}), {c.in, c.in, c.in, 1})[0],
        c.want, 2e-6f);
  }
}

TEST(Exposure, StopsOffsetGammaAndTransfer) {
  struct Case {
    A::Exposure e;
    bool transfer;
    float gamma, in, want;
  };
  const Case cases[] = {
      {{0, 0, 1}, false, 1.732f, 0.3f, 0.3f},       // neutral
      {{0, 0, 1}, false, 1.732f, 1.5f, 1.0f},       // but clamped
      {{1, 0, 1}, false, 1.732f, 0.5f, 0.685175f},  // 2.2 power: 0.5 x 2^(1/2.2)
      {{1, 0, 1}, true, 1.0f, 0.25f, 0.5f},         // plain power 1: doubles
      {{0, 0.1f, 1}, true, 1.0f, 0.25f, 0.35f},
      {{0, 0, 2}, true, 1.0f, 0.25f, 0.5f},       // exponent 1 / gamma
      {{0, 0, 0}, true, 1.0f, 0.5f, 0.0f},        // gamma 0 is 0.01: 0.5^100
      {{-1, 0, 1}, true, 2.0f, 0.5f, 0.353553f},  // sqrt(0.25 / 2)
      {{0, -0.5f, 1}, true, 1.0f, 0.25f, 0.0f},   // negative result clamps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(run1(adj(c.e), {c.in, c.in, c.in, 1}, kDepthU8, c.transfer, c.gamma)[0], c.want,
                2e-6f);
  }
}

}  // namespace
}  // namespace av::compose
