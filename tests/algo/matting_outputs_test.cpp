// Refine edge outputs: decontamination, a layer from a mask and the mask
// surface.

#include <gtest/gtest.h>

#include "algo/matting_outputs.h"
#include "raster/region.h"

namespace av::algo {
namespace {

using color::Rect;

constexpr color::PixelFormat kRgba{color::ColorMode::Rgb, color::SampleDepth::F32, true};

// Red on the left (x < 20), green on the right, opaque.
raster::Surface two_colour_layer() {
  raster::Surface s(kRgba);
  std::vector<float> v;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x < 20) v.insert(v.end(), {1, 0, 0, 1});
      else v.insert(v.end(), {0, 1, 0, 1});
    }
  raster::surface_write_region_f32(s, Rect{0, 0, 40, 30}, v);
  return s;
}

// Fully selected left of 19, coverage `edge` at column 19..21, then 0.
ByteMask edge_mask(std::uint8_t edge) {
  ByteMask m{{}, Rect{0, 0, 40, 30}};
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) m.data.push_back(x < 19 ? 255 : x <= 21 ? edge : 0);
  return m;
}

TEST(Decontaminate, EdgePixelsTakeTheForegroundColour) {
  const raster::Surface layer = two_colour_layer();
  const raster::Surface out = decontaminate_colors(layer, edge_mask(128), 1.0f, 100.0f);
  // Column 21 is green, half selected: it turns towards the red foreground.
  const auto px = raster::surface_read_region_f32(out, Rect{21, 15, 22, 16});
  EXPECT_NEAR(px[0], 1.0f, 1e-4);
  EXPECT_NEAR(px[1], 0.0f, 1e-4);
  EXPECT_EQ(px[3], 1.0f);  // alpha untouched
  // Fully selected and unselected pixels keep their colours.
  EXPECT_EQ(raster::surface_read_region_f32(out, Rect{10, 15, 11, 16}), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(raster::surface_read_region_f32(out, Rect{30, 15, 31, 16}), (std::vector<float>{0, 1, 0, 1}));
  // High coverage weakens the change: G = (1 - m) x 4 for m above 0.75.
  const auto strong = raster::surface_read_region_f32(decontaminate_colors(layer, edge_mask(230), 3, 100),
                                                      Rect{21, 15, 22, 16});
  EXPECT_NEAR(strong[1], 1.0f - (1.0f - 230.0f / 255.0f) * 4.0f, 1e-4);
  // A hard mask, or amount 0, changes nothing.
  EXPECT_EQ(decontaminate_colors(layer, edge_mask(255), 3, 100), layer);
  EXPECT_EQ(decontaminate_colors(layer, edge_mask(128), 3, 0), layer);
}

TEST(LayerFromMask, CoverageBecomesAlpha) {
  const raster::Surface layer = two_colour_layer();
  const raster::Surface out = layer_from_mask(layer, edge_mask(128));
  EXPECT_EQ(raster::surface_read_region_f32(out, Rect{5, 5, 6, 6}), (std::vector<float>{1, 0, 0, 1}));
  const auto half = raster::surface_read_region_f32(out, Rect{20, 5, 21, 6});
  EXPECT_NEAR(half[3], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(raster::surface_read_region_f32(out, Rect{30, 5, 31, 6})[3], 0.0f);
  EXPECT_EQ(raster::surface_read_region_f32(out, Rect{45, 5, 46, 6}), std::vector<float>(4, 0.0f));
  EXPECT_EQ(layer_from_mask(layer, ByteMask{std::vector<std::uint8_t>(4, 0), Rect{0, 0, 2, 2}}).tile_count(), 0u);
}

TEST(SurfaceFromMask, BytesAndEmptyMasks) {
  const ByteMask m{{0, 7, 255, 0}, Rect{254, 0, 258, 1}};
  const raster::Surface s = surface_from_mask_f32(m);
  EXPECT_EQ(raster::surface_read_region_bytes(s, m.rect), m.data);
  EXPECT_EQ(s.tile_count(), 2u);
  EXPECT_EQ(surface_from_mask_f32(ByteMask{{0, 0}, Rect{0, 0, 2, 1}}).tile_count(), 0u);
}

}  // namespace
}  // namespace av::algo
