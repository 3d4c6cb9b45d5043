#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../support/fake_cmyk_transforms.h"
#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "core/contract.h"
#include "raster/pixel_convert.h"

using namespace av;
using namespace av::raster;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

PixelFormat fmt(ColorMode m, bool alpha = false, SampleDepth d = SampleDepth::F32) {
  return PixelFormat{m, d, alpha};
}

// Compares bit patterns so NaN and signed zeros count.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) != std::isnan(b[i])) return false;
    if (!std::isnan(a[i]) && (a[i] != b[i] || std::signbit(a[i]) != std::signbit(b[i])))
      return false;
  }
  return true;
}

using av::test::FakePair;
using av::test::FakeTransform;

constexpr ColorMode kAllModes[] = {
    ColorMode::Bitmap, ColorMode::Grayscale, ColorMode::Indexed,      ColorMode::Rgb,
    ColorMode::Cmyk,   ColorMode::Lab,       ColorMode::Multichannel, ColorMode::Duotone};

}  // namespace

TEST(PixelToRgba, ByMode) {
  color::CmykDefaultsUnavailable no_defaults;
  struct Case {
    PixelFormat format;
    std::vector<float> values;
    Rgba expected;
  };
  const Case cases[] = {
      {fmt(ColorMode::Grayscale), {0.25f}, {0.25f, 0.25f, 0.25f, 1}},
      {fmt(ColorMode::Grayscale, true), {0.25f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.5f}},
      {fmt(ColorMode::Bitmap), {1.0f}, {1, 1, 1, 1}},
      {fmt(ColorMode::Duotone, true), {0.75f, 0.0f}, {0.75f, 0.75f, 0.75f, 0}},
      // Unclamped; extra values beyond the format are ignored.
      {fmt(ColorMode::Rgb), {1.5f, -0.2f, 0.3f, 0.9f}, {1.5f, -0.2f, 0.3f, 1}},
      {fmt(ColorMode::Indexed, true), {0.1f, 0.2f, 0.3f, 2.0f}, {0.1f, 0.2f, 0.3f, 2.0f}},
      {fmt(ColorMode::Multichannel), {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f, 1}},
      {fmt(ColorMode::Cmyk), {0, 0, 0, 1}, {0, 0, 0, 1}},
      {fmt(ColorMode::Cmyk, true), {0, 0, 0, 0, 0.5f}, {1, 1, 1, 0.5f}},
      {fmt(ColorMode::Cmyk), {0.5f, 0.25f, 1, 0.5f}, {0.25f, 0.375f, 0, 1}},
      {fmt(ColorMode::Cmyk), {-1, 0, 0, 0}, {2, 1, 1, 1}},  // unclamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(color::color_mode_name(c.format.mode));
    EXPECT_EQ(pixel_to_rgba(c.format, c.values), c.expected);
  }
}

TEST(PixelToRgba, LabStoredFormReachesLabMathsExactly) {
  // (0.5, 128/255, 128/255) is L* 50, a* 0, b* 0 without rounding error.
  const float v[] = {0.5f, 128.0f / 255.0f, 128.0f / 255.0f, 0.25f};
  const color::ColorTriple want = color::lab_to_srgb({50.0f, 0.0f, 0.0f});
  EXPECT_EQ(pixel_to_rgba(fmt(ColorMode::Lab, true), v), (Rgba{want[0], want[1], want[2], 0.25f}));
  // L* 0 with a* = b* = 0 is black.
  const float black[] = {0.0f, 128.0f / 255.0f, 128.0f / 255.0f};
  EXPECT_EQ(pixel_to_rgba(fmt(ColorMode::Lab), black), (Rgba{0, 0, 0, 1}));
}

TEST(PixelToRgba, ShortSliceIsContractViolation) {
  const float three[] = {0.1f, 0.2f, 0.3f};
  EXPECT_THROW(pixel_to_rgba(fmt(ColorMode::Rgb), std::span<const float>(three, 2)),
               core::ContractViolation);
  EXPECT_THROW(pixel_to_rgba(fmt(ColorMode::Rgb, true), three), core::ContractViolation);
  EXPECT_THROW(pixel_to_rgba(fmt(ColorMode::Cmyk), three), core::ContractViolation);
  try {
    pixel_to_rgba(fmt(ColorMode::Grayscale), std::span<const float>());
    FAIL();
  } catch (const core::ContractViolation& e) {
    EXPECT_STREQ(e.what(), "index out of range");
  }
}

TEST(RgbaToPixel, ByMode) {
  color::CmykDefaultsUnavailable no_defaults;
  struct Case {
    PixelFormat format;
    Rgba rgba;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {fmt(ColorMode::Grayscale), {1, 0, 0, 1}, {0.299f}},
      {fmt(ColorMode::Grayscale), {1, 1, 1, 1}, {1.0f}},
      {fmt(ColorMode::Grayscale), {0, 0, 1, 1}, {0.114f}},
      {fmt(ColorMode::Bitmap, true), {0, 1, 0, 0.5f}, {0.587f, 0.5f}},
      {fmt(ColorMode::Duotone), {2, 2, 2, 1}, {2.0f}},  // not clamped
      {fmt(ColorMode::Rgb, true), {1.5f, -0.2f, 0.3f, 2}, {1.5f, -0.2f, 0.3f, 2}},
      {fmt(ColorMode::Indexed), {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f}},
      {fmt(ColorMode::Multichannel, true), {0.1f, 0.2f, 0.3f, -1}, {0.1f, 0.2f, 0.3f, -1}},
      {fmt(ColorMode::Cmyk), {0, 0, 0, 1}, {0, 0, 0, 1}},
      {fmt(ColorMode::Cmyk, true), {1, 0, 0, 0.25f}, {0, 1, 1, 0, 0.25f}},
      {fmt(ColorMode::Cmyk), {1.5f, 0, 0, 1}, {0, 1, 1, -0.5f}},  // formula sees unclamped values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(color::color_mode_name(c.format.mode));
    EXPECT_PRED2(same_bits, rgba_to_pixel(c.format, c.rgba), c.expected);
  }
  // 0.299 * 1 in single precision, not a rounded double.
  EXPECT_EQ(rgba_to_pixel(fmt(ColorMode::Grayscale), {1, 0, 0, 1})[0], 0.29899999f);
}

TEST(RgbaToPixel, LabStoredForm) {
  // White: L* 100 -> 1, a* and b* near 0 -> near 128/255.
  const std::vector<float> w = rgba_to_pixel(fmt(ColorMode::Lab, true), {1, 1, 1, 0.5f});
  ASSERT_EQ(w.size(), 4u);
  const color::ColorTriple lab = color::srgb_to_lab({1, 1, 1});
  EXPECT_EQ(w[0], lab[0] / 100.0f);
  EXPECT_EQ(w[1], (lab[1] + 128.0f) / 255.0f);
  EXPECT_EQ(w[2], (lab[2] + 128.0f) / 255.0f);
  EXPECT_EQ(w[3], 0.5f);
  // And back to (nearly) the same colour.
  const Rgba back =
      pixel_to_rgba(fmt(ColorMode::Lab), rgba_to_pixel(fmt(ColorMode::Lab), {0.2f, 0.4f, 0.6f, 1}));
  EXPECT_NEAR(back[0], 0.2f, 1e-5f);
  EXPECT_NEAR(back[1], 0.4f, 1e-5f);
  EXPECT_NEAR(back[2], 0.6f, 1e-5f);
}

TEST(ConvertPixel, SameModeCopiesAndFixesAlpha) {
  const float rgba[] = {1.5f, -0.25f, kNaN, 0.5f};
  EXPECT_PRED2(same_bits, convert_pixel(fmt(ColorMode::Rgb, true), fmt(ColorMode::Rgb), rgba),
               (std::vector<float>{1.5f, -0.25f, kNaN}));
  EXPECT_PRED2(same_bits, convert_pixel(fmt(ColorMode::Rgb), fmt(ColorMode::Rgb, true), rgba),
               (std::vector<float>{1.5f, -0.25f, kNaN, 1.0f}));
  EXPECT_PRED2(same_bits, convert_pixel(fmt(ColorMode::Rgb, true), fmt(ColorMode::Rgb, true), rgba),
               (std::vector<float>{1.5f, -0.25f, kNaN, 0.5f}));
  // No colour conversion at all for same-mode Cmyk, even with a pair installed.
  FakePair fake;
  color::with_cmyk_transforms(fake.pair(), [&] {
    const float cmyk[] = {2, -1, 0.5f, 0.25f};
    EXPECT_PRED2(same_bits, convert_pixel(fmt(ColorMode::Cmyk), fmt(ColorMode::Cmyk, true), cmyk),
                 (std::vector<float>{2, -1, 0.5f, 0.25f, 1}));
  });
  // A format with alpha needs the alpha value.
  EXPECT_THROW(convert_pixel(fmt(ColorMode::Rgb, true), fmt(ColorMode::Rgb),
                             std::span<const float>(rgba, 3)),
               core::ContractViolation);
  EXPECT_THROW(convert_pixel(fmt(ColorMode::Grayscale, true), fmt(ColorMode::Rgb),
                             std::span<const float>(rgba, 1)),
               core::ContractViolation);
}

TEST(ConvertPixel, AcrossModes) {
  color::CmykDefaultsUnavailable no_defaults;
  const float g[] = {0.25f};
  EXPECT_EQ(convert_pixel(fmt(ColorMode::Grayscale), fmt(ColorMode::Rgb), g),
            (std::vector<float>{0.25f, 0.25f, 0.25f}));
  const float rgb[] = {1.5f, 0.2f, -0.3f};
  // RGB-like modes convert into each other unchanged.
  EXPECT_EQ(convert_pixel(fmt(ColorMode::Indexed), fmt(ColorMode::Multichannel, true), rgb),
            (std::vector<float>{1.5f, 0.2f, -0.3f, 1}));
  EXPECT_EQ(convert_pixel(fmt(ColorMode::Rgb), fmt(ColorMode::Cmyk), std::vector<float>{0, 0, 0}),
            (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(convert_pixel(fmt(ColorMode::Cmyk, true), fmt(ColorMode::Grayscale, true),
                          std::vector<float>{0, 0, 0, 0, 0.75f}),
            (std::vector<float>{1.0f, 0.75f}));
}

TEST(ConvertPixel, OneChannelModesKeepEveryStoredGreyLevel) {
  const PixelFormat grey = fmt(ColorMode::Grayscale), duo = fmt(ColorMode::Duotone);
  for (unsigned x = 0; x <= 65535; ++x) {
    const float v[] = {color::decode_u16(static_cast<std::uint16_t>(x))};
    const std::vector<float> out = convert_pixel(grey, duo, v);
    ASSERT_EQ(color::encode_u16(out[0]), x);
    if (x <= 255) {
      const float b[] = {color::decode_u8(static_cast<std::uint8_t>(x))};
      ASSERT_EQ(color::encode_u8(convert_pixel(duo, fmt(ColorMode::Bitmap), b)[0]), x);
    }
  }
}

TEST(ConvertPixel, CmykUsesTheThreadSlot) {
  color::CmykDefaultsUnavailable no_defaults;
  FakePair fake;
  color::with_cmyk_transforms(fake.pair(), [&] {
    EXPECT_EQ(
        pixel_to_rgba(fmt(ColorMode::Cmyk, true), std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}),
        (Rgba{0.25f, 0.375f, 0.5f, 0.5f}));
    EXPECT_EQ(fake.to->seen[3], 0.4f);
    // RGB to CMYK: the transform sees the triple clamped to 0..1.
    EXPECT_EQ(rgba_to_pixel(fmt(ColorMode::Cmyk, true), {1.5f, -0.5f, 0.25f, 0.75f}),
              (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f, 0.75f}));
    EXPECT_EQ(fake.from->seen[0], 1.0f);
    EXPECT_EQ(fake.from->seen[1], 0.0f);
    EXPECT_EQ(fake.from->seen[2], 0.25f);
    // Lab to CMYK goes Lab -> RGBA -> CMYK through the installed pair.
    EXPECT_EQ(convert_pixel(fmt(ColorMode::Lab), fmt(ColorMode::Cmyk),
                            std::vector<float>{0.5f, 0.5f, 0.5f}),
              (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f}));
  });
  // Outside the installation the formula is back.
  EXPECT_EQ(pixel_to_rgba(fmt(ColorMode::Cmyk), std::vector<float>{0, 0, 0, 1}),
            (Rgba{0, 0, 0, 1}));
}

TEST(ConvertPixel, ConverterMatchesConvertPixelForEveryModePair) {
  static FakeTransform def_to(4, 0.75f), def_from(3, 0.0625f);
  color::set_default_cmyk_transforms(
      {[]() -> const color::CmykPixelTransform* { return &def_to; },
       []() -> const color::CmykPixelTransform* { return &def_from; }});
  const std::vector<std::vector<float>> samples = {{0, 0, 0, 0, 0},
                                                   {1, 1, 1, 1, 1},
                                                   {0.2f, 0.7f, 0.4f, 0.1f, 0.6f},
                                                   {1.5f, -0.25f, kNaN, 2, -1}};
  for (ColorMode fm : kAllModes)
    for (ColorMode tm : kAllModes)
      for (bool fa : {false, true})
        for (bool ta : {false, true}) {
          const PixelFormat from = fmt(fm, fa), to = fmt(tm, ta);
          const PixelConverter conv(from, to);
          for (const std::vector<float>& s : samples) {
            float out[kMaxSamples];
            conv.convert(s.data(), out);
            const std::vector<float> want = convert_pixel(from, to, s);
            ASSERT_EQ(want.size(), color::sample_count(to));
            ASSERT_PRED2(same_bits, std::vector<float>(out, out + want.size()), want)
                << color::color_mode_name(fm) << " -> " << color::color_mode_name(tm);
          }
        }
  color::set_default_cmyk_transforms({});
}
