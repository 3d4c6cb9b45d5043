#include <gtest/gtest.h>

#include <cmath>

#include "color/cmyk_slot.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "test_paths.h"
#include "vector/mask.h"
#include "vector/shape_raster.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;
using color::ColorMode;
using color::PixelFormat;
using color::Rect;
using color::SampleDepth;

namespace {

doc::Color rgb(float r, float g, float b, float a = 1.0f) {
  doc::Color c;
  c.c0 = r;
  c.c1 = g;
  c.c2 = b;
  c.alpha = a;
  return c;
}

doc::Fill solid(doc::Color c) {
  return doc::Fill{doc::Fill::Solid{c}};
}

doc::ShapeStroke stroke_of(float width, doc::StrokeAlign align, doc::Color c = rgb(1, 0, 0)) {
  doc::ShapeStroke s;
  s.width = width;
  s.paint = solid(c);
  s.opacity = 1.0f;
  s.align = align;
  s.join = doc::LineJoin::Miter;
  return s;
}

constexpr PixelFormat kRgbaF32{ColorMode::Rgb, SampleDepth::F32, true};

std::vector<float> read(const raster::Surface& s, Rect r) {
  return raster::surface_read_region_f32(s, r);
}

// Alpha of pixel (x, y) in an RGBA f32 read of r.
float alpha_at(const std::vector<float>& px, const Rect& r, int x, int y) {
  return px[((y - r.y0) * r.width() + (x - r.x0)) * 4 + 3];
}

}  // namespace

TEST(ShapeRaster, NothingVisibleGivesEmptySurfaces) {
  const Rect r{0, 0, 64, 64};
  doc::ShapeContent none;
  none.path = path_of({rect_subpath(4, 4, 40, 40)});
  EXPECT_EQ(shape_rasterize(none, kRgbaF32, r).tile_count(), 0u);
  for (float w : {0.0f, -1.0f}) {
    none.stroke = stroke_of(w, doc::StrokeAlign::Center);
    EXPECT_EQ(shape_rasterize(none, kRgbaF32, r).tile_count(), 0u);
  }
  none.stroke = stroke_of(3, doc::StrokeAlign::Center);
  none.stroke->opacity = 0.0f;
  EXPECT_EQ(shape_rasterize(none, kRgbaF32, r).tile_count(), 0u);
  // Patterns paint nothing, for fills and strokes.
  doc::ShapeContent pat;
  pat.path = none.path;
  pat.fill = doc::Fill{doc::Fill::Pattern{}};
  pat.stroke = stroke_of(3, doc::StrokeAlign::Center);
  pat.stroke->paint = doc::Fill{doc::Fill::Pattern{}};
  EXPECT_EQ(shape_rasterize(pat, kRgbaF32, r).tile_count(), 0u);
  // A fill without knots: nothing; inverted: the whole rectangle.
  doc::ShapeContent empty;
  empty.fill = solid(rgb(0, 1, 0));
  EXPECT_EQ(shape_rasterize(empty, kRgbaF32, r).tile_count(), 0u);
  empty.path.inverted = true;
  const auto all = shape_rasterize(empty, kRgbaF32, Rect{-10, 5, 300, 20});
  EXPECT_EQ(raster::surface_content_bounds(all), (Rect{-10, 5, 300, 20}));
  const auto px = read(all, Rect{-10, 5, 300, 20});
  for (std::size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i + 3], 1.0f);
}

TEST(ShapeRaster, StrokeAlignment) {
  const Rect r{0, 0, 40, 40};
  doc::ShapeContent sh;
  sh.path = path_of({rect_subpath(10, 10, 30, 30)});
  struct Case {
    doc::StrokeAlign align;
    int inside_x;   // a column that the stroke covers at row 20
    int outside_x;  // one it leaves alone
  } cases[] = {{doc::StrokeAlign::Inside, 12, 8},
               {doc::StrokeAlign::Outside, 8, 12},
               {doc::StrokeAlign::Center, 9, 13}};
  for (const auto& c : cases) {
    sh.stroke = stroke_of(4, c.align);
    const auto px = read(shape_rasterize(sh, kRgbaF32, r), r);
    EXPECT_EQ(alpha_at(px, r, c.inside_x, 20), 1.0f) << int(c.align);
    EXPECT_EQ(alpha_at(px, r, c.outside_x, 20), 0.0f) << int(c.align);
  }
  // Inside: exactly the 4-pixel band 10..14.
  sh.stroke = stroke_of(4, doc::StrokeAlign::Inside);
  const auto in = read(shape_rasterize(sh, kRgbaF32, r), r);
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(alpha_at(in, r, x, 20), (x >= 10 && x < 14) || (x >= 26 && x < 30) ? 1.0f : 0.0f)
        << x;
  }
  // An open path ignores the alignment: centred.
  sh.path.subpaths[0].closed = false;
  const auto open = read(shape_rasterize(sh, kRgbaF32, r), r);
  EXPECT_EQ(alpha_at(open, r, 9, 20), 0.0f);  // the open left side has no edge
  EXPECT_EQ(alpha_at(open, r, 29, 20), 1.0f);
  EXPECT_EQ(alpha_at(open, r, 31, 20), 1.0f);
}

TEST(ShapeRaster, StrokeOverFillAndOpacity) {
  const Rect r{0, 0, 40, 40};
  doc::ShapeContent sh;
  sh.path = path_of({rect_subpath(10, 10, 30, 30)});
  sh.fill = solid(rgb(0, 0, 1));
  sh.stroke = stroke_of(4, doc::StrokeAlign::Center, rgb(1, 0, 0));
  sh.stroke->opacity = 1.5f;
  const auto px = read(shape_rasterize(sh, kRgbaF32, r), r);
  const auto at = [&](int x, int y) { return &px[((y * 40) + x) * 4]; };
  EXPECT_EQ(at(11, 20)[0], 1.0f);  // stroke over fill, opacity clamped to 1
  EXPECT_EQ(at(11, 20)[2], 0.0f);
  EXPECT_EQ(at(20, 20)[2], 1.0f);
  sh.stroke->opacity = 0.5f;
  const auto half = read(shape_rasterize(sh, kRgbaF32, r), r);
  const float* p = &half[(20 * 40 + 11) * 4];
  EXPECT_FLOAT_EQ(p[0], 0.5f);
  EXPECT_FLOAT_EQ(p[2], 0.5f);
  EXPECT_FLOAT_EQ(p[3], 1.0f);
  const float* o = &half[(20 * 40 + 8) * 4];  // outside the fill
  EXPECT_FLOAT_EQ(o[0], 1.0f);
  EXPECT_FLOAT_EQ(o[3], 0.5f);
}

TEST(ShapeRaster, FormatsAndColourModes) {
  const Rect r{0, 0, 16, 16};
  doc::ShapeContent sh;
  sh.path = path_of({rect_subpath(2.5, 2, 12, 12)});
  sh.fill = solid(rgb(0.5f, 0.5f, 0.5f));
  const PixelFormat gray_f32{ColorMode::Grayscale, SampleDepth::F32, true};
  const auto g = read(shape_rasterize(sh, gray_f32, r), r);
  EXPECT_NEAR(g[(5 * 16 + 5) * 2], 0.5f, 1e-6);
  EXPECT_EQ(g[(5 * 16 + 5) * 2 + 1], 1.0f);
  EXPECT_NEAR(g[(5 * 16 + 2) * 2 + 1], 0.5f, 1e-6);  // alpha = coverage
  const PixelFormat gray_u8{ColorMode::Grayscale, SampleDepth::U8, true};
  const auto gu = read(shape_rasterize(sh, gray_u8, r), r);
  EXPECT_NEAR(gu[(5 * 16 + 5) * 2], 0.5f, 1.0f / 255);
  // Without alpha: covered pixels take the full colour, others stay zero.
  const PixelFormat rgb_u8{ColorMode::Rgb, SampleDepth::U8, false};
  const auto nu = read(shape_rasterize(sh, rgb_u8, r), r);
  EXPECT_NEAR(nu[(5 * 16 + 2) * 3], 0.5f, 1.0f / 255);
  EXPECT_EQ(nu[(5 * 16 + 1) * 3], 0.0f);
  // Lab and CMYK through display RGB.
  sh.fill = solid(rgb(1, 1, 1));
  const auto lab =
      read(shape_rasterize(sh, PixelFormat{ColorMode::Lab, SampleDepth::F32, true}, r), r);
  EXPECT_NEAR(lab[(5 * 16 + 5) * 4], 1.0f, 1e-4);
  EXPECT_NEAR(lab[(5 * 16 + 5) * 4 + 1], 128.0f / 255.0f, 1e-3);
  {
    color::CmykDefaultsUnavailable fixed;
    sh.fill = solid(rgb(1, 0.5f, 0));
    const auto cmyk =
        read(shape_rasterize(sh, PixelFormat{ColorMode::Cmyk, SampleDepth::F32, false}, r), r);
    const float* c = &cmyk[(5 * 16 + 5) * 4];
    EXPECT_NEAR(c[0], 0.0f, 1e-6);
    EXPECT_NEAR(c[1], 0.5f, 1e-6);
    EXPECT_NEAR(c[2], 1.0f, 1e-6);
    EXPECT_NEAR(c[3], 0.0f, 1e-6);
  }
}

TEST(ShapeRaster, BandsAndPiecesFollowTheTileGrid) {
  doc::ShapeContent sh;
  sh.path = path_of({rect_subpath(0, 300, 600, 800)});
  sh.fill = solid(rgb(1, 0, 0));
  const auto plan = shape_raster_plan_new(sh, kFillTolerance, Rect{0, 0, 600, 900});
  ASSERT_FALSE(plan.bounds.is_empty());
  EXPECT_EQ(plan.bounds.y0, 300);
  EXPECT_EQ(plan.bounds.x1, 601);
  const auto pieces = shape_band_to_tiles(plan, 4, kRgbaF32, Rect{0, 300, 600, 512});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect, (Rect{0, 300, 256, 512}));
  EXPECT_EQ(pieces[1].rect, (Rect{256, 300, 512, 512}));
  EXPECT_EQ(pieces[2].rect, (Rect{512, 300, 600, 512}));
  EXPECT_THROW(shape_band_to_tiles(plan, 3, kRgbaF32, Rect{0, 300, 600, 512}),
               core::ContractViolation);
  const auto s = shape_plan_render(plan, kRgbaF32, Rect{0, 0, 600, 900});
  // Tile rows 1, 2 and 3, three tile columns; nothing stored above row 256.
  EXPECT_EQ(s.tile_count(), 9u);
  EXPECT_EQ(raster::surface_content_bounds(s), (Rect{0, 300, 600, 800}));
}

TEST(ShapeRaster, MatchesCoverageAndThreadCounts) {
  doc::ShapeContent sh;
  sh.path = path_of({ellipse_subpath(700.3, 520.6, 610, 430), ellipse_subpath(700, 520, 200, 150)},
                    doc::FillRule::EvenOdd);
  sh.fill = solid(rgb(0.2f, 0.4f, 0.6f, 0.8f));
  sh.stroke = stroke_of(7, doc::StrokeAlign::Outside);
  sh.stroke->dashes = {3, 1};
  sh.stroke->cap = doc::LineCap::Round;
  const Rect r{-5, 40, 1400, 1000};
  raster::Surface one = raster::surface_new(kRgbaF32);
  {
    core::PoolLimit limit(1);
    one = shape_rasterize(sh, kRgbaF32, r);
  }
  const auto many = shape_rasterize(sh, kRgbaF32, r);
  EXPECT_TRUE(raster::surface_eq(one, many));
  // Without a stroke, alpha is the fill's coverage times the colour's alpha.
  sh.stroke.reset();
  const Rect sub{60, 80, 400, 300};
  const auto px = read(shape_rasterize(sh, kRgbaF32, r), sub);
  const auto cov = path_fill_coverage(sh.path, sub);
  for (std::size_t i = 0; i < cov.size(); ++i) ASSERT_FLOAT_EQ(px[i * 4 + 3], cov[i] * 0.8f) << i;
}
