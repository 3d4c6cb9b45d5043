#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "../support/fake_cmyk_transforms.h"
#include "color/cmyk_slot.h"
#include "color/color_space.h"

using namespace av::color;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expect_near3(const ColorTriple& got, const ColorTriple& want, float tol) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "channel " << i;
}

using av::test::FakePair;
using av::test::FakeTransform;

}  // namespace

TEST(ColorSpace, SrgbToLabReferenceColours) {
  expect_near3(srgb_to_lab({0, 0, 0}), {0, 0, 0}, 1e-5f);
  const ColorTriple white = srgb_to_lab({1, 1, 1});
  EXPECT_NEAR(white[0], 100.0f, 1e-4f);
  EXPECT_LT(std::fabs(white[1]), 0.001f);
  EXPECT_LT(std::fabs(white[2]), 0.001f);
  expect_near3(srgb_to_lab({1, 0, 0}), {54.29f, 80.81f, 69.89f}, 0.01f);
  expect_near3(srgb_to_lab({0, 0, 1}), {29.57f, 68.30f, -112.03f}, 0.01f);
  // Not clamped: brighter than white has L* above 100; a tiny negative value
  // takes the linear branch.
  EXPECT_GT(srgb_to_lab({1.5f, 1.5f, 1.5f})[0], 100.0f);
  EXPECT_LT(srgb_to_lab({-0.01f, -0.01f, -0.01f})[0], 0.0f);
}

TEST(ColorSpace, LabToSrgbReferenceColours) {
  expect_near3(lab_to_srgb({100, 0, 0}), {1, 1, 1}, 1e-6f);
  expect_near3(lab_to_srgb({50, 0, 0}), {0.4663f, 0.4663f, 0.4663f}, 1e-4f);
  EXPECT_EQ(lab_to_srgb({0, 0, 0}), (ColorTriple{0, 0, 0}));
  // Out of gamut: green and blue go below zero in linear light and are
  // clipped there, red stays inside.
  const ColorTriple out = lab_to_srgb({50, 127, 0});
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_GT(out[0], 0.0f);
  EXPECT_LE(out[0], 1.0f);
  EXPECT_GE(out[2], 0.0f);
  // Far too bright: clipped to white in linear light, so exactly the value
  // that linear 1 encodes to.
  EXPECT_EQ(lab_to_srgb({150, 0, 0}), lab_to_srgb({400, 0, 0}));
  expect_near3(lab_to_srgb({150, 0, 0}), {1, 1, 1}, 1e-6f);
}

TEST(ColorSpace, RoundTrip) {
  for (const ColorTriple& c : {ColorTriple{0.2f, 0.4f, 0.6f}, ColorTriple{0.9f, 0.1f, 0.5f},
                               ColorTriple{0.02f, 0.03f, 0.01f}}) {
    expect_near3(lab_to_srgb(srgb_to_lab(c)), c, 1e-5f);
  }
}

TEST(ColorSpace, DisplayRgbByMode) {
  CmykDefaultsUnavailable no_defaults;
  EXPECT_EQ(color_to_display_rgb({ColorMode::Rgb, 1.5f, -0.25f, 0.5f, 0.9f, 0.0f}),
            (ColorTriple{1.5f, -0.25f, 0.5f}));  // unclamped, alpha ignored
  EXPECT_EQ(color_to_display_rgb({ColorMode::Indexed, 0.1f, 0.2f, 0.3f, 0, 1}),
            (ColorTriple{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(color_to_display_rgb({ColorMode::Multichannel, 0.1f, 0.2f, 0.3f, 0, 1}),
            (ColorTriple{0.1f, 0.2f, 0.3f}));
  for (ColorMode m : {ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Duotone}) {
    EXPECT_EQ(color_to_display_rgb({m, 0.25f, 0.9f, 0.9f, 0.9f, 1}),
              (ColorTriple{0.25f, 0.25f, 0.25f}));
  }
  EXPECT_EQ(color_to_display_rgb({ColorMode::Lab, 0.5f, 0.5f, 0.5f, 0, 1}),
            lab_to_srgb({50.0f, -0.5f, -0.5f}));
  EXPECT_EQ(color_to_display_rgb({ColorMode::Cmyk, 0, 0, 0, 1, 1}), (ColorTriple{0, 0, 0}));
  EXPECT_EQ(color_to_display_rgb({ColorMode::Cmyk, 0, 0, 0, 0, 1}), (ColorTriple{1, 1, 1}));
  EXPECT_EQ(color_to_display_rgb({ColorMode::Cmyk, 0.5f, 0.25f, 1, 0.5f, 1}),
            (ColorTriple{0.25f, 0.375f, 0.0f}));
}

TEST(ColorSpace, CmykFormulas) {
  CmykDefaultsUnavailable no_defaults;
  EXPECT_EQ(rgb_to_cmyk({0, 0, 0}), (CmykQuad{0, 0, 0, 1}));
  EXPECT_EQ(rgb_to_cmyk({1, 0, 0}), (CmykQuad{0, 1, 1, 0}));
  EXPECT_EQ(rgb_to_cmyk({0.5f, 0.25f, 0.75f}), (CmykQuad{1.0f / 3.0f, 2.0f / 3.0f, 0.0f, 0.25f}));
  // Near-black counts as black.
  EXPECT_EQ(rgb_to_cmyk({5e-7f, 0, 0}), (CmykQuad{0, 0, 0, 1}));
  // The maximum ignores a NaN component.
  EXPECT_EQ(rgb_to_cmyk({kNaN, 0.5f, 0.0f})[3], 0.5f);
  // The formula sees the unclamped values: K = 1 - 1.5 = -0.5.
  EXPECT_EQ(rgb_to_cmyk({1.5f, 0.0f, 0.0f}), (CmykQuad{0.0f, 1.0f, 1.0f, -0.5f}));
  EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 1}), (ColorTriple{0, 0, 0}));
  EXPECT_EQ(cmyk_to_rgb({0, 1, 1, 0}), (ColorTriple{1, 0, 0}));
  // Unclamped on the way back too.
  EXPECT_EQ(cmyk_to_rgb({-1, 0, 0, 0.5f}), (ColorTriple{1.0f, 0.5f, 0.5f}));
}

TEST(ColorSpace, CmykReadsTheThreadSlot) {
  CmykDefaultsUnavailable no_defaults;
  FakePair fake;
  const Color cmyk{ColorMode::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f, 1};
  with_cmyk_transforms(fake.pair(7), [&] {
    EXPECT_EQ(color_to_display_rgb(cmyk), (ColorTriple{0.25f, 0.375f, 0.5f}));
    EXPECT_EQ(fake.to->seen[0], 0.1f);
    EXPECT_EQ(fake.to->seen[3], 0.4f);
    // The transform gets the clamped triple.
    EXPECT_EQ(rgb_to_cmyk({1.5f, -0.5f, 0.25f}), (CmykQuad{0.5f, 0.625f, 0.75f, 0.875f}));
    EXPECT_EQ(fake.from->seen[0], 1.0f);
    EXPECT_EQ(fake.from->seen[1], 0.0f);
    EXPECT_EQ(fake.from->seen[2], 0.25f);
  });
  // Back to the formula once the installation ends.
  EXPECT_EQ(color_to_display_rgb(cmyk), cmyk_to_rgb_via(nullptr, {0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(ColorSpace, CmykUsesDefaultsWhenSlotEmpty) {
  static FakeTransform def_to(4, 0.75f), def_from(3, 0.0625f);
  set_default_cmyk_transforms({[]() -> const CmykPixelTransform* { return &def_to; },
                               []() -> const CmykPixelTransform* { return &def_from; }});
  EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 1}), (ColorTriple{0.75f, 0.875f, 1.0f}));
  EXPECT_EQ(rgb_to_cmyk({0, 0, 0}), (CmykQuad{0.0625f, 0.1875f, 0.3125f, 0.4375f}));
  {
    // An installed pair wins over the defaults.
    FakePair fake;
    with_cmyk_transforms(fake.pair(7), [&] {
      EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 1}), (ColorTriple{0.25f, 0.375f, 0.5f}));
    });
  }
  // A provider whose build failed: the formula takes over.
  set_default_cmyk_transforms({[]() -> const CmykPixelTransform* { return nullptr; },
                               []() -> const CmykPixelTransform* { return nullptr; }});
  EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 1}), (ColorTriple{0, 0, 0}));
  EXPECT_EQ(rgb_to_cmyk({1, 0, 0}), (CmykQuad{0, 1, 1, 0}));
  set_default_cmyk_transforms({});
}
