// Region-bounded rewriting: the same pixels as rewriting the whole area at
// once, tile storage kept small.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <set>
#include <vector>

#include "raster/region.h"
#include "raster/region_edit.h"
#include "raster/surface.h"

using namespace av::raster;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::Rect;
using av::color::SampleDepth;

namespace {

constexpr PixelFormat kRgbaU8{ColorMode::Rgb, SampleDepth::U8, true};
constexpr PixelFormat kGrayU8{ColorMode::Grayscale, SampleDepth::U8, false};

// The edit under test: alpha scaled by 1 - mask, colour kept; a pixel
// wholly masked becomes transparent black.
void clear_by_mask(const Surface& mask, const Rect& part, std::vector<float>& samples) {
  const std::vector<float> m = surface_read_region_f32(mask, part);
  for (std::size_t i = 0; i < m.size(); ++i) {
    float* px = samples.data() + i * 4;
    if (m[i] >= 1.0f) {
      px[0] = px[1] = px[2] = px[3] = 0.0f;
    } else {
      px[3] *= 1.0f - m[i];
    }
  }
}

std::set<const void*> buffers(const Surface& s) {
  std::set<const void*> out;
  for (const auto& [key, tile] : s.tiles()) out.insert(tile.identity());
  return out;
}

TEST(RegionRewrite, MatchesTheWholeAreaComputedAtOnce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Content with repeated tiles (shared buffers), unique tiles and holes;
  // a mask with a default of 0 or of 1 (everything selected).
  Surface base(kRgbaU8);
  surface_fill_rect(base, Rect{0, 0, 1100, 700}, std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f});
  for (int i = 0; i < 300; ++i) {
    const std::int32_t x = static_cast<std::int32_t>(unit(rng) * 1200) - 50;
    const std::int32_t y = static_cast<std::int32_t>(unit(rng) * 800) - 50;
    surface_set_pixel_f32(base, x, y, std::array<float, 4>{unit(rng), unit(rng), 0, unit(rng)});
  }
  for (float mask_default : {0.0f, 1.0f}) {
    Surface mask = surface_new_with_default(kGrayU8, std::array<float, 1>{mask_default});
    surface_fill_rect(mask, Rect{300, 100, 900, 520}, std::array<float, 1>{0.5f});
    for (int i = 0; i < 200; ++i) {
      surface_set_pixel_f32(mask, static_cast<std::int32_t>(unit(rng) * 1100),
                            static_cast<std::int32_t>(unit(rng) * 700),
                            std::array<float, 1>{unit(rng)});
    }
    for (const Rect area : {Rect{0, 0, 1100, 700}, Rect{37, 250, 811, 613}, Rect{-40, -3, 5, 9}}) {
      for (const Rect varying : {Rect{}, Rect{200, 200, 300, 300}, area}) {
        Surface expected = base;
        std::vector<float> all = surface_read_region_f32(expected, area);
        clear_by_mask(mask, area, all);
        surface_write_region_f32(expected, area, all);

        Surface got = base;
        surface_rewrite_region(got, RegionRewrite{area, {&mask}, varying},
                               [&](const Rect& part, std::vector<float>& samples) {
                                 clear_by_mask(mask, part, samples);
                               });
        const Rect seen{-300, -300, 1400, 1000};
        EXPECT_EQ(surface_read_region_bytes(got, seen), surface_read_region_bytes(expected, seen))
            << mask_default << " " << area.x0 << "," << area.y0;
        for (const auto& [key, tile] : got.tiles()) {
          EXPECT_NE(surface_read_region_bytes(got, tile_rect(key.tx, key.ty)),
                    std::vector<std::uint8_t>(tile_byte_size(kRgbaU8), 0))
              << "a tile of default pixels is stored";
        }
      }
    }
  }
}

TEST(RegionRewrite, IdenticalTilesAreComputedOnceAndShareTheResult) {
  // 40 x 30 tiles of one shared buffer, an unselected mask: the rewrite
  // computes the interior once, each edge kind once.
  Surface s(kRgbaU8);
  surface_fill_rect(s, Rect{0, 0, 40 * 256, 30 * 256 - 10}, std::array<float, 4>{1, 1, 1, 1});
  const Surface mask(kGrayU8);
  std::atomic<int> calls{0};
  surface_rewrite_region(s, RegionRewrite{Rect{0, 0, 40 * 256, 30 * 256}, {&mask}, Rect{}},
                         [&](const Rect&, std::vector<float>& samples) {
                           ++calls;
                           for (std::size_t i = 0; i < samples.size(); i += 4) samples[i] = 0.5f;
                         });
  EXPECT_EQ(calls.load(), 2);  // the solid tiles, the bottom row's partly filled tiles
  EXPECT_EQ(s.tile_count(), 40u * 30u);
  EXPECT_EQ(buffers(s).size(), 2u);
  EXPECT_EQ(surface_read_region_bytes(s, Rect{5000, 7669, 5001, 7670}),
            (std::vector<std::uint8_t>{128, 255, 255, 255}));
  EXPECT_EQ(surface_read_region_bytes(s, Rect{5000, 7670, 5001, 7671}),
            (std::vector<std::uint8_t>{128, 0, 0, 0}));
}

TEST(RegionRewrite, UnchangedTilesKeepTheirBuffersAndClearedOnesGo) {
  Surface s(kRgbaU8);
  surface_fill_rect(s, Rect{0, 0, 512, 256}, std::array<float, 4>{0.2f, 0.2f, 0.2f, 1.0f});
  const TileBuffer before = *s.find_tile(1, 0);
  // Left tile cleared, right tile rewritten with its own values.
  surface_rewrite_region(s, RegionRewrite{Rect{0, 0, 512, 256}, {}, Rect{0, 0, 512, 256}},
                         [&](const Rect& part, std::vector<float>& samples) {
                           if (part.x0 == 0) std::fill(samples.begin(), samples.end(), 0.0f);
                         });
  EXPECT_EQ(s.find_tile(0, 0), nullptr);
  ASSERT_NE(s.find_tile(1, 0), nullptr);
  EXPECT_TRUE(s.find_tile(1, 0)->same_buffer(before));
}

}  // namespace
