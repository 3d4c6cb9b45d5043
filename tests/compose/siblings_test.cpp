// Sibling lists, clipping runs, knockout, channel restriction, re-quantisation,
// artboards and groups, through compose_region.

#include <gtest/gtest.h>

#include <cmath>

#include "compose/blend_pixel.h"
#include "compose/layer_compose.h"
#include "compose/siblings.h"
#include "compose_test_util.h"
#include "core/contract.h"

namespace av::compose::testing {
namespace {

using color::BlendMode;
using color::Rect;
using doc::Knockout;

const Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Rgba kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Rgba kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};

doc::Layer clipped(doc::Layer l) {
  l.clipped = true;
  return l;
}

doc::Layer background(Rgba c, Rect r = {0, 0, 4, 4}) {
  doc::Layer l = solid_layer(r, c, "Background");
  l.locks.transparency = true;
  return l;
}

TEST(ClippingRuns, HiddenBaseHidesItsClippedLayers) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 2, 4}, kBlue));
  d.layers.back().visible = false;
  d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kRed)));
  expect_px(compose_px(d, 0, 0), kClear);
}

TEST(ClippingRuns, ClippedLayerAtTheBottomIsOrdinary) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kRed)));
  expect_px(compose_px(d, 3, 3), kRed);
}

TEST(ClippingRuns, ClippedLayersKeepTheBaseAlpha) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 2, 4}, {0.0f, 0.0f, 1.0f, 0.5f}));
  d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kRed)));
  expect_px(compose_px(d, 0, 0), {1.0f, 0.0f, 0.0f, 0.5f});
  expect_px(compose_px(d, 3, 0), kClear);
}

// blendClipped off: each clipped layer shows by the base's own opacity;
// blendClipped on: the run is one layer at the base's opacity.
TEST(ClippingRuns, BlendClippedOnAndOff) {
  for (bool blend_clipped : {false, true}) {
    doc::Document d = make_doc(4, 4);
    d.layers.push_back(solid_layer({0, 0, 2, 4}, kBlue));
    d.layers.back().opacity = 0.5f;
    d.layers.back().advanced.blendClipped = blend_clipped;
    d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kRed)));
    if (blend_clipped) {
      expect_px(compose_px(d, 1, 1), {1.0f, 0.0f, 0.0f, 0.5f});
    } else {
      expect_px(compose_px(d, 1, 1), {2.0f / 3.0f, 0.0f, 1.0f / 3.0f, 0.75f});
    }
    expect_px(compose_px(d, 3, 1), kClear);
  }
}

// ---- Knockout -----------------------------------------------------------------

doc::Layer knockout_layer(Knockout k, Rgba c = kRed) {
  doc::Layer l = solid_layer({0, 0, 4, 4}, c, "ko");
  l.advanced.knockout = k;
  l.fill_opacity = 0.0f;
  return l;
}

TEST(Knockout, DeepAtTheRootRevealsTheBackgroundLayer) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(background(kWhite));
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kGreen));
  d.layers.push_back(knockout_layer(Knockout::Deep, {1.0f, 0.0f, 0.0f, 0.5f}));
  expect_px(compose_px(d, 1, 1), {0.5f, 1.0f, 0.5f, 1.0f});
  d.layers.back() = knockout_layer(Knockout::Deep);
  expect_px(compose_px(d, 1, 1), kWhite);
  // Shallow at the root reveals the same floor.
  d.layers.back() = knockout_layer(Knockout::Shallow);
  expect_px(compose_px(d, 1, 1), kWhite);
  // Not a Background layer any more: transparency.
  for (auto change : {0, 1, 2, 3}) {
    doc::Document e = d;
    doc::Layer& b = e.layers.front();
    if (change == 0) b.name = "background";
    if (change == 1) b.locks.transparency = false;
    if (change == 2) b.visible = false;
    if (change == 3) b.clipped = true;
    expect_px(compose_px(e, 1, 1), kClear, 1e-6f, "change " + std::to_string(change));
  }
}

TEST(Knockout, ShallowInPassThroughGroupRevealsWhatLayBeneathTheGroup) {
  for (Knockout k : {Knockout::Shallow, Knockout::Deep}) {
    doc::Document d = make_doc(4, 4);
    d.layers.push_back(background(kWhite));
    d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
    std::vector<doc::Layer> kids;
    kids.push_back(solid_layer({0, 0, 4, 4}, kGreen));
    kids.push_back(knockout_layer(k));
    d.layers.push_back(group_layer(std::move(kids)));
    expect_px(compose_px(d, 2, 2), k == Knockout::Shallow ? kBlue : kWhite);
  }
}

TEST(Knockout, InsideAnIsolatedGroupRevealsTransparency) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(background(kWhite));
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
  std::vector<doc::Layer> kids;
  kids.push_back(solid_layer({0, 0, 4, 4}, kGreen));
  kids.push_back(knockout_layer(Knockout::Deep));
  d.layers.push_back(group_layer(std::move(kids), BlendMode::Normal));
  expect_px(compose_px(d, 2, 2), kBlue);
}

TEST(Knockout, PartialOpacityLeavesPartOfThePunchedBackdrop) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kGreen));
  doc::Layer top = solid_layer({0, 0, 4, 4}, kRed);
  top.advanced.knockout = Knockout::Deep;
  top.opacity = 0.25f;
  d.layers.push_back(std::move(top));
  expect_px(compose_px(d, 0, 0), {0.25f, 0.75f, 0.0f, 1.0f});
}

// Knockout of a layer clipped to a base punches through to the base as it
// was before the clipped layers.
TEST(Knockout, ClippedLayersPunchToTheBase) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
  d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kGreen)));
  doc::Layer ko = clipped(knockout_layer(Knockout::Deep));
  d.layers.push_back(std::move(ko));
  expect_px(compose_px(d, 0, 0), kBlue);
}

// ---- Channels, quantisation -------------------------------------------------------

TEST(ExcludedChannels, RedLeftOutInRgbOnly) {
  for (auto mode : {color::ColorMode::Rgb, color::ColorMode::Lab, color::ColorMode::Cmyk}) {
    doc::Document d = make_doc(2, 2, mode);
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.2f, 0.4f, 0.6f, 0.5f}));
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.9f, 0.8f, 0.7f, 1.0f}));
    d.layers.back().excluded_channels = 1;
    const Rgba got = compose_px(d, 0, 0);
    if (mode == color::ColorMode::Rgb) {
      expect_px(got, {0.2f, 0.8f, 0.7f, 1.0f});
    } else if (mode == color::ColorMode::Lab) {
      EXPECT_NEAR(got[0], 0.9f, 1e-4f);  // Lab mixing, but red is not held back
    } else {
      expect_px(got, {0.9f, 0.8f, 0.7f, 1.0f});
    }
  }
}

TEST(Requantisation, AdjustmentLayersLeaveTheDepthGrid) {
  struct Case {
    color::SampleDepth depth;
    float levels;
  };
  for (const Case& c :
       {Case{color::SampleDepth::U8, 255.0f}, Case{color::SampleDepth::U16, 32768.0f},
        Case{color::SampleDepth::F32, 0.0f}}) {
    doc::Document d = make_doc(2, 2, color::ColorMode::Rgb, c.depth);
    d.layers.push_back(solid_layer({0, 0, 2, 2}, {0.3f, 0.61f, 0.1f, 0.3f}));
    d.layers.push_back(adjustment_layer(doc::Adjustment{doc::Adjustment::Invert{}}));
    const Rgba got = compose_px(d, 1, 1);
    if (c.levels == 0.0f) {
      expect_px(got, {0.7f, 0.39f, 0.9f, 0.3f}, 1e-6f);
      continue;
    }
    for (int ch = 0; ch < 4; ++ch) {
      const float v = got[ch] * c.levels;
      EXPECT_EQ(v, std::round(v)) << "channel " << ch;
    }
    EXPECT_NEAR(got[3], 0.3f, 0.5f / c.levels);
  }
}

// ---- Artboards and groups -----------------------------------------------------------

TEST(Artboards, WhiteBackgroundInsideTheRectOnly) {
  doc::Document d = make_doc(4, 4);
  std::vector<doc::Layer> kids;
  kids.push_back(solid_layer({0, 0, 4, 4}, {1.0f, 0.0f, 0.0f, 0.5f}));
  doc::Layer g = group_layer(std::move(kids));
  std::get<doc::GroupContent>(g.content.value).artboard = doc::Artboard{
      Rect{1, 1, 3, 3}, doc::ArtboardBackground{doc::ArtboardBackground::White{}}, ""};
  d.layers.push_back(std::move(g));
  expect_px(compose_px(d, 1, 1), {1.0f, 0.5f, 0.5f, 1.0f});
  expect_px(compose_px(d, 0, 0), kClear);
  expect_px(compose_px(d, 3, 3), kClear);
}

TEST(Groups, PassThroughIsTheSameAsTheLayersThemselves) {
  doc::Document flat = make_doc(4, 4);
  flat.layers.push_back(solid_layer({0, 0, 4, 4}, {0.2f, 0.4f, 0.8f, 0.7f}));
  flat.layers.push_back(solid_layer({1, 0, 4, 4}, {0.9f, 0.5f, 0.1f, 0.6f}));
  flat.layers.back().blend = BlendMode::Multiply;
  doc::Document grouped = make_doc(4, 4);
  grouped.layers.push_back(flat.layers[0]);
  std::vector<doc::Layer> kids{flat.layers[1]};
  grouped.layers.push_back(group_layer(std::move(kids)));
  expect_same(compose_region(flat, {0, 0, 4, 4}, 256), compose_region(grouped, {0, 0, 4, 4}, 256));
}

TEST(Groups, IsolatedGroupsBlendTheirChildrenAmongThemselves) {
  const Rgba back{0.2f, 0.4f, 0.8f, 1.0f};
  const Rgba child{0.9f, 0.5f, 0.1f, 1.0f};
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, back));
  std::vector<doc::Layer> kids{solid_layer({0, 0, 4, 4}, child)};
  kids.back().blend = BlendMode::Multiply;  // over nothing inside the group
  d.layers.push_back(group_layer(std::move(kids), BlendMode::Normal));
  expect_px(compose_px(d, 0, 0), child);
  // A pass-through group with fill opacity below 1 is isolated too.
  std::get<doc::GroupContent>(d.layers.back().content.value).children.back().blend =
      BlendMode::Normal;
  d.layers.back().blend = BlendMode::PassThrough;
  d.layers.back().fill_opacity = 0.5f;
  expect_px(compose_px(d, 0, 0), composite(BlendMode::Normal, back, child, 0.5f));
}

TEST(Groups, PassThroughWithOpacityAndMask) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
  std::vector<doc::Layer> kids{solid_layer({0, 0, 4, 4}, kRed)};
  doc::Layer g = group_layer(std::move(kids));
  g.opacity = 0.5f;
  g.mask = doc::layer_mask_new();
  raster::surface_fill_rect(g.mask->surface, Rect{2, 0, 4, 4}, std::array<float, 1>{1.0f});
  d.layers.push_back(std::move(g));
  expect_px(compose_px(d, 0, 0), kBlue);
  expect_px(compose_px(d, 3, 0), {0.5f, 0.0f, 0.5f, 1.0f});
}

// Clipped layers over a pass-through group add what they add to the group
// seen as an isolated Normal layer.
TEST(Groups, ClippedToAPassThroughGroup) {
  doc::Document d = make_doc(4, 4);
  d.layers.push_back(solid_layer({0, 0, 4, 4}, kBlue));
  std::vector<doc::Layer> kids{solid_layer({0, 0, 2, 4}, kGreen)};
  d.layers.push_back(group_layer(std::move(kids)));
  d.layers.push_back(clipped(solid_layer({0, 0, 4, 4}, kRed)));
  expect_px(compose_px(d, 0, 0), kRed);
  expect_px(compose_px(d, 3, 0), kBlue);
}

// ---- Dissolve and blend_into -----------------------------------------------------------

TEST(BlendInto, DissolveTakesWholePixelsByPosition) {
  RgbaRegion back{std::vector<Rgba>(64 * 64, kBlue), Rect{10, 20, 74, 84}};
  const std::vector<Rgba> src(64 * 64, {1.0f, 0.0f, 0.0f, 0.5f});
  blend_into(back, src, BlendMode::Dissolve, 1.0f, 1.0f);
  std::size_t red = 0;
  for (const Rgba& p : back.pixels) {
    ASSERT_TRUE(p == kBlue || p == kRed);
    red += p == kRed;
  }
  EXPECT_GT(red, 64u * 64u * 4 / 10);
  EXPECT_LT(red, 64u * 64u * 6 / 10);
  // Full alpha at full opacity takes every pixel.
  RgbaRegion all{std::vector<Rgba>(16, kBlue), Rect{0, 0, 4, 4}};
  blend_into(all, std::vector<Rgba>(16, kRed), BlendMode::Dissolve, 1.0f, 1.0f);
  for (const Rgba& p : all.pixels) EXPECT_EQ(p, kRed);
  EXPECT_THROW(blend_into(all, std::vector<Rgba>(15, kRed), BlendMode::Normal, 1.0f, 1.0f),
               core::ContractViolation);
}

// ---- Bounds ------------------------------------------------------------------------

TEST(LayerBounds, PixelAndComposeBounds) {
  const Rect limit{-100, -100, 100, 100};
  EXPECT_EQ(layer_pixel_bounds(group_layer({}), limit), Rect{});
  doc::Layer fill{doc::LayerContent(doc::Fill{doc::Fill::Solid{}})};
  EXPECT_EQ(layer_pixel_bounds(fill, limit), limit);
  const doc::Layer raster = solid_layer({3, 4, 10, 12}, kRed);
  EXPECT_EQ(layer_pixel_bounds(raster, limit), (Rect{3, 4, 10, 12}));
  EXPECT_EQ(layer_compose_bounds(raster, Rect{0, 0, 5, 5}), (Rect{3, 4, 5, 5}));
  EXPECT_EQ(layer_compose_bounds(raster, Rect{20, 20, 30, 30}), Rect{});
  // An opaque surround is unbounded.
  doc::Layer opaque{doc::LayerContent(
      raster::surface_new_with_default(kRgbaF32, std::array<float, 4>{1, 1, 1, 1}))};
  EXPECT_FALSE(layer_compose_bounds(opaque, limit).has_value());
}

// Fault mended: an adjustment layer changes everything below it, so its
// compose bounds are unbounded, and so are those of a group that holds a
// visible one.
TEST(LayerBounds, AdjustmentLayersAreUnbounded) {
  const Rect limit{0, 0, 50, 50};
  const doc::Layer adj = adjustment_layer(doc::Adjustment{doc::Adjustment::Invert{}});
  EXPECT_FALSE(layer_compose_bounds(adj, limit).has_value());
  EXPECT_FALSE(layer_paints_nothing_in(adj, Rect{1000, 1000, 1001, 1001}));
  std::vector<doc::Layer> kids{solid_layer({1, 1, 3, 3}, kRed), adj};
  doc::Layer g = group_layer(kids);
  EXPECT_FALSE(layer_compose_bounds(g, limit).has_value());
  std::get<doc::GroupContent>(g.content.value).children.back().visible = false;
  EXPECT_EQ(layer_compose_bounds(g, limit), (Rect{1, 1, 3, 3}));
}

}  // namespace
}  // namespace av::compose::testing
