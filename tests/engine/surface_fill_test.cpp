#include "engine/surface_fill.h"

#include <gtest/gtest.h>

#include <vector>

#include "core_cmds_util.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::engine {
namespace {

using test::pixel_of;

constexpr color::PixelFormat kRgbaF32{color::ColorMode::Rgb, color::SampleDepth::F32, true};

raster::Surface filled(color::PixelFormat format, std::vector<float> pixel) {
  raster::Surface s = raster::surface_new(format);
  raster::surface_fill_rect(s, color::Rect{0, 0, 4, 4}, pixel);
  return s;
}

TEST(SurfaceFillColorMasked, CompositesOverThePixels) {
  struct Case {
    std::vector<float> before;
    std::array<float, 4> color;
    bool preserve;
    std::vector<float> after;
  } cases[] = {
      // Opaque colour, no mask: the colour, opaque.
      {{0.2f, 0.4f, 0.6f, 0.5f}, {1.0f, 0.0f, 0.0f, 1.0f}, false, {1.0f, 0.0f, 0.0f, 1.0f}},
      // Colour alpha 0: the pixel stays; a transparent pixel loses its colour.
      {{0.2f, 0.4f, 0.6f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.0f}, false, {0.2f, 0.4f, 0.6f, 0.5f}},
      {{0.2f, 0.4f, 0.6f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, false, {0.0f, 0.0f, 0.0f, 0.0f}},
      // Over a transparent pixel: the colour at the fill's strength, or kept
      // transparent when transparency is preserved (the colour still set).
      {{0.2f, 0.4f, 0.6f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.5f}, false, {0.0f, 1.0f, 0.0f, 0.5f}},
      {{0.2f, 0.4f, 0.6f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.5f}, true, {0.0f, 1.0f, 0.0f, 0.0f}},
      // Half over opaque: an even mix.
      {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}, true, {0.5f, 0.5f, 0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    raster::Surface s = filled(kRgbaF32, c.before);
    surface_fill_color_masked(s, color::Rect{1, 1, 3, 3}, c.color, nullptr, c.preserve);
    EXPECT_EQ(pixel_of(s, 2, 2), c.after);
    EXPECT_EQ(pixel_of(s, 0, 0), c.before);  // outside the rect
  }
}

TEST(SurfaceFillColorMasked, MaskScalesTheStrength) {
  const color::PixelFormat gray{color::ColorMode::Grayscale, color::SampleDepth::U8, false};
  raster::Surface mask = raster::surface_new(gray);
  const float half = 128.0f / 255.0f;
  raster::surface_fill_rect(mask, color::Rect{0, 0, 1, 1}, std::vector<float>{1.0f});
  raster::surface_fill_rect(mask, color::Rect{1, 0, 2, 1}, std::vector<float>{half});
  raster::Surface s = filled(kRgbaF32, {0.0f, 0.0f, 0.0f, 1.0f});
  surface_fill_color_masked(s, color::Rect{0, 0, 4, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, &mask, false);
  EXPECT_EQ(pixel_of(s, 0, 0), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(pixel_of(s, 1, 0), (std::vector<float>{half, half, half, 1.0f}));
  EXPECT_EQ(pixel_of(s, 2, 0), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

  // A mask of no tiles and default 0 leaves every pixel, though tiles appear.
  raster::Surface empty_target = raster::surface_new(kRgbaF32);
  raster::Surface empty_mask = raster::surface_new(gray);
  surface_fill_color_masked(empty_target, color::Rect{0, 0, 300, 2}, {1, 1, 1, 1}, &empty_mask,
                            false);
  EXPECT_EQ(empty_target.tile_count(), 2u);
  EXPECT_EQ(pixel_of(empty_target, 299, 1), (std::vector<float>{0, 0, 0, 0}));
}

TEST(SurfaceFillColorMasked, EmptyRectAndGrayscale) {
  raster::Surface s = raster::surface_new(kRgbaF32);
  surface_fill_color_masked(s, color::Rect{5, 5, 5, 9}, {1, 1, 1, 1}, nullptr, false);
  surface_fill_color_masked(s, color::Rect{5, 5, 9, 4}, {1, 1, 1, 1}, nullptr, false);
  EXPECT_EQ(s.tile_count(), 0u);

  const color::PixelFormat gray{color::ColorMode::Grayscale, color::SampleDepth::F32, false};
  raster::Surface g = raster::surface_new(gray);
  surface_fill_color_masked(g, color::Rect{0, 0, 1, 1}, {1.0f, 0.0f, 0.0f, 1.0f}, nullptr, false);
  EXPECT_FLOAT_EQ(pixel_of(g, 0, 0)[0], 0.299f);
}

}  // namespace
}  // namespace av::engine
