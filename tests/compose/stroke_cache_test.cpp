#include <gtest/gtest.h>

#include <vector>

#include "compose/blend_pixel.h"
#include "compose/stroke_cache.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

constexpr color::Rect kCanvas{0, 0, 32, 32};
const color::PixelFormat kRgbaF32{color::ColorMode::Rgb, color::SampleDepth::F32, true};

doc::Knot corner(double x, double y) {
  doc::Knot k;
  k.anchor = k.in_ctrl = k.out_ctrl = {x, y};
  return k;
}

doc::Fill solid(float r, float g, float b) {
  doc::Fill f;
  f.paint = doc::Fill::Solid{{color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f}};
  return f;
}

// A square from (x0, 8) to (x0 + 16, 24) filled red, stroked blue.
doc::ShapeContent stroked_square(double x0 = 8.0, float width = 4.0f) {
  doc::ShapeContent s;
  doc::Subpath sp;
  sp.closed = true;
  sp.knots = {corner(x0, 8), corner(x0 + 16, 8), corner(x0 + 16, 24), corner(x0, 24)};
  s.path.subpaths.push_back(sp);
  s.fill = solid(1, 0, 0);
  doc::ShapeStroke st;
  st.width = width;
  st.align = doc::StrokeAlign::Center;
  st.paint = solid(0, 0, 1);
  s.stroke = st;
  return s;
}

const void* first_tile(const raster::Surface& s) {
  return s.tiles().empty() ? nullptr : s.tiles().begin()->second.identity();
}

std::vector<raster::Rgba> read(const raster::Surface& s) {
  std::vector<raster::Rgba> px(kCanvas.area());
  raster::surface_read_region_rgba_f32(s, kCanvas, px);
  return px;
}

TEST(StrokeCache, OnlyStrokedShapesAndRepeatsComeFromTheCache) {
  doc::ShapeContent plain = stroked_square();
  plain.stroke.reset();
  EXPECT_FALSE(shape_fill_stroke_surfaces(plain, kCanvas, color::SampleDepth::U8).has_value());

  const doc::ShapeContent s = stroked_square(7.0);
  const auto a = shape_fill_stroke_surfaces(s, kCanvas, color::SampleDepth::U8);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->fill.format(),
            (color::PixelFormat{color::ColorMode::Rgb, color::SampleDepth::U8, true}));
  const auto fill = read(a->fill);
  const auto stroke = read(a->stroke);
  EXPECT_EQ(fill[16 * 32 + 16], (raster::Rgba{1, 0, 0, 1}));  // inside: fill only
  EXPECT_EQ(stroke[16 * 32 + 16][3], 0.0f);
  EXPECT_EQ(stroke[16 * 32 + 6], (raster::Rgba{0, 0, 1, 1}));  // on the outline: stroke
  EXPECT_EQ(fill[16 * 32 + 6][3], 0.0f);
  const auto b = shape_fill_stroke_surfaces(s, kCanvas, color::SampleDepth::U8);
  EXPECT_EQ(first_tile(b->fill), first_tile(a->fill));  // not rasterised again
  EXPECT_EQ(first_tile(b->stroke), first_tile(a->stroke));
}

TEST(StrokeCache, KeyChangesWithEveryInput) {
  const doc::ShapeContent s = stroked_square();
  const std::uint64_t k = shape_stroke_cache_key(s, kCanvas, color::SampleDepth::U8);
  EXPECT_EQ(shape_stroke_cache_key(stroked_square(), kCanvas, color::SampleDepth::U8), k);
  EXPECT_NE(shape_stroke_cache_key(stroked_square(8.0, 5.0f), kCanvas, color::SampleDepth::U8), k);
  EXPECT_NE(shape_stroke_cache_key(stroked_square(9.0), kCanvas, color::SampleDepth::U8), k);
  EXPECT_NE(shape_stroke_cache_key(s, {0, 0, 33, 32}, color::SampleDepth::U8), k);
  EXPECT_NE(shape_stroke_cache_key(s, kCanvas, color::SampleDepth::U16), k);
  doc::ShapeContent green = s;
  green.fill = solid(0, 1, 0);
  EXPECT_NE(shape_stroke_cache_key(green, kCanvas, color::SampleDepth::U8), k);
  doc::ShapeContent stored = s;
  stored.cache = raster::surface_new(kRgbaF32);
  raster::surface_set_pixel_f32(*stored.cache, 1, 1, std::vector<float>{1, 1, 1, 1});
  const std::uint64_t ks = shape_stroke_cache_key(stored, kCanvas, color::SampleDepth::U8);
  EXPECT_NE(ks, k);
  doc::ShapeContent copy = stored;  // shares the tile: same key
  EXPECT_EQ(shape_stroke_cache_key(copy, kCanvas, color::SampleDepth::U8), ks);
  raster::surface_set_pixel_f32(*copy.cache, 1, 1,
                                std::vector<float>{1, 1, 1, 0.5f});  // a new tile
  EXPECT_NE(shape_stroke_cache_key(copy, kCanvas, color::SampleDepth::U8), ks);
}

TEST(StrokeCache, ThirtyThirdShapeEvictsTheLeastRecentlyUsed) {
  const doc::ShapeContent oldest = stroked_square(8.0, 1.5f);
  const doc::ShapeContent kept = stroked_square(8.0, 2.5f);
  const auto a = shape_fill_stroke_surfaces(oldest, kCanvas, color::SampleDepth::U8);
  const auto b = shape_fill_stroke_surfaces(kept, kCanvas, color::SampleDepth::U8);
  for (int i = 0; i < 31; ++i) {
    (void)shape_fill_stroke_surfaces(kept, kCanvas, color::SampleDepth::U8);  // keep it recent
    (void)shape_fill_stroke_surfaces(stroked_square(8.0, 3.0f + 0.25f * static_cast<float>(i)),
                                     kCanvas, color::SampleDepth::U8);
  }
  EXPECT_EQ(first_tile(shape_fill_stroke_surfaces(kept, kCanvas, color::SampleDepth::U8)->stroke),
            first_tile(b->stroke));
  EXPECT_NE(first_tile(shape_fill_stroke_surfaces(oldest, kCanvas, color::SampleDepth::U8)->stroke),
            first_tile(a->stroke));
}

// The stored raster: the rendered stroke over the rendered fill, then
// changed where `edit` says.
raster::Surface stored_from(const ShapeSurfaces& r,
                            const std::vector<std::pair<int, raster::Rgba>>& edits) {
  const auto f = read(r.fill);
  const auto s = read(r.stroke);
  std::vector<float> out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    raster::Rgba p = composite(color::BlendMode::Normal, f[i], s[i], 1.0f);
    for (const auto& [at, v] : edits)
      if (static_cast<int>(i) == at) p = v;
    out.insert(out.end(), p.begin(), p.end());
  }
  raster::Surface w = raster::surface_new(kRgbaF32);
  raster::surface_write_region_f32(w, kCanvas, out);
  return w;
}

TEST(StrokeCache, StoredRasterCorrectsTheStroke) {
  for (const auto depth : {color::SampleDepth::F32, color::SampleDepth::U16}) {
    doc::ShapeContent s = stroked_square(8.0, 3.0f);
    s.stroke->paint = solid(0.2f, 0.4f, 0.6f);
    const auto plain = shape_fill_stroke_surfaces(s, kCanvas, depth);
    const int edge = 8 * 32 + 9;      // on the stroke, partly over the fill
    const int outside = 2 * 32 + 2;   // fill and stroke transparent
    const int outside2 = 3 * 32 + 3;  // likewise, stored transparent
    const int over = 16 * 32 + 7;     // stroke only
    s.cache = stored_from(*plain, {{outside, {0, 1, 0, 1}}, {over, {2.0f, 0.5f, 0.25f, 1}}});
    const auto fixed = shape_fill_stroke_surfaces(s, kCanvas, depth);
    const auto f = read(fixed->fill);
    const auto st = read(fixed->stroke);
    const auto w = read(*s.cache);
    const auto before = read(plain->stroke);
    // Where the stored raster is the plain composite, the stroke stays.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(st[edge][c], before[edge][c], 2e-3) << c;
    // Elsewhere the corrected stroke over the fill gives the stored pixel.
    const raster::Rgba got = composite(color::BlendMode::Normal, f[outside], st[outside], 1.0f);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], w[outside][c], 1e-4) << c;
    EXPECT_EQ(st[outside2][3], 0.0f);
    // Only a float stroke keeps colours beyond 1.
    EXPECT_NEAR(st[over][0], depth == color::SampleDepth::F32 ? 2.0f : 1.0f, 1e-4);
  }
}

}  // namespace
}  // namespace av::compose
