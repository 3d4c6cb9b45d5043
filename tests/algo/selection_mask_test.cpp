// Selection masks: reading coverage, combining by mode, bytes and coverage
// to masks, and the combination of a flood selection's byte mask.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "algo/selection_mask.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::algo {
namespace {

using color::Rect;

raster::Surface rect_mask(Rect r, float v = 1.0f) {
  std::vector<float> c(r.area(), v);
  return mask_f32_to_surface(c, r);
}

std::vector<std::uint8_t> bytes_of(const raster::Surface& s, Rect r) {
  return raster::surface_read_region_bytes(s, r);
}

TEST(SelectionMask, CoverageToByteRoundsHalvesUpAndClamps) {
  struct Case {
    float v;
    int byte;
  };
  const Case cases[] = {{0.5f, 128},  {0.499f, 127}, {-0.2f, 0},
                        {1.7f, 255},  {0.0f, 0},     {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1.0f, 255},  {1.0f / 255.0f, 1}};
  for (const Case& c : cases) EXPECT_EQ(coverage_to_byte(c.v), c.byte) << c.v;
}

TEST(SelectionMask, ReadingCoverage) {
  EXPECT_EQ(mask_f32_from_surface(nullptr, Rect{0, 0, 3, 2}), std::vector<float>(6, 0.0f));
  const raster::Surface m = rect_mask(Rect{250, 10, 260, 12});
  EXPECT_TRUE(mask_f32_from_surface(&m, Rect{}).empty());
  // A span crossing a tile boundary and a tile that is not stored.
  const std::vector<float> row = mask_f32_from_surface(&m, Rect{248, 10, 262, 11});
  for (std::size_t i = 0; i < row.size(); ++i)
    EXPECT_EQ(row[i], (i >= 2 && i < 12) ? 1.0f : 0.0f) << i;
  EXPECT_EQ(mask_f32_from_surface(&m, Rect{-600, -600, -590, -599}),
            std::vector<float>(10, 0.0f));
  // All selected through the default pixel alone.
  const raster::Surface all =
      raster::surface_new_with_default(selection_mask_format(), std::array<float, 1>{1.0f});
  EXPECT_EQ(mask_f32_from_surface(&all, Rect{-5, -5, 0, 0}), std::vector<float>(25, 1.0f));
  // Another format reads its first channel.
  raster::Surface rgb(color::PixelFormat{color::ColorMode::Rgb, color::SampleDepth::F32, true});
  raster::surface_write_region_f32(rgb, Rect{0, 0, 1, 1}, std::array<float, 4>{0.25f, 0.5f, 1, 1});
  EXPECT_EQ(mask_f32_from_surface(&rgb, Rect{0, 0, 2, 1}), (std::vector<float>{0.25f, 0.0f}));
}

TEST(SelectionMask, CombineToMaskByMode) {
  // Existing: 0.6 over x 0..4 of one row; new coverage 0.4 over x 2..6.
  const raster::Surface old = rect_mask(Rect{0, 0, 4, 1}, 0.6f);
  const Rect area{0, 0, 6, 1};
  const std::vector<float> add{0, 0, 0.4f, 0.4f, 0.4f, 0.4f};
  struct Case {
    SelectionCombineMode mode;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {SelectionCombineMode::Replace, {0, 0, 102, 102, 102, 102}},
      {SelectionCombineMode::Add, {153, 153, 153, 153, 102, 102}},
      {SelectionCombineMode::Subtract, {153, 153, 51, 51, 0, 0}},
      {SelectionCombineMode::Intersect, {0, 0, 102, 102, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto out = selection_combine_to_mask(&old, add, area, c.mode);
    ASSERT_TRUE(out);
    EXPECT_EQ(bytes_of(*out, area), c.bytes) << static_cast<int>(c.mode);
  }
  // The part of the old selection outside the rect is lost.
  const auto out = selection_combine_to_mask(&old, add, Rect{2, 0, 6, 1}, SelectionCombineMode::Add);
  ASSERT_TRUE(out);
  EXPECT_EQ(bytes_of(*out, area), (std::vector<std::uint8_t>{0, 0, 153, 153, 102, 102}));
  // Short coverage counts as 0 beyond its end.
  EXPECT_EQ(bytes_of(*selection_combine_to_mask(nullptr, std::vector<float>{1.0f}, Rect{0, 0, 3, 1},
                                                SelectionCombineMode::Replace),
                     Rect{0, 0, 3, 1}),
            (std::vector<std::uint8_t>{255, 0, 0}));
}

TEST(SelectionMask, CombineGivesNoMaskRatherThanAnEmptyOne) {
  const raster::Surface old = rect_mask(Rect{0, 0, 4, 4}, 0.5f);
  const std::vector<float> same(16, 0.5f), zero(16, 0.0f);
  const Rect r{0, 0, 4, 4};
  EXPECT_FALSE(selection_combine_to_mask(&old, same, r, SelectionCombineMode::Subtract));
  EXPECT_FALSE(selection_combine_to_mask(nullptr, same, r, SelectionCombineMode::Intersect));
  EXPECT_FALSE(selection_combine_to_mask(nullptr, same, r, SelectionCombineMode::Subtract));
  EXPECT_FALSE(selection_combine_to_mask(&old, zero, r, SelectionCombineMode::Replace));
  EXPECT_FALSE(selection_combine_to_mask(&old, same, Rect{}, SelectionCombineMode::Add));
  EXPECT_TRUE(selection_combine_to_mask(nullptr, same, r, SelectionCombineMode::Add));
}

TEST(SelectionMask, MasksHoldOnlyTilesWithContent) {
  const raster::Surface empty = mask_f32_to_surface(std::vector<float>(4, 0.0f), Rect{0, 0, 2, 2});
  EXPECT_EQ(empty.tile_count(), 0u);
  EXPECT_EQ(mask_f32_to_surface({}, Rect{}).tile_count(), 0u);
  // A rect spanning four tiles whose content lies in one of them.
  const Rect r{200, 200, 300, 300};
  std::vector<std::uint8_t> bytes(r.area(), 0);
  bytes[(290 - 200) * 100 + (10)] = 7;  // pixel (210, 290): tile (0, 1)
  const raster::Surface m = mask_bytes_to_surface(bytes, r);
  EXPECT_EQ(m.tile_count(), 1u);
  ASSERT_TRUE(m.find_tile(0, 1));
  EXPECT_EQ(bytes_of(m, r), bytes);
  EXPECT_EQ(m.format(), selection_mask_format());
  // Negative coordinates land in negative tiles.
  const raster::Surface neg = rect_mask(Rect{-3, -300, -1, -299});
  EXPECT_TRUE(neg.find_tile(-1, -2));
  EXPECT_EQ(raster::surface_content_bounds(neg), (Rect{-3, -300, -1, -299}));
}

TEST(SelectionMask, CombineBytes) {
  const raster::Surface old = rect_mask(Rect{0, 0, 2, 1}, 1.0f);
  const ByteMask far{{100, 200}, Rect{1000, 0, 1002, 1}};
  // Add far away keeps the old selection whole.
  auto added = selection_combine_bytes(&old, &far, SelectionCombineMode::Add);
  ASSERT_TRUE(added);
  EXPECT_EQ(bytes_of(*added, Rect{0, 0, 2, 1}), (std::vector<std::uint8_t>{255, 255}));
  EXPECT_EQ(bytes_of(*added, far.rect), far.data);
  // Replace with all zeros: no mask.
  const ByteMask zeros{{0, 0}, Rect{0, 0, 2, 1}};
  EXPECT_FALSE(selection_combine_bytes(&old, &zeros, SelectionCombineMode::Replace));
  EXPECT_FALSE(selection_combine_bytes(nullptr, &far, SelectionCombineMode::Subtract));
  EXPECT_FALSE(selection_combine_bytes(nullptr, &far, SelectionCombineMode::Intersect));
  ASSERT_TRUE(selection_combine_bytes(nullptr, &far, SelectionCombineMode::Add));
  // Subtract inside, old kept outside the new rect.
  const ByteMask half{{55}, Rect{1, 0, 2, 1}};
  auto sub = selection_combine_bytes(&old, &half, SelectionCombineMode::Subtract);
  ASSERT_TRUE(sub);
  EXPECT_EQ(bytes_of(*sub, Rect{0, 0, 2, 1}), (std::vector<std::uint8_t>{255, 200}));
  // Subtract everything: no mask.
  const ByteMask all{{255, 255}, Rect{0, 0, 2, 1}};
  EXPECT_FALSE(selection_combine_bytes(&old, &all, SelectionCombineMode::Subtract));
  // Intersect keeps only the new rect.
  auto in = selection_combine_bytes(&old, &half, SelectionCombineMode::Intersect);
  ASSERT_TRUE(in);
  EXPECT_EQ(bytes_of(*in, Rect{0, 0, 2, 1}), (std::vector<std::uint8_t>{0, 55}));
  // No new mask: Add keeps the old one, Intersect leaves nothing.
  EXPECT_TRUE(selection_combine_bytes(&old, nullptr, SelectionCombineMode::Add));
  EXPECT_FALSE(selection_combine_bytes(&old, nullptr, SelectionCombineMode::Intersect));
}

}  // namespace
}  // namespace av::algo
