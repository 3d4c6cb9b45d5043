#include "text/text_warp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace av::text {
namespace {

doc::TextWarp warp(std::string style, float value, bool horizontal = true) {
  doc::TextWarp w;
  w.style = std::move(style);
  w.value = value;
  w.horizontal_distortion = 0;
  w.vertical_distortion = 0;
  w.horizontal = horizontal;
  return w;
}

TEST(TextWarpParams, FromStoredWarpAndLineBox) {
  const auto p = text_warp_params(warp("warpArc", 50), {10, 20, 110, 60});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bend, 0.5);
  EXPECT_EQ(p->centre.x, 60);
  EXPECT_EQ(p->centre.y, 40);
  EXPECT_EQ(p->half_size.x, 50);
  EXPECT_EQ(p->half_size.y, 20);
  EXPECT_EQ(p->style, 2);
  EXPECT_EQ(p->vertical, 0);
  EXPECT_EQ(text_warp_params(warp("warpArc", 50, false), {10, 20, 110, 60})->vertical, 1);
  const std::pair<float, double> bends[] = {{150, 1.0}, {-250, -1.0}};
  for (const auto& [v, want] : bends) {
    EXPECT_EQ(text_warp_params(warp("warpTwist", v), {0, 0, 1, 1})->bend, want);
  }
  auto nan_bend = warp("warpFlag", std::nanf(""));
  nan_bend.vertical_distortion = 20;
  EXPECT_EQ(text_warp_params(nan_bend, {0, 0, 1, 1})->bend, 0.0);
}

TEST(TextWarpParams, NoWarp) {
  const std::array<float, 4> box{0, 0, 100, 20};
  EXPECT_FALSE(text_warp_params(warp("arc", 50), box));        // short names are not stored
  EXPECT_FALSE(text_warp_params(warp("WarpArc", 50), box));    // letter case matters
  EXPECT_FALSE(text_warp_params(warp("warpNone", 50), box));
  EXPECT_FALSE(text_warp_params(warp("warpCustom", 50), box));
  EXPECT_FALSE(text_warp_params(warp("warpArc", 0), box));     // bends nothing
  EXPECT_FALSE(text_warp_params(warp("warpArc", 50), {0, 0, 0, 20}));
  EXPECT_FALSE(text_warp_params(warp("warpArc", 50), {0, 5, 100, 5}));
}

TEST(WarpStylePsdName, NormalisesNames) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"ARC", "warpArc"},         {"Arc", "warpArc"},         {"warparc", "warpArc"},
      {"None", "warpNone"},       {"WARPNONE", "warpNone"},   {"arcLower", "warpArcLower"},
      {"warpFisheye", "warpFisheye"}, {"twist", "warpTwist"}, {"warp Arc", std::nullopt},
      {"custom", std::nullopt},   {"warpCustom", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(warp_style_psd_name(name), want) << name;
}

}  // namespace
}  // namespace av::text
