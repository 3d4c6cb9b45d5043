#include <gtest/gtest.h>

#include <limits>

#include "compose/fx_filter.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

doc::Contour custom(std::vector<doc::CurvePoint> pts) {
  doc::Contour c;
  c.curve = doc::Contour::Custom{"test", std::move(pts)};
  return c;
}

TEST(FxContour, LinearLeavesValuesAlone) {
  Map m(std::vector<float>{-0.2f, 0.3f, 1.5f}, 3, 1);
  EXPECT_EQ(apply_contour(m, doc::Contour{}).values, m.values);
  EXPECT_EQ(apply_lut(m, std::nullopt).values, m.values);
  EXPECT_FALSE(contour_table(doc::Contour{}).has_value());
}

TEST(FxContour, CustomClampsInputsAndInterpolates) {
  const doc::Contour inv = custom({{0.0f, 1.0f}, {1.0f, 0.0f}});
  Map m(std::vector<float>{-0.2f, 0.25f, 1.5f, std::numeric_limits<float>::quiet_NaN()}, 4, 1);
  const Map r = apply_contour(m, inv);
  EXPECT_FLOAT_EQ(r.values[0], 1.0f);  // like 0
  EXPECT_NEAR(r.values[1], 0.75f, 1e-6);
  EXPECT_FLOAT_EQ(r.values[2], 0.0f);  // like 1
  EXPECT_FLOAT_EQ(r.values[3], 1.0f);  // NaN reads as 0
}

TEST(FxContour, RangeCompressesTheContour) {
  const auto t = contour_range_lut(doc::Contour{}, 0.5f);
  ASSERT_TRUE(t.has_value());
  ASSERT_EQ(t->size(), kContourTableSize);
  EXPECT_FLOAT_EQ((*t)[0], 0.0f);
  EXPECT_FLOAT_EQ((*t)[1000], 1000.0f / 4095.0f / 0.5f);
  EXPECT_LT((*t)[2047], 1.0f);
  for (std::size_t i = 2048; i < kContourTableSize; ++i) ASSERT_FLOAT_EQ((*t)[i], 1.0f);
  Map m(std::vector<float>{0.25f, 0.5f, 0.75f}, 3, 1);
  const Map r = apply_lut(m, t);
  EXPECT_NEAR(r.values[0], 0.5f, 1e-4);
  EXPECT_NEAR(r.values[1], 1.0f, 2e-4);
  EXPECT_FLOAT_EQ(r.values[2], 1.0f);

  // Ranges of 0.999 and above, infinite or NaN keep the contour's own table.
  for (float range : {0.999f, 1.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(contour_range_lut(doc::Contour{}, range).has_value()) << range;
  const doc::Contour inv = custom({{0.0f, 1.0f}, {1.0f, 0.0f}});
  EXPECT_EQ(contour_range_lut(inv, 1.0f), contour_table(inv));
  // A tiny range is held at 0.01.
  const auto tiny = contour_range_lut(doc::Contour{}, -3.0f);
  EXPECT_FLOAT_EQ((*tiny)[20], std::min(20.0f / 4095.0f / 0.01f, 1.0f));
  // With a custom base the table is the base read at the compressed input.
  const auto ci = contour_range_lut(inv, 0.5f);
  EXPECT_NEAR((*ci)[1000], 1.0f - 1000.0f / 4095.0f / 0.5f, 1e-4);
}

}  // namespace
}  // namespace av::compose
