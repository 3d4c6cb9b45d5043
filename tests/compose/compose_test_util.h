#pragma once
// Small documents for the compositor tests: F32 RGBA raster layers filled
// with flat colours in rectangles, so that expected pixels are exact.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "color/pixel_format.h"
#include "compose/compose.h"
#include "compose/rgba_region.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::compose::testing {

inline constexpr color::PixelFormat kRgbaF32{color::ColorMode::Rgb, color::SampleDepth::F32, true};

inline doc::Document make_doc(std::int32_t w, std::int32_t h,
                              color::ColorMode mode = color::ColorMode::Rgb,
                              color::SampleDepth depth = color::SampleDepth::F32) {
  return doc::document_new("test", w, h, mode, depth);
}

// A raster layer holding `c` in `r` (transparent elsewhere).
inline doc::Layer solid_layer(color::Rect r, Rgba c, std::string name = "layer") {
  raster::Surface s = raster::surface_new(kRgbaF32);
  if (!r.is_empty()) raster::surface_fill_rect(s, r, std::array<float, 4>{c[0], c[1], c[2], c[3]});
  doc::Layer l{doc::LayerContent(std::move(s))};
  l.name = std::move(name);
  return l;
}

// A raster layer whose pixel (x, y) in `r` is f(x, y).
template <typename F>
doc::Layer pattern_layer(color::Rect r, F f) {
  raster::Surface s = raster::surface_new(kRgbaF32);
  std::vector<float> px;
  for (std::int32_t y = r.y0; y < r.y1; ++y) {
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      const Rgba c = f(x, y);
      px.insert(px.end(), c.begin(), c.end());
    }
  }
  raster::surface_write_region_f32(s, r, px);
  return doc::Layer{doc::LayerContent(std::move(s))};
}

inline doc::Layer group_layer(std::vector<doc::Layer> children,
                              color::BlendMode mode = color::BlendMode::PassThrough) {
  doc::GroupContent g;
  g.children = std::move(children);
  doc::Layer l{doc::LayerContent(std::move(g))};
  l.blend = mode;
  return l;
}

inline doc::Layer adjustment_layer(doc::Adjustment a) {
  return doc::Layer{doc::LayerContent(std::move(a))};
}

inline Rgba at(const RgbaRegion& r, std::int32_t x, std::int32_t y) {
  const auto w = static_cast<std::int32_t>(r.rect.width());
  return r.pixels.at(static_cast<std::size_t>((y - r.rect.y0) * w + (x - r.rect.x0)));
}

inline void expect_px(const Rgba& got, const Rgba& want, float tol = 1e-6f,
                      const std::string& what = "") {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tol) << what << " channel " << c;
}

inline void expect_same(const RgbaRegion& a, const RgbaRegion& b) {
  ASSERT_EQ(a.rect, b.rect);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    ASSERT_EQ(a.pixels[i], b.pixels[i]) << "pixel " << i;
  }
}

// The composite of one pixel.
inline Rgba compose_px(const doc::Document& d, std::int32_t x, std::int32_t y) {
  return compose_region(d, color::Rect{x, y, x + 1, y + 1}, kComposeTile).pixels.at(0);
}

}  // namespace av::compose::testing
