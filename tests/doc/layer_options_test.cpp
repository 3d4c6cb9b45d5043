#include <gtest/gtest.h>

#include "doc/layer_options.h"
#include "raster/region.h"

using namespace av::doc;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::SampleDepth;

TEST(MaskCoverage, DisabledMaskCoversEverything) {
  Mask m = layer_mask_new();
  m.enabled = false;
  std::vector<float> out{5, 5, 5};
  mask_coverage(m, Rect{0, 0, 10, 0}, out);
  EXPECT_TRUE(out.empty());
  mask_coverage(m, Rect{0, 0, 3, 2}, out);
  EXPECT_EQ(out, std::vector<float>(6, 1.0f));
  mask_coverage(m, Rect{5, 5, 2, 2}, out);  // inverted: empty
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(mask_sample_at(m, -7, 3), 1.0f);
}

TEST(MaskCoverage, DensityAndDefaults) {
  Mask reveal;  // the default mask reveals everything
  std::vector<float> out;
  mask_coverage(reveal, Rect{-300, -300, -298, -299}, out);
  EXPECT_EQ(out, std::vector<float>(2, 1.0f));

  Mask m = layer_mask_new();
  m.density = 0.25f;
  mask_coverage(m, Rect{0, 0, 2, 2}, out);
  EXPECT_EQ(out, std::vector<float>(4, 0.75f));
  EXPECT_EQ(mask_sample_at(m, 1000, -1000), 0.75f);
  m.density = 1.0f;
  mask_coverage(m, Rect{0, 0, 2, 2}, out);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  EXPECT_EQ(mask_sample_at(m, 0, 0), 0.0f);
}

TEST(MaskCoverage, TilesNegativeCoordinatesAndFirstSampleOnly) {
  Mask m = layer_mask_new();
  const float v = 128.0f / 255.0f;
  av::raster::surface_write_region_f32(m.surface, Rect{-1, -1, 0, 0}, std::vector<float>{v});
  EXPECT_FLOAT_EQ(mask_sample_at(m, -1, -1), 1.0f - (1.0f - 128.0f / 255.0f));
  EXPECT_EQ(mask_sample_at(m, -2, -1), 0.0f);
  std::vector<float> out;
  mask_coverage(m, Rect{-2, -1, 0, 0}, out);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], v);

  // A mask surface with an alpha sample yields only the first sample.
  Mask two;
  two.surface = av::raster::surface_new_with_default(
      PixelFormat{ColorMode::Grayscale, SampleDepth::U8, true}, std::vector<float>{0.2f, 0.9f});
  mask_coverage(two, Rect{0, 0, 3, 1}, out);
  ASSERT_EQ(out.size(), 3u);
  for (float x : out) EXPECT_NEAR(x, 0.2f, 0.003f);
  EXPECT_NEAR(mask_sample_at(two, 4, 4), 0.2f, 0.003f);
}

TEST(BlendIfRanges, ExtendAndShrink) {
  BlendIf b;
  BlendRangePair custom{BlendRange{{10, 20}, {200, 255}}, BlendRange{}};
  blend_if_set_range(b, 3, custom);
  ASSERT_EQ(b.ranges.size(), 4u);
  EXPECT_EQ(b.ranges[0], BlendRangePair{});
  EXPECT_EQ(b.ranges[3], custom);
  EXPECT_FALSE(blend_if_is_default(b));
  blend_if_set_range(b, 1, custom);
  blend_if_set_range(b, 3, BlendRangePair{});
  EXPECT_EQ(b.ranges.size(), 2u);
  blend_if_set_range(b, 1, BlendRangePair{});
  EXPECT_TRUE(b.ranges.empty());
  EXPECT_TRUE(blend_if_is_default(b));
  BlendIf defaults{{BlendRangePair{}, BlendRangePair{}}};
  EXPECT_TRUE(blend_if_is_default(defaults));
}

TEST(ParseOptions, KnockoutAndLabels) {
  EXPECT_EQ(parse_knockout("Shallow"), Knockout::Shallow);
  EXPECT_EQ(parse_knockout("DEEP"), Knockout::Deep);
  EXPECT_EQ(parse_knockout("none"), Knockout::None);
  EXPECT_FALSE(parse_knockout("shallow ").has_value());
  EXPECT_FALSE(parse_knockout("").has_value());
  EXPECT_EQ(parse_label_color("red"), LabelColor::Red);
  EXPECT_EQ(parse_label_color("fuchsia"), LabelColor::Fuchsia);
  EXPECT_FALSE(parse_label_color("Red").has_value());
  EXPECT_EQ(label_color_word(LabelColor::Seafoam), "seafoam");
  EXPECT_EQ(label_color_name(LabelColor::Gray), "Gray");
}
