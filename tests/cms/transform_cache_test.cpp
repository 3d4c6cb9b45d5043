#include "cms/transform_cache.h"

#include <gtest/gtest.h>

#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform_apply.h"

namespace av::cms {
namespace {

IccProfile rgb_gamma(double gamma) {
  IccProfile p;
  p.profile_class = ProfileClass::Display;
  p.color_space = ColorSpace::Rgb;
  p.description = "test";
  p.colorants =
      std::array<double, 9>{0.4360, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
  const ToneCurve c = ToneCurve::make_gamma(gamma);
  p.rgb_trc = std::array<ToneCurve, 3>{c, c, c};
  return profile_with_written_bytes(std::move(p));
}

TEST(TransformCache, HitsShareOneTransform) {
  const IccProfile a = rgb_gamma(2.2), b = rgb_gamma(1.8);
  auto first = transform_cache_get(a, b, 0x10101);
  ASSERT_TRUE(first);
  auto second = transform_cache_get(a, b, 0x10101);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->get(), second->get());

  // Another profile object with the same bytes finds the same entry.
  auto reparsed = icc_profile_parse(*profile_icc_bytes(a));
  ASSERT_TRUE(reparsed);
  auto third = transform_cache_get(*reparsed, b, 0x10101);
  ASSERT_TRUE(third);
  EXPECT_EQ(first->get(), third->get());

  // Compensation off, or another intent, is another entry.
  auto no_bpc = transform_cache_get(a, b, 0x10100);
  ASSERT_TRUE(no_bpc);
  EXPECT_NE(first->get(), no_bpc->get());
  EXPECT_FALSE((*no_bpc)->bpc);
  auto perceptual = transform_cache_get(a, b, 0x00101);
  ASSERT_TRUE(perceptual);
  EXPECT_NE(first->get(), perceptual->get());
  // Bits 24-31 are not part of the key.
  auto high = transform_cache_get(a, b, 0xAB010101);
  ASSERT_TRUE(high);
  EXPECT_EQ(first->get(), high->get());
}

TEST(TransformCache, FullCacheEmptiesBeforeInserting) {
  const IccProfile dst = rgb_gamma(2.2);
  std::vector<ColorTransformPtr> held;
  bool cleared = false;
  for (int i = 0; i < 70; ++i) {
    const IccProfile src = rgb_gamma(1.0 + 0.01 * i);
    const std::size_t before = transform_cache_len();
    auto t = transform_cache_get(src, dst, 0x10101);
    ASSERT_TRUE(t);
    held.push_back(*t);
    if (before >= kTransformCacheLimit) {
      EXPECT_EQ(transform_cache_len(), 1u);
      cleared = true;
    } else {
      EXPECT_EQ(transform_cache_len(), before + 1);
    }
  }
  EXPECT_TRUE(cleared);
  // Transforms handed out before the clearing stay usable.
  std::array<float, 3> in = {0.5f, 0.5f, 0.5f}, out{};
  transform_pixel(*held.front(), in, out);
  EXPECT_GT(out[0], 0.0f);
}

TEST(TransformCache, ErrorsAreNotCached) {
  const IccProfile a = rgb_gamma(2.2);
  IccProfile z = rgb_gamma(2.2);
  z.media_white = {0.0, 0.0, 0.0};
  z = profile_with_written_bytes(std::move(z));
  const std::size_t before = transform_cache_len();
  for (int i = 0; i < 2; ++i) {
    auto r = transform_cache_get(a, z, 0x30100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IccError::Kind::Invalid);
  }
  EXPECT_EQ(transform_cache_len(), before);
  EXPECT_TRUE(transform_cache_get(a, z, 0x10100));
}

}  // namespace
}  // namespace av::cms
