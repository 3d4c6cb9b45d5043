// Masks (raster, vector, density, feather, disabled), blend-if and
// adjustment layers in composition.

#include <gtest/gtest.h>

#include <cmath>

#include "compose/blend_pixel.h"
#include "compose/context.h"
#include "compose/fx_pattern.h"
#include "compose/mask_cache.h"
#include "compose/masks.h"
#include "compose_test_util.h"

namespace av::compose::testing {
namespace {

using color::BlendMode;
using color::Rect;

const Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Rgba kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};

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

// A mask that reveals the left half of a 4 x 4 canvas.
doc::Mask left_half_mask() {
  doc::Mask m = doc::layer_mask_new();
  raster::surface_fill_rect(m.surface, Rect{0, 0, 2, 4}, std::array<float, 1>{1.0f});
  return m;
}

struct Fixture {
  doc::Document doc = make_doc(4, 4);
  PatternCache patterns{&doc.patterns};
  ComposeContext ctx = compose_context_new(doc, patterns);
};

TEST(LayerMasks, RasterMaskWithDensity) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kRed));
  d.layers.back().mask = left_half_mask();
  expect_px(compose_px(d, 0, 0), kRed);
  expect_px(compose_px(d, 3, 0), kClear);
  d.layers.back().mask->density = 0.5f;
  expect_px(compose_px(d, 3, 0), {1.0f, 0.0f, 0.0f, 0.5f});
  d.layers.back().mask->density = -2.0f;  // counts as 0
  expect_px(compose_px(d, 3, 0), kRed);
  d.layers.back().mask->density = 1.0f;
  d.layers.back().mask->enabled = false;
  expect_px(compose_px(d, 3, 0), kRed);
}

TEST(LayerMasks, DisabledMaskGivesAPlaneOfOnes) {
  Fixture f;
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  EXPECT_FALSE(layer_mask_coverage(l, Rect{0, 0, 2, 2}, f.ctx).has_value());
  l.mask = left_half_mask();
  l.mask->enabled = false;
  const auto cov = layer_mask_coverage(l, Rect{0, 0, 4, 4}, f.ctx);
  ASSERT_TRUE(cov.has_value());
  EXPECT_EQ(*cov, std::vector<float>(16, 1.0f));
}

TEST(LayerMasks, VectorMasks) {
  struct Case {
    const char* what;
    bool enabled;
    bool inverted;
    bool knots;
    float density;
    float inside;
    float outside;
  };
  const Case cases[] = {
      {"plain", true, false, true, 1.0f, 1.0f, 0.0f},
      {"inverted", true, true, true, 1.0f, 0.0f, 1.0f},
      {"density", true, false, true, 0.25f, 1.0f, 0.75f},
      {"disabled", false, false, true, 1.0f, 1.0f, 1.0f},
      {"no knots", true, false, false, 1.0f, 1.0f, 1.0f},
      {"no knots inverted", true, true, false, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    doc::Document d = make_doc(4, 4);
    d.layers.push_back(solid_layer({0, 0, 4, 4}, kRed));
    doc::VectorMask vm;
    vm.path = c.knots ? rect_path(1, 0, 3, 4) : doc::Path{};
    vm.path.inverted = c.inverted;
    vm.enabled = c.enabled;
    vm.density = c.density;
    d.layers.back().vector_mask = vm;
    EXPECT_FLOAT_EQ(compose_px(d, 2, 1)[3], c.inside) << c.what;
    EXPECT_FLOAT_EQ(compose_px(d, 0, 1)[3], c.outside) << c.what;
  }
}

TEST(LayerMasks, RasterAndVectorMultiply) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kRed));
  d.layers.back().mask = left_half_mask();
  d.layers.back().mask->density = 0.5f;
  doc::VectorMask vm;
  vm.path = rect_path(1, 0, 4, 4);
  d.layers.back().vector_mask = vm;
  EXPECT_FLOAT_EQ(compose_px(d, 0, 0)[3], 0.0f);
  EXPECT_FLOAT_EQ(compose_px(d, 1, 0)[3], 1.0f);
  EXPECT_FLOAT_EQ(compose_px(d, 3, 0)[3], 0.5f);
}

// Fault mended: the vector-mask rasters of a composite are keyed by layer
// and mask content, so a layer record reused at the same address with
// another mask never gets the old raster.
TEST(LayerMasks, VectorRastersKeyedByContent) {
  Fixture f;
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  l.vector_mask = doc::VectorMask{};
  l.vector_mask->path = rect_path(0, 0, 1, 4);
  const auto a = layer_mask_coverage(l, Rect{0, 0, 4, 1}, f.ctx);
  EXPECT_EQ(*a, (std::vector<float>{1, 0, 0, 0}));
  l.vector_mask->path = rect_path(3, 0, 4, 4);  // same record, same address
  const auto b = layer_mask_coverage(l, Rect{0, 0, 4, 1}, f.ctx);
  EXPECT_EQ(*b, (std::vector<float>{0, 0, 0, 1}));
  // Another band of the same layer and mask finds the raster made once.
  const std::size_t entries = f.ctx.vector_mask_rasters->size();
  (void)layer_mask_coverage(l, Rect{0, 1, 4, 2}, f.ctx);
  EXPECT_EQ(f.ctx.vector_mask_rasters->size(), entries);
  // A short-lived copy with another id at a reused address: its own entry.
  for (int i = 0; i < 3; ++i) {
    doc::Layer copy = l;
    copy.id = doc::next_layer_id();
    copy.vector_mask->path = rect_path(i, 0, i + 1, 4);
    std::vector<float> want(4, 0.0f);
    want[static_cast<std::size_t>(i)] = 1.0f;
    EXPECT_EQ(*layer_mask_coverage(copy, Rect{0, 0, 4, 1}, f.ctx), want) << i;
  }
}

TEST(Feather, BoxBlurRadiusAndPasses) {
  std::vector<float> plane{0, 0, 1, 0, 0};
  box_blur3(plane, 5, 1, 0.4f);  // radius 0: unchanged
  EXPECT_EQ(plane, (std::vector<float>{0, 0, 1, 0, 0}));
  box_blur3(plane, 5, 1, 1.0f);  // box width 2, radius 1
  const float want[] = {4.0f / 27, 6.0f / 27, 7.0f / 27, 6.0f / 27, 4.0f / 27};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(plane[static_cast<std::size_t>(i)], want[i], 1e-6f) << i;
  std::vector<float> flat(7 * 5, 0.625f);
  box_blur3(flat, 7, 5, 2.0f);
  for (float v : flat) EXPECT_FLOAT_EQ(v, 0.625f);
}

TEST(Feather, ZeroAndNaNFeathersAreUnfeathered) {
  Fixture f;
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  l.mask = left_half_mask();
  const auto plain = layer_mask_coverage(l, f.ctx.canvas, f.ctx);
  l.mask->feather = std::nanf("");
  EXPECT_EQ(*layer_mask_coverage(l, f.ctx.canvas, f.ctx), *plain);
  l.mask->feather = 0.0f;
  EXPECT_EQ(*layer_mask_coverage(l, f.ctx.canvas, f.ctx), *plain);
  EXPECT_EQ((*plain)[0], 1.0f);
  EXPECT_EQ((*plain)[3], 0.0f);
}

TEST(Feather, FeatheredRasterMaskBlursAcrossTheEdge) {
  doc::Document d = make_doc(16, 4);
  PatternCache patterns(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, patterns);
  doc::Layer l = solid_layer({0, 0, 16, 4}, kRed);
  l.mask = doc::layer_mask_new();
  raster::surface_fill_rect(l.mask->surface, Rect{0, 0, 8, 4}, std::array<float, 1>{1.0f});
  l.mask->feather = 2.0f;
  const auto cov = layer_mask_coverage(l, Rect{0, 1, 16, 2}, ctx);
  ASSERT_EQ(cov->size(), 16u);
  EXPECT_NEAR((*cov)[0], 1.0f, 1e-6f);
  EXPECT_NEAR((*cov)[15], 0.0f, 1e-6f);
  EXPECT_GT((*cov)[7], 0.5f);
  EXPECT_LT((*cov)[7], 1.0f);
  EXPECT_NEAR((*cov)[7] + (*cov)[8], 1.0f, 1e-5f);  // symmetric about the edge
  for (int i = 1; i < 16; ++i)
    EXPECT_LE((*cov)[static_cast<std::size_t>(i)], (*cov)[static_cast<std::size_t>(i - 1)]);
  // Feathered through the composite, too.
  d.layers.push_back(l);
  EXPECT_FLOAT_EQ(compose_px(d, 7, 1)[3], (*cov)[7]);
}

TEST(Feather, VectorFeatherCapsAtAThousand) {
  Fixture f;
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  l.vector_mask = doc::VectorMask{};
  l.vector_mask->path = rect_path(1, 1, 3, 3);
  l.vector_mask->feather = 1000.0f;
  const auto a = layer_mask_coverage(l, f.ctx.canvas, f.ctx);
  l.vector_mask->feather = 5000.0f;
  EXPECT_EQ(*layer_mask_coverage(l, f.ctx.canvas, f.ctx), *a);
}

TEST(ClipRect, NarrowedByMasks) {
  const Rect canvas{0, 0, 100, 100};
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  l.mask = doc::layer_mask_new();
  EXPECT_EQ(clip_rect_to_layer_mask(l, canvas), canvas);  // empty content: kept
  raster::surface_fill_rect(l.mask->surface, Rect{10, 20, 30, 40}, std::array<float, 1>{1.0f});
  EXPECT_EQ(clip_rect_to_layer_mask(l, canvas), (Rect{10, 20, 30, 40}));
  l.vector_mask = doc::VectorMask{};
  l.vector_mask->path = rect_path(15.5, 0, 200, 35.2);
  EXPECT_EQ(clip_rect_to_layer_mask(l, canvas), (Rect{15, 20, 30, 36}));
  l.vector_mask->path.inverted = true;
  EXPECT_EQ(clip_rect_to_layer_mask(l, canvas), (Rect{10, 20, 30, 40}));
  // A white-outside mask does not narrow.
  l.mask = doc::Mask{};
  l.vector_mask.reset();
  EXPECT_EQ(clip_rect_to_layer_mask(l, canvas), canvas);
  // Gradient fills laid out over the whole canvas keep it.
  doc::Layer g{doc::LayerContent(doc::Fill{doc::Fill::Gradient{}})};
  g.mask = doc::layer_mask_new();
  raster::surface_fill_rect(g.mask->surface, Rect{10, 20, 30, 40}, std::array<float, 1>{1.0f});
  EXPECT_EQ(clip_rect_to_layer_mask(g, canvas), canvas);
}

// ---- Blend-if ---------------------------------------------------------------------

doc::Layer grey_ramp_layer() {
  // Column x has the grey value (90 + 10 x) / 255.
  return pattern_layer({0, 0, 4, 1}, [](int x, int) {
    const float v = (90.0f + 10.0f * static_cast<float>(x)) / 255.0f;
    return Rgba{v, v, v, 1.0f};
  });
}

TEST(BlendIf, ThisLayerBlackRange) {
  doc::Document d = make_doc(4, 1);
  d.layers.push_back(solid_layer({0, 0, 4, 1}, kBlue));
  d.layers.push_back(grey_ramp_layer());
  doc::blend_if_set_range(d.layers.back().blend_if, 0,
                          {doc::BlendRange{{100, 100}, {255, 255}}, doc::BlendRange{}});
  expect_px(compose_px(d, 0, 0), kBlue);  // 90: darker than 100, gone
  const float v1 = 100.0f / 255.0f;
  expect_px(compose_px(d, 1, 0), {v1, v1, v1, 1.0f});
  // A soft range fades linearly: 110 in (100, 120) is half.
  doc::blend_if_set_range(d.layers.back().blend_if, 0,
                          {doc::BlendRange{{100, 120}, {255, 255}}, doc::BlendRange{}});
  const float v2 = 110.0f / 255.0f;
  expect_px(compose_px(d, 2, 0), {v2 * 0.5f, v2 * 0.5f, v2 * 0.5f + 0.5f, 1.0f}, 1e-5f);
}

TEST(BlendIf, UnderlyingRangeAndIgnoredModes) {
  for (auto mode : {color::ColorMode::Rgb, color::ColorMode::Lab, color::ColorMode::Cmyk}) {
    doc::Document d = make_doc(4, 1, mode);
    d.layers.push_back(grey_ramp_layer());
    d.layers.push_back(solid_layer({0, 0, 4, 1}, kRed));
    // Show the layer only where the underlying grey is at most 100.
    doc::blend_if_set_range(d.layers.back().blend_if, 0,
                            {doc::BlendRange{}, doc::BlendRange{{0, 0}, {100, 100}}});
    const Rgba at3 = compose_px(d, 3, 0);
    if (mode == color::ColorMode::Rgb) {
      expect_px(compose_px(d, 0, 0), kRed);
      const float v = 120.0f / 255.0f;
      expect_px(at3, {v, v, v, 1.0f});
    } else {
      EXPECT_NEAR(at3[0], 1.0f, 1e-4f) << "blend-if has no effect in this mode";
    }
  }
}

// ---- Adjustment layers --------------------------------------------------------------

doc::Layer invert_layer() {
  return adjustment_layer(doc::Adjustment{doc::Adjustment::Invert{}});
}

TEST(AdjustmentLayers, OpacityMovesHalfwayAndAlphaStays) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, {0.2f, 0.4f, 1.0f, 0.5f}));
  d.layers.push_back(invert_layer());
  d.layers.back().opacity = 0.5f;
  expect_px(compose_px(d, 1, 1), {0.5f, 0.5f, 0.5f, 0.5f});
  d.layers.back().opacity = 0.0f;
  expect_px(compose_px(d, 1, 1), {0.2f, 0.4f, 1.0f, 0.5f});
  d.layers.back().opacity = 1.0f;
  d.layers.back().mask = left_half_mask();
  expect_px(compose_px(d, 0, 1), {0.8f, 0.6f, 0.0f, 0.5f});
  expect_px(compose_px(d, 3, 1), {0.2f, 0.4f, 1.0f, 0.5f});
  // Its blend mode mixes the adjusted colour with the backdrop.
  d.layers.back().mask.reset();
  d.layers.back().blend = BlendMode::Multiply;
  expect_px(compose_px(d, 1, 1), {0.2f * 0.8f, 0.4f * 0.6f, 0.0f, 0.5f});
}

TEST(AdjustmentLayers, ClippedAdjustmentOnlyChangesItsBase) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
  d.layers.push_back(solid_layer({0, 0, 2, 4}, {0.2f, 0.4f, 0.6f, 1.0f}));
  d.layers.push_back(invert_layer());
  d.layers.back().clipped = true;
  expect_px(compose_px(d, 0, 0), {0.8f, 0.6f, 0.4f, 1.0f});
  expect_px(compose_px(d, 3, 0), kBlue);
}

TEST(AdjustmentLayers, LayersClippedToAnAdjustment) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 2, 4}, kBlue));
  d.layers.push_back(invert_layer());
  d.layers.push_back(solid_layer({0, 0, 4, 4}, {0.0f, 1.0f, 0.0f, 0.5f}));
  d.layers.back().clipped = true;
  // Blue inverted to yellow, half green over it; nothing where there was
  // nothing to adjust.
  expect_px(compose_px(d, 0, 0), {0.5f, 1.0f, 0.0f, 1.0f});
  expect_px(compose_px(d, 3, 0), kClear);
}

}  // namespace
}  // namespace av::compose::testing
