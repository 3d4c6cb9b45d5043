#include "cms/display_lut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/transform.h"
#include "core/contract.h"

namespace av::cms {
namespace {

ColorTransform transform_between(BuiltinProfile a, BuiltinProfile b) {
  return std::move(transform_new(*builtin_profile(a), *builtin_profile(b), 0x10101)).value();
}

std::string violation(const std::function<void()>& f) {
  try {
    f();
  } catch (const core::ContractViolation& e) {
    return e.what();
  }
  return "";
}

TEST(DisplayLut, RefusesOtherChannelCounts) {
  const ColorTransform from_cmyk =
      transform_between(BuiltinProfile::CoatedCmyk, BuiltinProfile::Srgb);
  const ColorTransform to_cmyk =
      transform_between(BuiltinProfile::Srgb, BuiltinProfile::CoatedCmyk);
  const char* text =
      "display LUTs need a 3\u2192"
      "3 or 3\u2192"
      "1 transform";
  EXPECT_EQ(violation([&] { display_lut(from_cmyk, 17); }), text);
  EXPECT_EQ(violation([&] { display_lut(to_cmyk, 17); }), text);
  const ColorTransform rgb = transform_between(BuiltinProfile::Srgb, BuiltinProfile::DisplayP3);
  EXPECT_EQ(violation([&] { display_lut(rgb, 1); }), "LUT size");
}

TEST(DisplayLut, CornersRedFastest) {
  const ColorTransform t = transform_between(BuiltinProfile::Srgb, BuiltinProfile::DisplayP3);
  const DisplayLut lut = display_lut(t, 2);
  ASSERT_EQ(lut.size, 2u);
  ASSERT_EQ(lut.entries.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const float in[3] = {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1),
                         static_cast<float>((i >> 2) & 1)};
    float out[16];
    cms_pipeline_eval(t.pipeline, in, std::span<float>(out, 16));
    EXPECT_EQ(lut.entries[i], (std::array<float, 4>{out[0], out[1], out[2], 1.0f})) << i;
  }
  // Entry 1 is pure red: in Display P3 it is less saturated than red.
  EXPECT_LT(lut.entries[1][0], 1.0f);
  EXPECT_GT(lut.entries[1][1], 0.0f);

  const DisplayLut big = display_lut(t, 17);
  EXPECT_EQ(big.entries.size(), 17u * 17u * 17u);
  const auto& e = big.entries[3 + 17 * (5 + 17 * 7)];
  const float in[3] = {3.0f / 16.0f, 5.0f / 16.0f, 7.0f / 16.0f};
  float out[16];
  cms_pipeline_eval(t.pipeline, in, std::span<float>(out, 16));
  EXPECT_EQ(e[0], out[0]);
  EXPECT_EQ(e[2], out[2]);
}

TEST(DisplayLut, OneOutputGivesNeutralEntries) {
  const ColorTransform t = transform_between(BuiltinProfile::Srgb, BuiltinProfile::Sgray);
  ASSERT_EQ(t.out_channels, 1u);
  const DisplayLut lut = display_lut(t, 5);
  for (const auto& e : lut.entries) {
    EXPECT_EQ(e[0], e[1]);
    EXPECT_EQ(e[1], e[2]);
    EXPECT_EQ(e[3], 1.0f);
  }
}

TEST(DisplayLut, Packing) {
  DisplayLut lut;
  lut.size = 2;
  lut.entries.assign(8, {0.0f, 0.0f, 0.0f, 1.0f});
  lut.entries[0] = {0.5f, -0.2f, 1.7f, 1.0f};
  lut.entries[7] = {std::nanf(""), 1.0f, 0.25f, 0.0f};
  const auto bytes = display_lut_to_rgba8(lut);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<std::uint8_t>{128, 0, 255, 255, 0, 0, 0, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<std::uint8_t>{0, 255, 64, 0}));
}

TEST(DisplayLut, GrayProfileAsRgb) {
  const auto sgray = builtin_profile(BuiltinProfile::Sgray);
  auto rgb = gray_profile_as_rgb(*sgray);
  ASSERT_TRUE(rgb.has_value());
  EXPECT_EQ(rgb->color_space, ColorSpace::Rgb);
  EXPECT_EQ(rgb->description,
            std::string(builtin_profile_description(BuiltinProfile::Sgray)) + " (as RGB)");
  EXPECT_FALSE(rgb->gray_trc.has_value());
  EXPECT_FALSE(rgb->icc_bytes);
  EXPECT_FALSE(rgb->content_hash.get().has_value());
  EXPECT_EQ(rgb->profile_class, sgray->profile_class);
  EXPECT_EQ(rgb->media_white, sgray->media_white);
  ASSERT_TRUE(rgb->rgb_trc.has_value());
  EXPECT_EQ((*rgb->rgb_trc)[2], *sgray->gray_trc);
  EXPECT_EQ((*rgb->colorants)[0], 0.3214);
  EXPECT_EQ((*rgb->colorants)[8], 0.27496666666666664);

  // Neutral RGB colours land where the gray values land.
  const auto lab = builtin_profile(BuiltinProfile::LabD50);
  auto from_gray = transform_new(*sgray, *lab, 0x10100);
  auto from_rgb = transform_new(*rgb, *lab, 0x10100);
  ASSERT_TRUE(from_gray && from_rgb);
  for (float v : {0.0f, 0.2f, 0.5f, 1.0f}) {
    const float g[1] = {v}, c[3] = {v, v, v};
    float a[16], b[16];
    cms_pipeline_eval(from_gray->pipeline, g, std::span<float>(a, 16));
    cms_pipeline_eval(from_rgb->pipeline, c, std::span<float>(b, 16));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 2e-6f) << v;
  }

  EXPECT_FALSE(gray_profile_as_rgb(*lab).has_value());
  EXPECT_FALSE(gray_profile_as_rgb(*builtin_profile(BuiltinProfile::Srgb)).has_value());
  IccProfile lab_gray = *sgray;
  lab_gray.pcs_is_lab = true;
  EXPECT_FALSE(gray_profile_as_rgb(lab_gray).has_value());
}

}  // namespace
}  // namespace av::cms
