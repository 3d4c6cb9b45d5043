#include <gtest/gtest.h>

#include <vector>

#include "compose/effect_map_set.h"
#include "compose/fx_bevel.h"
#include "compose/fx_pattern.h"
#include "compose/layer_effects.h"
#include "doc/layer.h"
#include "raster/region.h"

namespace av::compose {
namespace {

using color::BlendMode;

color::Color rgb(float r, float g, float b) {
  return {color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f};
}

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kRed{1, 0, 0, 1};
constexpr Rgba kClear{0, 0, 0, 0};

// A row of `n` pixels at y = 0: the layer is opaque red on pixels [lo, hi),
// the backdrop opaque white. Effects and their maps are added by each case;
// the maps are built by hand so that every expected pixel follows from the
// stacking rules alone.
struct Row {
  explicit Row(std::size_t n, std::size_t lo, std::size_t hi)
      : rect{0, 0, static_cast<std::int32_t>(n), 1} {
    pixels.rect = rect;
    pixels.pixels.assign(n, kClear);
    for (std::size_t i = lo; i < hi; ++i) pixels.pixels[i] = kRed;
    backdrop.rect = rect;
    backdrop.pixels.assign(n, kWhite);
    fx.region = rect;
    fx.shape = Map(static_cast<std::uint32_t>(n), 1, 0.0f);
    for (std::size_t i = lo; i < hi; ++i) fx.shape.values[i] = 1.0f;
  }
  template <typename T>
  T& add(T effect, std::vector<float> map = {}, std::vector<float> map2 = {}) {
    doc::Effect e;
    e.fx = std::move(effect);
    layer.effects.items.push_back(std::move(e));
    std::vector<Map> maps;
    if (!map.empty()) maps.emplace_back(map, rect.width(), 1);
    if (!map2.empty()) maps.emplace_back(map2, rect.width(), 1);
    fx.effect_maps.push_back(std::move(maps));
    fx.bevel_placement.push_back(0);
    return std::get<T>(layer.effects.items.back().fx);
  }
  std::vector<Rgba> run(const ShapeStrokePixels* stroke = nullptr,
                        PatternCache* patterns = nullptr) {
    composite_with_effects(layer, pixels, backdrop, fx, rect, patterns, stroke);
    return backdrop.pixels;
  }
  std::vector<float> filled(float v) const { return std::vector<float>(rect.width(), v); }

  color::Rect rect;
  doc::Layer layer;
  RgbaRegion pixels;
  RgbaRegion backdrop;
  FxMaps fx;
};

void expect_px(const Rgba& got, const Rgba& want, const char* what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << what << " channel " << c;
}

doc::Effect::DropShadow shadow(color::Color c, bool knocks_out) {
  doc::Effect::DropShadow s;
  s.color = c;
  s.knocks_out = knocks_out;
  return s;
}

TEST(LayerEffects, DropShadowBeneathAndKnockout) {
  for (const bool knocks : {false, true}) {
    Row r(3, 2, 3);
    r.layer.fill_opacity = 0.0f;
    r.add(shadow(rgb(0, 0, 0), knocks), r.filled(0.5f));
    const auto out = r.run();
    expect_px(out[0], {0.5f, 0.5f, 0.5f, 1}, "beside the layer");
    // Under the (now invisible) layer the shadow shows only without knockout.
    expect_px(out[2], knocks ? kWhite : Rgba{0.5f, 0.5f, 0.5f, 1}, "under the layer");
  }
  Row full(3, 2, 3);  // fill opacity 1: knockout changes nothing
  full.add(shadow(rgb(0, 0, 0), true), full.filled(0.5f));
  const auto out = full.run();
  expect_px(out[0], {0.5f, 0.5f, 0.5f, 1}, "beside");
  expect_px(out[2], kRed, "layer");
}

TEST(LayerEffects, FirstListedOfAKindIsOnTop) {
  Row r(2, 1, 2);
  r.add(shadow(rgb(1, 0, 0), false), r.filled(1.0f));
  r.add(shadow(rgb(0, 0, 1), false), r.filled(1.0f));
  expect_px(r.run()[0], kRed, "first shadow on top");
}

TEST(LayerEffects, FillOpacityAndBlendInterior) {
  for (const bool interior : {false, true}) {
    Row r(2, 1, 2);
    r.layer.fill_opacity = 0.5f;
    r.layer.advanced.blendInterior = interior;
    doc::Effect::ColorOverlay o;
    o.color = rgb(0, 1, 0);
    r.add(o);
    const auto out = r.run();
    // Off: the overlay shows fully over the half-transparent layer; on: it
    // fades with the fill.
    expect_px(out[1], interior ? Rgba{0.5f, 1, 0.5f, 1} : Rgba{0, 1, 0, 1}, "overlay");
    expect_px(out[0], kWhite, "outside");
  }
  Row r(2, 1, 2);
  r.layer.fill_opacity = 0.5f;
  r.layer.advanced.blendInterior = true;
  doc::Effect::InnerShadow s;
  s.color = rgb(0, 0, 0);
  r.add(s, r.filled(1.0f));
  expect_px(r.run()[1], {0, 0, 0, 1}, "inner shadow not faded by the fill");
}

TEST(LayerEffects, InteriorEffectsAreRelativeToTheLayerAlpha) {
  Row r(3, 1, 3);
  r.pixels.pixels[2][3] = 0.5f;  // a half-transparent pixel
  r.fx.shape.values[2] = 0.5f;
  doc::Effect::Satin s;
  s.color = rgb(0, 0, 0);
  r.add(s, {0.0f, 0.5f, 0.25f});
  const auto out = r.run();
  expect_px(out[0], kWhite, "outside");
  expect_px(out[1], {0.5f, 0, 0, 1}, "satin at half");
  // Relative coverage 0.25 / 0.5 = 0.5 on the layer's half-alpha pixel.
  expect_px(out[2], {0.75f, 0.5f, 0.5f, 1}, "satin on a half pixel");
}

TEST(LayerEffects, GlowsPaintBeneathAndInside) {
  Row r(3, 1, 3);
  doc::Effect::OuterGlow og;
  og.paint.paint = rgb(0, 1, 0);
  r.add(og, {0.5f, 1.0f, 1.0f});
  doc::Effect::InnerGlow ig;
  ig.paint.paint = rgb(0, 0, 1);
  r.add(ig, {0.0f, 0.0f, 0.5f});
  const auto out = r.run();
  expect_px(out[0], {0.5f, 1, 0.5f, 1}, "outer glow");
  expect_px(out[1], kRed, "layer hides the outer glow");
  expect_px(out[2], {0.5f, 0, 0.5f, 1}, "inner glow");
}

TEST(LayerEffects, GradientAndPatternOverlays) {
  Row r(4, 0, 4);
  doc::Effect::GradientOverlay go;
  go.gradient.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  go.gradient.angle = 0.0f;
  r.add(go);
  const auto out = r.run();
  for (int x = 0; x < 4; ++x)
    expect_px(out[x], {x / 4.0f, x / 4.0f, x / 4.0f, 1}, "gradient across the frame");

  std::vector<doc::Pattern> patterns(1);
  patterns[0].id = "p";
  patterns[0].width = 2;
  patterns[0].height = 1;
  patterns[0].surface = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::F32, true});
  raster::surface_write_region_f32(patterns[0].surface, {0, 0, 2, 1},
                                   std::vector<float>{0, 0, 1, 1, 0, 1, 0, 1});
  PatternCache cache(&patterns);
  Row p(4, 0, 4);
  doc::Effect::PatternOverlay po;
  po.id = "p";
  po.phase = {1.0f, 0.0f};
  p.add(po);
  const auto pat = p.run(nullptr, &cache);
  expect_px(pat[0], {0, 1, 0, 1}, "phase shifts the pattern");
  expect_px(pat[1], {0, 0, 1, 1}, "blue texel");
}

TEST(LayerEffects, OutsideStrokesShareCoverage) {
  Row r(10, 0, 2);
  std::vector<float> d(10, 0.0f);
  for (int x = 2; x < 10; ++x) d[x] = static_cast<float>(x - 1);
  r.fx.outside_distance = d;
  r.fx.inside_distance = std::vector<float>(10, 0.0f);
  doc::Effect::Stroke a;
  a.size = 3.0f;
  a.paint.paint = rgb(1, 0, 0);
  r.add(a);
  doc::Effect::Stroke b;
  b.size = 6.0f;
  b.paint.paint = rgb(0, 0, 1);
  r.add(b);
  r.pixels.pixels[0] = r.pixels.pixels[1] = {0, 1, 0, 1};
  const auto out = r.run();
  expect_px(out[1], {0, 1, 0, 1}, "layer");
  expect_px(out[2], kRed, "first stroke covers its band");
  expect_px(out[3], kRed, "first stroke");
  expect_px(out[4], {0.5f, 0, 0.5f, 1}, "half of each");
  expect_px(out[6], {0, 0, 1, 1}, "second stroke beyond the first");
  expect_px(out[7], {0.5f, 0.5f, 1, 1}, "second stroke's edge");
  expect_px(out[8], kWhite, "beyond both");
}

TEST(LayerEffects, OutsideStrokeFillsWhatAHalfPixelLeaves) {
  Row r(2, 0, 1);
  r.pixels.pixels[0][3] = 0.25f;
  r.fx.shape.values[0] = 0.25f;
  r.fx.outside_distance = std::vector<float>{0.0f, 1.0f};
  doc::Effect::Stroke s;
  s.size = 1.0f;
  s.paint.paint = rgb(0, 0, 1);
  r.add(s);
  r.backdrop.pixels.assign(2, kClear);
  const auto out = r.run();
  // The stroke takes exactly the uncovered 0.75 beneath the layer pixel.
  expect_px(out[0], {0.25f, 0, 0.75f, 1}, "stroke under the half pixel");
}

TEST(LayerEffects, InsideStrokeBand) {
  Row r(4, 0, 4);
  r.fx.inside_distance = std::vector<float>{0.5f, 1.0f, 2.5f, 0.5f};
  r.fx.outside_distance = std::vector<float>(4, 0.0f);
  doc::Effect::Stroke s;
  s.size = 1.0f;
  s.position = doc::StrokePosition::Inside;
  s.paint.paint = rgb(0, 0, 0);
  r.add(s);
  const auto out = r.run();
  expect_px(out[0], {0, 0, 0, 1}, "edge");
  expect_px(out[1], {0.5f, 0, 0, 1}, "half band");
  expect_px(out[2], kRed, "inside the band");
}

TEST(LayerEffects, BevelPlacements) {
  struct Case {
    BevelPlacement placement;
    Rgba outside, on_layer;
  };
  const Rgba grey{0.5f, 0.5f, 0.5f, 1};
  for (const Case& c :
       {Case{BevelPlacement::Interior, grey, kWhite}, Case{BevelPlacement::Beneath, kWhite, kRed},
        Case{BevelPlacement::Over, kWhite, kWhite}}) {
    Row r(2, 1, 2);
    r.backdrop.pixels.assign(2, grey);
    doc::Effect::BevelEmboss b;
    b.highlight_color = rgb(1, 1, 1);
    r.add(b, r.filled(1.0f), r.filled(0.0f));
    r.fx.bevel_placement.back() = static_cast<std::uint8_t>(c.placement);
    const auto out = r.run();
    expect_px(out[0], c.outside, "outside the layer");
    expect_px(out[1], c.on_layer, "on the layer");
  }
}

TEST(LayerEffects, ShapeStrokePixelsAndTransparencyShapes) {
  Row r(2, 0, 2);
  r.layer.content = doc::LayerContent(doc::ShapeContent{});
  ShapeStrokePixels stroke;
  stroke.pixels = {{0, 0, 1, 0.5f}, kClear};
  doc::Effect::ColorOverlay o;
  o.common.opacity = 0.0f;
  r.add(o);
  const auto out = r.run(&stroke);
  expect_px(out[0], {0.5f, 0, 0.5f, 1}, "stroke over the fill");
  expect_px(out[1], kRed, "fill alone");

  // Transparency shapes off: the effects' own shape decides what is inside.
  Row t(2, 0, 1);
  t.layer.advanced.transparencyShapes = false;
  t.fx.shape.values = {0.0f, 1.0f};
  doc::Effect::ColorOverlay g;
  g.color = rgb(0, 1, 0);
  t.add(g);
  const auto o2 = t.run();
  expect_px(o2[0], kWhite, "outside the shape plane");
  expect_px(o2[1], {0, 1, 0, 1}, "the overlay fills the shape plane");
}

TEST(LayerEffects, OpacityPassThroughAndMode) {
  Row zero(2, 0, 2);
  zero.layer.opacity = 0.0f;
  zero.add(shadow(rgb(0, 0, 0), false), zero.filled(1.0f));
  EXPECT_EQ(zero.run(), zero.backdrop.pixels);
  EXPECT_EQ(zero.backdrop.pixels[0], kWhite);

  Row half(1, 0, 1);
  half.layer.opacity = 0.5f;
  half.layer.blend = BlendMode::PassThrough;
  half.add(shadow(rgb(0, 0, 0), false), half.filled(0.0f));
  expect_px(half.run()[0], {1, 0.5f, 0.5f, 1}, "pass-through as normal at half opacity");

  Row mul(1, 0, 1);
  mul.layer.blend = BlendMode::Multiply;
  mul.backdrop.pixels = {{0.5f, 0.5f, 0.5f, 1}};
  mul.add(shadow(rgb(0, 0, 0), false), mul.filled(0.0f));
  expect_px(mul.run()[0], {0.5f, 0, 0, 1}, "multiply");
}

}  // namespace
}  // namespace av::compose
