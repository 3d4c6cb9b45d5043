#include "compose/blend_pixel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "color/color_space.h"
#include "core/parallel.h"

namespace av::compose {
namespace {

constexpr float kTol = 2e-7f;

void expect_rgb(const Rgb& got, const Rgb& want, float tol = kTol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "channel " << k;
}
void expect_rgba(const Rgba& got, const Rgba& want, float tol = kTol) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tol) << "channel " << k;
}

struct ModeCase {
  BlendMode mode;
  Rgb want1;  // B((0.25, 0.5, 0.75), (0.5, 0.75, 0.25))
  Rgb want2;  // B((0.75, 0.25, 0.5), (0.25, 0.5, 1))
};

// Worked out by hand from the mode definitions (rational arithmetic).
const ModeCase kModeCases[] = {
    {BlendMode::PassThrough, {0.5f, 0.75f, 0.25f}, {0.25f, 0.5f, 1.0f}},
    {BlendMode::Normal, {0.5f, 0.75f, 0.25f}, {0.25f, 0.5f, 1.0f}},
    {BlendMode::Dissolve, {0.5f, 0.75f, 0.25f}, {0.25f, 0.5f, 1.0f}},
    {BlendMode::Darken, {0.25f, 0.5f, 0.25f}, {0.25f, 0.25f, 0.5f}},
    {BlendMode::Multiply, {0.125f, 0.375f, 0.1875f}, {0.1875f, 0.125f, 0.5f}},
    {BlendMode::ColorBurn, {0.0f, 0.333333333f, 0.0f}, {0.0f, 0.0f, 0.5f}},
    {BlendMode::LinearBurn, {0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.5f}},
    {BlendMode::DarkerColor, {0.25f, 0.5f, 0.75f}, {0.75f, 0.25f, 0.5f}},
    {BlendMode::Lighten, {0.5f, 0.75f, 0.75f}, {0.75f, 0.5f, 1.0f}},
    {BlendMode::Screen, {0.625f, 0.875f, 0.8125f}, {0.8125f, 0.625f, 1.0f}},
    {BlendMode::ColorDodge, {0.5f, 1.0f, 1.0f}, {1.0f, 0.5f, 1.0f}},
    {BlendMode::LinearDodge, {0.75f, 1.0f, 1.0f}, {1.0f, 0.75f, 1.0f}},
    {BlendMode::LighterColor, {0.5f, 0.75f, 0.25f}, {0.25f, 0.5f, 1.0f}},
    {BlendMode::Overlay, {0.25f, 0.75f, 0.625f}, {0.625f, 0.25f, 1.0f}},
    {BlendMode::SoftLight, {0.25f, 0.603553391f, 0.65625f}, {0.65625f, 0.25f, 0.707106781f}},
    {BlendMode::HardLight, {0.25f, 0.75f, 0.375f}, {0.375f, 0.25f, 1.0f}},
    {BlendMode::VividLight, {0.25f, 1.0f, 0.5f}, {0.5f, 0.25f, 1.0f}},
    {BlendMode::LinearLight, {0.25f, 1.0f, 0.25f}, {0.25f, 0.25f, 1.0f}},
    {BlendMode::PinLight, {0.25f, 0.5f, 0.5f}, {0.5f, 0.25f, 1.0f}},
    {BlendMode::HardMix, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}},
    {BlendMode::Difference, {0.25f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f}},
    {BlendMode::Exclusion, {0.5f, 0.5f, 0.625f}, {0.625f, 0.5f, 0.5f}},
    {BlendMode::Subtract, {0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}},
    {BlendMode::Divide, {0.5f, 0.666666667f, 1.0f}, {1.0f, 0.5f, 0.5f}},
    {BlendMode::Hue, {0.3325f, 0.5825f, 0.0825f}, {0.274166667f, 0.440833333f, 0.774166667f}},
    {BlendMode::Saturation, {0.25f, 0.5f, 0.75f}, {0.91125f, 0.16125f, 0.53625f}},
    {BlendMode::Color, {0.3325f, 0.5825f, 0.0825f}, {0.1975f, 0.4475f, 0.9475f}},
    {BlendMode::Luminosity, {0.4175f, 0.6675f, 0.9175f}, {0.8025f, 0.3025f, 0.5525f}},
};

TEST(BlendChannels, EveryModeOnTwoColourPairs) {
  ASSERT_EQ(std::size(kModeCases), static_cast<std::size_t>(color::kBlendModeCount));
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    expect_rgb(blend_channels(c.mode, {0.25f, 0.5f, 0.75f}, {0.5f, 0.75f, 0.25f}), c.want1);
    expect_rgb(blend_channels(c.mode, {0.75f, 0.25f, 0.5f}, {0.25f, 0.5f, 1.0f}), c.want2);
  }
}

TEST(BlendChannels, EdgeGuards) {
  struct Case {
    BlendMode mode;
    float b, s, want;
  };
  const Case cases[] = {
      // Backdrops a rounding step from 1 or 0 count as 1 or 0.
      {BlendMode::ColorBurn, 0.99995f, 0.0f, 1.0f},
      {BlendMode::ColorBurn, 0.99995f, 0.3f, 1.0f},
      {BlendMode::ColorBurn, 0.5f, 0.0f, 0.0f},
      {BlendMode::ColorDodge, 0.00005f, 1.0f, 0.0f},
      {BlendMode::ColorDodge, 0.5f, 1.0f, 1.0f},
      // Vivid light has no backdrop guard; hard mix has.
      {BlendMode::VividLight, 1.0f, 0.0f, 0.0f},
      {BlendMode::HardMix, 1.0f, 0.0f, 1.0f},
      // Guarded vivid light 2b with s = 0.75: 0.4999995 rounds up, 0.4999985 down.
      {BlendMode::HardMix, 0.24999975f, 0.75f, 1.0f},
      {BlendMode::HardMix, 0.24999925f, 0.75f, 0.0f},
      {BlendMode::Divide, 0.4f, 0.0f, 1.0f},
      {BlendMode::Divide, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SCOPED_TRACE(c.b);
    EXPECT_EQ(blend_channels(c.mode, {c.b, c.b, c.b}, {c.s, c.s, c.s})[0], c.want);
  }
}

TEST(BlendChannels, VividLightAboveOneInFloatDocumentsIsNotCapped) {
  // No backdrop guard: a backdrop above 1 extrapolates.
  BlendFlagsScope scope({false, true});
  EXPECT_NEAR(blend_channels(BlendMode::VividLight, {1.5f, 1.5f, 1.5f}, {0.25f, 0.25f, 0.25f})[0],
              2.0f, kTol);
}

TEST(BlendChannels, FloatDocumentsLiftTheClipOfLinearDodgeAndDivide) {
  struct Case {
    BlendMode mode;
    float b, s, want_int, want_float;
  };
  const Case cases[] = {
      {BlendMode::LinearDodge, 0.7f, 0.8f, 1.0f, 1.5f},
      {BlendMode::Divide, 0.6f, 0.3f, 1.0f, 2.0f},
      // Modes without a ceiling behave alike in both.
      {BlendMode::Screen, 0.5f, 0.5f, 0.75f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_NEAR(blend_channels(c.mode, {c.b, c.b, c.b}, {c.s, c.s, c.s})[1], c.want_int, kTol);
    BlendFlagsScope scope({false, true});
    EXPECT_NEAR(blend_channels(c.mode, {c.b, c.b, c.b}, {c.s, c.s, c.s})[1], c.want_float, 1e-6f);
  }
}

TEST(BlendChannels, DarkerAndLighterColorKeepTheBackdropOnATie) {
  // 0.3 x 0.59 either way round: equal luminance in float arithmetic.
  const Rgb cb{0.59f, 0.0f, 0.0f};
  const Rgb cs{0.0f, 0.3f, 0.0f};
  EXPECT_EQ(blend_channels(BlendMode::DarkerColor, cb, cs), cb);
  EXPECT_EQ(blend_channels(BlendMode::LighterColor, cb, cs), cb);
  // Float documents still take the whole-colour path.
  BlendFlagsScope scope({false, true});
  EXPECT_EQ(blend_channels(BlendMode::LighterColor, cb, {0.0f, 0.5f, 0.0f}),
            (Rgb{0.0f, 0.5f, 0.0f}));
}

TEST(Composite, EveryModeAtHalfAlphas) {
  // ab = 0.5, as = 0.5 (opacity 0.5 of an opaque source): e = 0.25,
  // ao = 0.75, and backdrop, source and blend weigh a third each; Normal is
  // plain source-over, (Cb + 2 Cs) / 3.
  const Rgba backdrop{0.25f, 0.5f, 0.75f, 0.5f};
  const Rgba source{0.5f, 0.75f, 0.25f, 1.0f};
  for (bool float_doc : {false, true}) {
    BlendFlagsScope scope({false, float_doc});
    for (const ModeCase& c : kModeCases) {
      SCOPED_TRACE(static_cast<int>(c.mode));
      SCOPED_TRACE(float_doc);
      Rgb b = c.want1;
      // Without the clip at 1 in float documents.
      if (float_doc && c.mode == BlendMode::LinearDodge) b = {0.75f, 1.25f, 1.0f};
      if (float_doc && c.mode == BlendMode::Divide) b = {0.5f, 2.0f / 3.0f, 3.0f};
      Rgba want{0, 0, 0, 0.75f};
      for (int k = 0; k < 3; ++k) {
        want[k] = c.mode == BlendMode::Normal ? (backdrop[k] + 2.0f * source[k]) / 3.0f
                                              : (backdrop[k] + source[k] + b[k]) / 3.0f;
      }
      expect_rgba(composite(c.mode, backdrop, source, 0.5f), want, 3e-7f);
    }
  }
}

TEST(Composite, InvisibleSourceReturnsTheBackdropUntouched) {
  const Rgba backdrop{0.3f, 0.6f, 0.9f, 0.0f};  // colour under zero alpha survives
  for (int m = 0; m < color::kBlendModeCount; ++m) {
    const auto mode = static_cast<BlendMode>(m);
    EXPECT_EQ(composite(mode, backdrop, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f), backdrop);
    EXPECT_EQ(composite(mode, backdrop, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0f), backdrop);
  }
  EXPECT_EQ(composite(BlendMode::Multiply, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.0f}, 1.0f),
            (Rgba{0, 0, 0, 0}));
}

TEST(Composite, NormalMixesPremultipliedAndDividesByTheResultAlpha) {
  struct Case {
    Rgba backdrop, source;
    float opacity;
    Rgba want;
  };
  const Case cases[] = {
      // Over a transparent backdrop the source keeps its colour, alpha = as.
      {{0.9f, 0.9f, 0.9f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, 0.5f, {0.2f, 0.4f, 0.6f, 0.5f}},
      // Opaque over anything: the source.
      {{0.9f, 0.1f, 0.5f, 0.7f}, {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, {0.2f, 0.4f, 0.6f, 1.0f}},
      // as = 0.5, e = 0.25, ao = 0.75.
      {{1.0f, 0.0f, 0.0f, 0.5f},
       {0.0f, 0.0f, 1.0f, 0.5f},
       1.0f,
       {1.0f / 3.0f, 0.0f, 2.0f / 3.0f, 0.75f}},
      // Opacity scales the source alpha: as = 0.25 over opaque.
      {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}, 0.5f, {0.25f, 0.25f, 0.25f, 1.0f}},
  };
  for (const Case& c : cases)
    expect_rgba(composite(BlendMode::Normal, c.backdrop, c.source, c.opacity), c.want);
}

TEST(Composite, OtherModesWeighBackdropSourceAndBlend) {
  // Multiply, ab = 0.5, as = 0.5: e = 0.25, ao = 0.75; weights
  // backdrop 0.25, source (1 - ab) as = 0.25, blend ab as = 0.25.
  const Rgba got =
      composite(BlendMode::Multiply, {0.5f, 1.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}, 0.5f);
  // B = (0.25, 0.5, 0); C = (0.25 Cb + 0.25 Cs + 0.25 B) / 0.75.
  expect_rgba(got, {1.25f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.75f});
  // Opaque backdrop: the blend alone, at full source alpha.
  expect_rgba(
      composite(BlendMode::Screen, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f),
      {0.75f, 0.75f, 0.75f, 1.0f});
  // Dissolve and PassThrough blend like Normal (the caller handles the rest).
  expect_rgba(composite(BlendMode::Dissolve, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}, 1.0f),
              {1.0f / 3.0f, 0.0f, 2.0f / 3.0f, 0.75f});
}

TEST(Composite, FloatDocumentKeepsValuesAboveOne) {
  BlendFlagsScope scope({false, true});
  const Rgba got =
      composite(BlendMode::LinearDodge, {0.7f, 0.7f, 0.7f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, 1.0f);
  EXPECT_NEAR(got[0], 1.5f, 1e-6f);
}

TEST(Composite, LabDocumentMixesNormalInLab) {
  const Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
  // In RGB: the plain half mix.
  EXPECT_NEAR(composite(BlendMode::Normal, black, white, 0.5f)[0], 0.5f, kTol);
  BlendFlagsScope scope({true, false});
  // In Lab: L* = 50, which is sRGB 0.4663.
  const Rgba got = composite(BlendMode::Normal, black, white, 0.5f);
  EXPECT_NEAR(got[0], 0.466327f, 2e-4f);
  EXPECT_NEAR(got[1], got[0], 1e-4f);
  EXPECT_EQ(got[3], 1.0f);
  // Red and blue: the mean of their Lab values, back to sRGB.
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const Rgb lr = color::srgb_to_lab({1, 0, 0}), lb = color::srgb_to_lab({0, 0, 1});
  const Rgb want = color::lab_to_srgb(
      {0.5f * lr[0] + 0.5f * lb[0], 0.5f * lr[1] + 0.5f * lb[1], 0.5f * lr[2] + 0.5f * lb[2]});
  expect_rgba(composite(BlendMode::Normal, red, blue, 0.5f), {want[0], want[1], want[2], 1.0f},
              1e-6f);
  // A transparent backdrop: no Lab mix, the source colour itself.
  expect_rgba(
      composite(BlendMode::Normal, {0.3f, 0.3f, 0.3f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, 0.5f),
      {0.2f, 0.4f, 0.6f, 0.5f});
  // Other modes never mix in Lab.
  expect_rgba(
      composite(BlendMode::Screen, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f),
      {0.75f, 0.75f, 0.75f, 1.0f});
}

TEST(CompositeGamma, GammaOneIsCompositeAndOtherGammasMixInGammaSpace) {
  const Rgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
  EXPECT_EQ(composite_gamma(BlendMode::Normal, black, white, 0.5f, 1.0f),
            composite(BlendMode::Normal, black, white, 0.5f));
  {
    BlendFlagsScope scope({true, false});
    EXPECT_EQ(composite_gamma(BlendMode::Normal, black, white, 0.5f, 1.0f),
              composite(BlendMode::Normal, black, white, 0.5f));
  }
  // White at 50 % over black with gamma 1.45: E((0.5 L(1)^(1/1.45))^1.45) = 0.63903.
  const Rgba got = composite_gamma(BlendMode::Normal, black, white, 0.5f, 1.45f);
  EXPECT_NEAR(got[0], 0.639033f, 2e-5f);
  EXPECT_GT(got[0], 0.5f);
  EXPECT_EQ(got[3], 1.0f);
  // No Lab mix here even in a Lab document.
  BlendFlagsScope scope({true, false});
  EXPECT_NEAR(composite_gamma(BlendMode::Normal, black, white, 0.5f, 1.45f)[0], 0.639033f, 2e-5f);
  // Invisible source and empty result.
  const Rgba under{0.1f, 0.2f, 0.3f, 0.0f};
  EXPECT_EQ(composite_gamma(BlendMode::Normal, under, white, 0.0f, 1.45f), under);
}

TEST(TextGamma, SetterClampsAndRejectsNonFinite) {
  EXPECT_EQ(text_gamma(), 1.45f);
  set_text_gamma(3.0f);
  EXPECT_EQ(text_gamma(), 2.2f);
  set_text_gamma(0.5f);
  EXPECT_EQ(text_gamma(), 1.0f);
  set_text_gamma(1.8f);
  EXPECT_EQ(text_gamma(), 1.8f);
  set_text_gamma(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(text_gamma(), 1.45f);
  set_text_gamma(1.45f);
}

TEST(BlendFlags, ScopesRestoreThePreviousFlagsNotDefaults) {
  EXPECT_EQ(blend_flags(), (BlendFlags{false, false}));
  {
    BlendFlagsScope outer({true, false});
    EXPECT_EQ(blend_flags(), (BlendFlags{true, false}));
    {
      // A nested composite (or a task stolen while waiting) of another document.
      BlendFlagsScope inner({false, true});
      EXPECT_EQ(blend_flags(), (BlendFlags{false, true}));
    }
    // The outer composite goes on in its own mode.
    EXPECT_EQ(blend_flags(), (BlendFlags{true, false}));
    try {
      BlendFlagsScope failing({false, true});
      throw std::runtime_error("band failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(blend_flags(), (BlendFlags{true, false}));
  }
  EXPECT_EQ(blend_flags(), (BlendFlags{false, false}));
}

TEST(BlendFlags, PoolTasksKeepTheirOwnFlagsAcrossNestedWork) {
  // Each outer task blends in its own document's mode and waits on nested
  // pool work in between; whatever the waiting thread runs meanwhile, the
  // task's flags are intact afterwards, and no flags leak to the caller.
  std::atomic<int> wrong{0};
  core::parallel_for(64, [&](std::size_t i) {
    const BlendFlags mine{i % 2 == 0, i % 3 == 0};
    BlendFlagsScope scope(mine);
    core::pool_isolate([&] {
      core::parallel_for(32, [&](std::size_t j) {
        BlendFlagsScope nested({j % 2 == 1, j % 5 == 0});
        volatile float sink = 0.0f;
        for (int k = 0; k < 200; ++k)
          sink =
              sink + blend_channels(BlendMode::Divide, {0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.3f})[0];
      });
    });
    if (!(blend_flags() == mine)) wrong.fetch_add(1);
    const float divided =
        blend_channels(BlendMode::Divide, {0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.3f})[0];
    if (std::fabs(divided - (mine.float_document ? 2.0f : 1.0f)) > 1e-6f) wrong.fetch_add(1);
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(blend_flags(), (BlendFlags{false, false}));
}

}  // namespace
}  // namespace av::compose
