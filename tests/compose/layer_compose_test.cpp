// Compositing one layer: kinds (fill, text, shape, effects), clipped layers
// with effects, the effect prepass against on-demand rendering, and the
// planner queries.

#include <gtest/gtest.h>

#include "compose/blend_pixel.h"
#include "compose/compose.h"
#include "compose/fx_pattern.h"
#include "compose/layer_compose.h"
#include "compose/stroke_cache.h"
#include "compose_test_util.h"
#include "core/parallel.h"
#include "raster/rgba_read.h"

namespace av::compose::testing {
namespace {

using color::BlendMode;
using color::Rect;

const Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Rgba kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};

color::Color rgb(float r, float g, float b) {
  return color::Color{color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f};
}

doc::Layer fill_layer(color::Color c) {
  return doc::Layer{doc::LayerContent(doc::Fill{doc::Fill::Solid{c}})};
}

doc::Effect color_overlay(color::Color c) {
  doc::Effect::ColorOverlay o;
  o.color = c;
  return doc::Effect{o};
}

doc::Path rect_path(double x0, double y0, double x1, double y1) {
  doc::Subpath sp;
  sp.closed = true;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    sp.knots.push_back(doc::Knot{{x, y}, {x, y}, {x, y}, false});
  }
  doc::Path p;
  p.subpaths.push_back(sp);
  return p;
}

TEST(LayerKinds, FillLayersAndTheirCache) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(fill_layer(rgb(0.25f, 0.5f, 0.75f)));
  expect_px(compose_px(d, 2, 3), {0.25f, 0.5f, 0.75f, 1.0f});
  // A cache of the same fill is drawn instead of the fill.
  doc::FillCache cache{
      std::get<doc::Fill>(d.layers[0].content.value),
      raster::surface_new_with_default(kRgbaF32, std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f})};
  d.layers[0].fill_cache = cache;
  expect_px(compose_px(d, 2, 3), kGreen);
  // A stale cache (another fill) is not.
  d.layers[0].fill_cache->fill = doc::Fill{doc::Fill::Solid{rgb(1, 1, 1)}};
  expect_px(compose_px(d, 2, 3), {0.25f, 0.5f, 0.75f, 1.0f});
  const RgbaRegion standalone = render_fill_standalone(
      std::get<doc::Fill>(d.layers[0].content.value), d.layers[0], Rect{0, 0, 2, 2}, {});
  expect_px(standalone.pixels[3], {0.25f, 0.5f, 0.75f, 1.0f});
}

TEST(LayerKinds, TextLayersBlendInTextGamma) {
  const Rgba back{0.2f, 0.4f, 0.6f, 1.0f};
  const Rgba glyph{1.0f, 1.0f, 1.0f, 0.5f};
  for (bool text : {true, false}) {
    doc::Document d = make_doc(2, 2);
    d.layers.push_back(solid_layer({0, 0, 2, 2}, back));
    raster::Surface s = raster::surface_new(kRgbaF32);
    raster::surface_fill_rect(s, Rect{0, 0, 2, 2},
                              std::array<float, 4>{glyph[0], glyph[1], glyph[2], glyph[3]});
    if (text) {
      doc::TextContent t;
      t.cache = s;
      d.layers.push_back(doc::Layer{doc::LayerContent(std::move(t))});
    } else {
      d.layers.push_back(doc::Layer{doc::LayerContent(std::move(s))});
    }
    const Rgba want = text ? composite_gamma(BlendMode::Normal, back, glyph, 1.0f, text_gamma())
                           : composite(BlendMode::Normal, back, glyph, 1.0f);
    expect_px(compose_px(d, 1, 1), want);
  }
  // A text layer without a rendered cache contributes nothing.
  doc::Document d = make_doc(2, 2);
  d.layers.push_back(doc::Layer{doc::LayerContent(doc::TextContent{})});
  expect_px(compose_px(d, 0, 0), kClear);
}

// A stroked shape with a clipped layer: the clipped layer shows inside the
// fill and under the stroke, not on the stroke.
TEST(LayerKinds, StrokedShapeWithAClippedLayer) {
  doc::Document d = make_doc(8, 8);
  doc::ShapeContent shape;
  shape.path = rect_path(2, 2, 6, 6);
  shape.fill = doc::Fill{doc::Fill::Solid{rgb(0, 0, 1)}};
  doc::ShapeStroke stroke;
  stroke.width = 2.0f;
  stroke.align = doc::StrokeAlign::Center;
  stroke.paint = doc::Fill{doc::Fill::Solid{rgb(1, 0, 0)}};
  shape.stroke = stroke;
  // The shape's rendered appearance: the stroke over the fill.
  const auto parts = shape_fill_stroke_surfaces(shape, Rect{0, 0, 8, 8}, color::SampleDepth::F32);
  ASSERT_TRUE(parts.has_value());
  raster::Surface look = raster::surface_new(kRgbaF32);
  std::vector<float> px;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgba p = composite(BlendMode::Normal, raster::surface_pixel_rgba(parts->fill, x, y),
                               raster::surface_pixel_rgba(parts->stroke, x, y), 1.0f);
      px.insert(px.end(), p.begin(), p.end());
    }
  }
  raster::surface_write_region_f32(look, Rect{0, 0, 8, 8}, px);
  shape.cache = look;
  d.layers.push_back(doc::Layer{doc::LayerContent(std::move(shape))});
  doc::Layer over = solid_layer({0, 0, 8, 8}, kGreen);
  over.clipped = true;
  d.layers.push_back(std::move(over));
  expect_px(compose_px(d, 4, 4), kGreen, 1e-5f);
  expect_px(compose_px(d, 1, 4), kRed, 1e-5f);
  expect_px(compose_px(d, 2, 4), kRed, 1e-5f);
  expect_px(compose_px(d, 0, 0), kClear);
}

TEST(LayerEffects, AllItemsDisabledIsAPlainLayer) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 2, 2}, kRed));
  d.layers.back().effects.items.push_back(color_overlay(rgb(0, 1, 0)));
  expect_px(compose_px(d, 0, 0), kGreen);
  std::get<doc::Effect::ColorOverlay>(d.layers.back().effects.items[0].fx).common.enabled = false;
  expect_px(compose_px(d, 0, 0), kRed);
  d.layers.back().effects.items[0] = color_overlay(rgb(0, 1, 0));
  d.layers.back().effects.enabled = false;
  expect_px(compose_px(d, 0, 0), kRed);
}

// A clipped layer with effects paints atop its base, keeping the base alpha.
TEST(LayerEffects, ClippedLayerWithEffects) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 2, 4}, {0.0f, 0.0f, 1.0f, 0.5f}));
  doc::Layer c = solid_layer({0, 0, 4, 4}, kRed);
  c.clipped = true;
  c.effects.items.push_back(color_overlay(rgb(0, 1, 0)));
  d.layers.push_back(std::move(c));
  expect_px(compose_px(d, 1, 1), {0.0f, 1.0f, 0.0f, 0.5f});
  expect_px(compose_px(d, 3, 1), kClear);
}

// The effect prepass (areas beyond one tile) gives the same pixels as
// effects rendered on demand by a single area, and restores the calling
// thread's blend flags.
TEST(LayerEffects, PrepassMatchesOnDemandRendering) {
  doc::Document d = make_doc(520, 300);
  d.layers.push_back(pattern_layer({0, 0, 520, 300}, [](int x, int y) {
    return Rgba{(x % 13) / 12.0f, (y % 11) / 10.0f, 0.5f, 1.0f};
  }));
  doc::Layer s = solid_layer({100, 60, 400, 240}, {0.9f, 0.8f, 0.1f, 1.0f});
  doc::Effect::DropShadow shadow;
  shadow.size = 6.0f;
  shadow.distance = 9.0f;
  s.effects.items.push_back(doc::Effect{shadow});
  doc::Effect::Stroke st;
  st.size = 4.0f;
  s.effects.items.push_back(doc::Effect{st});
  d.layers.push_back(s);
  doc::Layer g = solid_layer({300, 20, 500, 280}, {0.1f, 0.3f, 0.9f, 0.8f});
  g.effects.items.push_back(doc::Effect{doc::Effect::OuterGlow{}});
  d.layers.push_back(g);
  const Rect rect{0, 0, 520, 300};
  PatternCache patterns(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, patterns);
  const RgbaRegion single = compose_region_single(d, rect, false, true, ctx);
  const BlendFlagsScope outer({true, false});
  for (std::size_t threads : {1u, 16u}) {
    const core::PoolLimit limit(threads);
    expect_same(single, compose_region(d, rect, kComposeTile));
    EXPECT_EQ(blend_flags(), (BlendFlags{true, false}));
  }
}

TEST(StrokeOutline, OutlineRecordsOfGradientStrokes) {
  doc::Document d = make_doc(40, 40);
  doc::Layer l = solid_layer({10, 10, 20, 20}, kRed);
  doc::Effect::Stroke st;
  st.size = 4.0f;
  st.position = doc::StrokePosition::Outside;
  doc::Gradient grad;
  grad.stops = {doc::ColorStop{0.0f, rgb(0, 0, 0)}, doc::ColorStop{1.0f, rgb(1, 1, 1)}};
  st.paint = doc::FxPaint{grad};
  l.effects.items.push_back(doc::Effect{st});
  d.layers.push_back(l);
  const auto r = stroke_outline_rect(d, d.layers[0], d.layers[0].effects.items[0]);
  ASSERT_TRUE(r.has_value());
  EXPECT_LE(r->x0, 10);
  EXPECT_GE(r->x1, 20);
  EXPECT_FALSE(stroke_outline_rect(d, d.layers[0], color_overlay(rgb(0, 0, 0))).has_value());
  d.layers[0].effects.enabled = false;
  EXPECT_FALSE(stroke_outline_rect(d, d.layers[0], d.layers[0].effects.items[0]).has_value());
}

// ---- Planner queries --------------------------------------------------------------

TEST(PlannerQueries, AdvancedBlendingOpaqueCoverAndBlendIf) {
  doc::Layer l = solid_layer({0, 0, 2, 2}, kRed);
  EXPECT_FALSE(layer_needs_advanced_blending(l, {}));
  l.advanced.knockout = doc::Knockout::Shallow;
  EXPECT_TRUE(layer_needs_advanced_blending(l, {}));
  l.advanced.knockout = doc::Knockout::None;
  l.advanced.blendClipped = false;
  EXPECT_FALSE(layer_needs_advanced_blending(l, {}));
  const std::vector<doc::Layer> above{solid_layer({0, 0, 1, 1}, kGreen)};
  EXPECT_TRUE(layer_needs_advanced_blending(l, above));
  l.advanced.blendClipped = true;
  l.advanced.transparencyShapes = false;
  EXPECT_FALSE(layer_needs_advanced_blending(l, {}));
  l.effects.items.push_back(color_overlay(rgb(0, 0, 0)));
  EXPECT_TRUE(layer_needs_advanced_blending(l, {}));

  doc::Layer f = fill_layer(rgb(1, 0, 0));
  EXPECT_TRUE(fill_layer_is_opaque_cover(f, color::ColorMode::Rgb));
  f.opacity = 0.9f;
  EXPECT_FALSE(fill_layer_is_opaque_cover(f, color::ColorMode::Rgb));
  f.opacity = 1.0f;
  doc::blend_if_set_range(f.blend_if, 1,
                          {doc::BlendRange{{10, 10}, {255, 255}}, doc::BlendRange{}});
  EXPECT_FALSE(fill_layer_is_opaque_cover(f, color::ColorMode::Rgb));
  EXPECT_TRUE(fill_layer_is_opaque_cover(f, color::ColorMode::Cmyk));  // blend-if ignored there
  EXPECT_TRUE(layer_has_active_blend_if(f, color::ColorMode::Grayscale));
  EXPECT_FALSE(layer_has_active_blend_if(f, color::ColorMode::Lab));
  doc::Layer grad{doc::LayerContent(doc::Fill{doc::Fill::Gradient{}})};
  EXPECT_FALSE(fill_layer_is_opaque_cover(grad, color::ColorMode::Rgb));  // no stops
}

}  // namespace
}  // namespace av::compose::testing
