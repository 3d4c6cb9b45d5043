// Flood selection by tolerance: the magic wand's contiguous and global
// modes on hand-made images with known answers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algo/selection_flood.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::algo {
namespace {

using color::Rect;

constexpr std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  return r | g << 8 | b << 16 | a << 24;
}

// A w x h image: left half colour a, right half colour b.
std::vector<std::uint32_t> two_colour(std::size_t w, std::size_t h, std::uint32_t a,
                                      std::uint32_t b) {
  std::vector<std::uint32_t> px(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) px[y * w + x] = x < w / 2 ? a : b;
  return px;
}

std::size_t selected(const ByteMask& m) {
  std::size_t n = 0;
  for (std::uint8_t b : m.data) n += b == 255;
  return n;
}

TEST(FloodSelect, ToleranceLevels) {
  struct Case {
    float t;
    int levels;
  };
  const Case cases[] = {{32.0f, 32}, {31.9995f, 32}, {31.99f, 31},
                        {-5.0f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0},
                        {1e30f, std::numeric_limits<std::int32_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(flood_tolerance_levels(c.t), c.levels) << c.t;
}

TEST(FloodSelect, TwoColourImageAtToleranceBoundaries) {
  // Left (100, 100, 100), right (130, 100, 100): 30 levels apart in red.
  const auto px = two_colour(8, 4, rgba(100, 100, 100), rgba(130, 100, 100));
  const Rect r{10, 20, 18, 24};
  for (bool contiguous : {true, false}) {
    const auto at29 = flood_select_by_tolerance(px, r, 11, 21, 29.0f, contiguous, false);
    ASSERT_TRUE(at29);
    EXPECT_EQ(at29->rect, (Rect{10, 20, 14, 24}));
    EXPECT_EQ(selected(*at29), 16u);
    const auto at30 = flood_select_by_tolerance(px, r, 11, 21, 30.0f, contiguous, false);
    ASSERT_TRUE(at30);
    EXPECT_EQ(at30->rect, r);
    EXPECT_EQ(selected(*at30), 32u);
  }
}

TEST(FloodSelect, CheckerboardIsFourConnected) {
  const std::size_t w = 6, h = 6;
  std::vector<std::uint32_t> px(w * h);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = ((i % w) + (i / w)) % 2 ? rgba(0, 0, 0) : rgba(255, 255, 255);
  const Rect r{0, 0, 6, 6};
  const auto one = flood_select_by_tolerance(px, r, 2, 2, 0.0f, true, false);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->rect, (Rect{2, 2, 3, 3}));
  EXPECT_EQ(one->data, std::vector<std::uint8_t>{255});
  const auto all = flood_select_by_tolerance(px, r, 2, 2, 0.0f, false, false);
  ASSERT_TRUE(all);
  EXPECT_EQ(selected(*all), 18u);
}

TEST(FloodSelect, ContiguousFollowsAWindingPath) {
  // A spiral-like maze: the fill must turn back up and down several times.
  const char* rows[] = {
      "#########",
      "#.......#",
      "#.#####.#",
      "#.#...#.#",
      "#.#.#.#.#",
      "#...#...#",
      "#########",
  };
  const std::size_t w = 9, h = 7;
  std::vector<std::uint32_t> px(w * h);
  std::size_t open = 0;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const bool o = rows[y][x] == '.';
      open += o;
      px[y * w + x] = o ? rgba(10, 10, 10) : rgba(200, 0, 0);
    }
  const auto m = flood_select_by_tolerance(px, Rect{0, 0, 9, 7}, 3, 3, 5.0f, true, false);
  ASSERT_TRUE(m);
  EXPECT_EQ(selected(*m), open);
  EXPECT_EQ(m->rect, (Rect{1, 1, 8, 6}));
}

TEST(FloodSelect, TransparentSeedMatchesColourBytesToo) {
  std::vector<std::uint32_t> px{rgba(0, 0, 0, 0), rgba(0, 0, 0, 0), rgba(255, 0, 0, 0),
                                rgba(0, 0, 0, 255)};
  const auto m = flood_select_by_tolerance(px, Rect{0, 0, 4, 1}, 0, 0, 10.0f, false, false);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->data, (std::vector<std::uint8_t>{255, 255}));
}

TEST(FloodSelect, AntiAliasSoftensTheEdge) {
  std::vector<std::uint32_t> px(25, rgba(0, 0, 0));
  px[12] = rgba(255, 255, 255);
  const auto m = flood_select_by_tolerance(px, Rect{0, 0, 5, 5}, 2, 2, 0.0f, true, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->rect, (Rect{1, 1, 4, 4}));
  EXPECT_EQ(m->data, (std::vector<std::uint8_t>{14, 14, 14, 14, 142, 14, 14, 14, 14}));
  // A straight edge: six of nine selected gives 213, three of nine 43.
  const auto half = two_colour(6, 3, rgba(0, 0, 0), rgba(255, 255, 255));
  const auto e = flood_select_by_tolerance(half, Rect{0, 0, 6, 3}, 0, 1, 0.0f, true, true);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rect, (Rect{0, 0, 4, 3}));
  EXPECT_EQ(e->data[1 * 4 + 1], 255);
  EXPECT_EQ(e->data[1 * 4 + 2], 213);
  EXPECT_EQ(e->data[1 * 4 + 3], 43);
  // The pad is clipped at the rect's edge.
  const auto corner = flood_select_by_tolerance(px, Rect{0, 0, 5, 5}, 0, 0, 0.0f, true, true);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->rect, (Rect{0, 0, 5, 5}));
}

TEST(FloodSelect, SeedOutsideTheRectOrShortPixels) {
  const std::vector<std::uint32_t> px(4, 0);
  EXPECT_FALSE(flood_select_by_tolerance(px, Rect{0, 0, 2, 2}, 2, 0, 0.0f, true, true));
  EXPECT_FALSE(flood_select_by_tolerance(px, Rect{0, 0, 2, 2}, 0, 2, 0.0f, true, true));
  EXPECT_FALSE(flood_select_by_tolerance(px, Rect{0, 0, 2, 2}, -1, 0, 0.0f, true, true));
  EXPECT_ANY_THROW(
      (void)flood_select_by_tolerance(px, Rect{0, 0, 3, 2}, 0, 0, 0.0f, true, true));
  const auto all = flood_select_by_tolerance(std::vector<std::uint32_t>{1, 2, 3, 4},
                                             Rect{0, 0, 2, 2}, 0, 0, 255.0f, true, false);
  ASSERT_TRUE(all);
  EXPECT_EQ(selected(*all), 4u);
}

TEST(FloodSelect, ReadsASurfaceAsPackedBytes) {
  raster::Surface s(color::PixelFormat{color::ColorMode::Rgb, color::SampleDepth::U8, true});
  raster::surface_write_region_f32(s, Rect{0, 300, 1, 301}, std::array<float, 4>{1, 0.5f, 0, 1});
  const auto px = surface_read_rgba8_rows(s, Rect{0, 299, 2, 301});
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[2], rgba(255, 128, 0, 255));
  EXPECT_TRUE(surface_read_rgba8_rows(s, Rect{}).empty());
}

}  // namespace
}  // namespace av::algo
