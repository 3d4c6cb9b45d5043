#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "compose/fx_pattern.h"
#include "core/parallel.h"
#include "doc/records.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

pattern::Tile tile_2x2() {
  pattern::Tile t;
  t.width = 2;
  t.height = 2;
  t.pixels = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};  // premultiplied
  return t;
}

doc::Pattern make_pattern(std::string id, std::string name, std::uint32_t w, std::uint32_t h,
                          float grey) {
  doc::Pattern p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.width = w;
  p.height = h;
  p.surface = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::F32, true});
  const float px[4] = {grey, grey, grey, 0.5f};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      raster::surface_set_pixel_f32(p.surface, std::int32_t(x), std::int32_t(y), px);
  return p;
}

TEST(FxPattern, SampleBilinearWithWrapAround) {
  const pattern::Tile t = tile_2x2();
  EXPECT_EQ(t.sample(0.5, 0.5), (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(t.sample(1.5, 1.5), (Rgba{1, 1, 1, 0.5f}));  // straight colour of (0.5, 0.5, 0.5, 0.5)
  EXPECT_EQ(t.sample(-0.5, 2.5), (Rgba{0, 1, 0, 1}));    // wraps to (1, 0)
  // At the corner all four texels mix equally.
  const Rgba c = t.sample(0.0, 0.0);
  EXPECT_FLOAT_EQ(c[3], 0.875f);
  EXPECT_FLOAT_EQ(c[0], (0.25f + 0.125f) / 0.875f);
  EXPECT_FLOAT_EQ(c[2], (0.25f + 0.125f) / 0.875f);
  pattern::Tile clear;
  clear.width = 1;
  clear.height = 1;
  clear.pixels = {{0, 0, 0, 0}};
  EXPECT_EQ(clear.sample(3.2, -7.9), (Rgba{0, 0, 0, 0}));
  // Far coordinates stay inside the tile.
  EXPECT_EQ(t.sample(1e300, -1e300)[3] >= 0.0f, true);
}

TEST(FxPattern, TileFromPatternIsPremultiplied) {
  const doc::Pattern p = make_pattern("a", "A", 3, 2, 0.8f);
  const auto tile = pattern_tile_from_pattern(p);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width, 3);
  EXPECT_EQ(tile->height, 2);
  ASSERT_EQ(tile->pixels.size(), 6u);
  EXPECT_FLOAT_EQ(tile->pixels[5][0], 0.4f);
  EXPECT_FLOAT_EQ(tile->pixels[5][3], 0.5f);
  EXPECT_FALSE(pattern_tile_from_pattern(make_pattern("z", "Z", 0, 4, 1.0f)));
}

TEST(FxPattern, CacheFindsByIdThenNameAndKeepsTiles) {
  std::vector<doc::Pattern> patterns;
  patterns.push_back(make_pattern("id-1", "Dots", 2, 2, 0.2f));
  patterns.push_back(make_pattern("id-2", "Lines", 2, 2, 0.6f));
  patterns.push_back(make_pattern("id-3", "Empty", 0, 0, 0.6f));
  PatternCache cache(&patterns);
  const auto a = find_pattern_tile(&cache, "id-2", "Dots");
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->pixels[0][0], 0.3f);
  EXPECT_EQ(find_pattern_tile(&cache, "", "Lines"), a);  // same slot
  EXPECT_EQ(find_pattern_tile(&cache, "nope", "Dots")->pixels[0][0], 0.1f);
  EXPECT_FALSE(find_pattern_tile(&cache, "nope", "nothing"));
  EXPECT_FALSE(find_pattern_tile(&cache, "id-3", ""));
  EXPECT_FALSE(find_pattern_tile(nullptr, "id-1", ""));
  PatternCache no_doc(nullptr);
  EXPECT_FALSE(no_doc.get("id-1", ""));
}

TEST(FxPattern, FullCacheBuildsTilesPerCall) {
  std::vector<doc::Pattern> patterns;
  for (int i = 0; i < 66; ++i)
    patterns.push_back(make_pattern("p" + std::to_string(i), "", 1, 1, 1.0f));
  PatternCache cache(&patterns);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(cache.get("p" + std::to_string(i), ""));
  EXPECT_EQ(cache.get("p3", ""), cache.get("p3", ""));
  const auto x = cache.get("p65", ""), y = cache.get("p65", "");
  ASSERT_TRUE(x && y);
  EXPECT_NE(x, y);  // not cached, still returned
  // A budget too small for the tile does not cache it either.
  PatternCache small(&patterns, 8);
  EXPECT_NE(small.get("p0", ""), small.get("p0", ""));
}

TEST(FxPattern, ConcurrentUsersShareOneTile) {
  std::vector<doc::Pattern> patterns;
  patterns.push_back(make_pattern("id", "", 16, 16, 0.5f));
  PatternCache cache(&patterns);
  std::vector<const pattern::Tile*> seen(64);
  core::parallel_for(64, [&](std::size_t i) { seen[i] = cache.get("id", "").get(); });
  EXPECT_EQ(std::set<const pattern::Tile*>(seen.begin(), seen.end()).size(), 1u);
}

}  // namespace
}  // namespace av::compose
