// The compositor's caches and helpers around it: cached content bounds, the
// feathered mask cache, preview proxies, masks that hide effects, spot-ink
// previews and the document knockout backdrop.

#include <gtest/gtest.h>

#include <thread>

#include "compose/content_bounds.h"
#include "compose/context.h"
#include "compose/fx_pattern.h"
#include "compose/hide_effects.h"
#include "compose/mask_cache.h"
#include "compose/masks.h"
#include "compose/proxy.h"
#include "compose/spot_ink.h"
#include "compose_test_util.h"

namespace av::compose::testing {
namespace {

using color::Rect;

const Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
const color::PixelFormat kGreyU8{color::ColorMode::Grayscale, color::SampleDepth::U8, false};

// ---- Content bounds -------------------------------------------------------------

TEST(ContentBounds, TilesAndDefaults) {
  raster::Surface s = raster::surface_new(kGreyU8);
  EXPECT_EQ(cached_content_bounds(s), Rect{});
  raster::surface_set_pixel_f32(s, 300, 10, std::array<float, 1>{1.0f});
  EXPECT_EQ(cached_content_bounds(s), (Rect{300, 10, 301, 11}));
  EXPECT_EQ(cached_content_bounds(s), raster::surface_content_bounds(s));  // from the cache
  raster::surface_set_pixel_f32(s, -256, -256, std::array<float, 1>{0.5f});
  EXPECT_EQ(cached_content_bounds(s), (Rect{-256, -256, 301, 11}));
  raster::Surface neg = raster::surface_new(kGreyU8);
  raster::surface_set_pixel_f32(neg, -256, -256, std::array<float, 1>{0.5f});
  EXPECT_EQ(cached_content_bounds(neg), (Rect{-256, -256, -255, -255}));
  // Tiles equal to the default pixel.
  raster::Surface zero = raster::surface_new(kGreyU8);
  raster::surface_fill_rect(zero, Rect{0, 0, 256, 256}, std::array<float, 1>{0.0f});
  ASSERT_EQ(zero.tile_count(), 1u);
  EXPECT_EQ(cached_content_bounds(zero), Rect{});
}

// The same tile against another default pixel is scanned again.
TEST(ContentBounds, SameTileOtherDefault) {
  raster::Surface black = raster::surface_new(kGreyU8);
  raster::surface_fill_rect(black, Rect{0, 0, 256, 256}, std::array<float, 1>{0.0f});
  raster::surface_set_pixel_f32(black, 5, 6, std::array<float, 1>{1.0f});
  EXPECT_EQ(cached_content_bounds(black), (Rect{5, 6, 6, 7}));
  raster::Surface white = raster::surface_new_with_default(kGreyU8, std::array<float, 1>{1.0f});
  white.insert_tile(0, 0, black.tiles().begin()->second);  // shares the tile
  EXPECT_EQ(cached_content_bounds(white), (Rect{0, 0, 256, 256}));
  EXPECT_EQ(cached_content_bounds(black), (Rect{5, 6, 6, 7}));
}

TEST(ContentBounds, WhiteMaskReportsWhereItIsNotWhite) {
  doc::Mask m;  // reveals everything
  raster::surface_fill_rect(m.surface, Rect{10, 10, 20, 12}, std::array<float, 1>{0.25f});
  EXPECT_EQ(cached_content_bounds(m.surface), (Rect{10, 10, 20, 12}));
}

// ---- Feathered mask cache -----------------------------------------------------------

doc::Layer masked_layer(float feather) {
  doc::Layer l = solid_layer({0, 0, 8, 8}, kRed);
  l.mask = doc::layer_mask_new();
  raster::surface_fill_rect(l.mask->surface, Rect{0, 0, 4, 8}, std::array<float, 1>{1.0f});
  l.mask->feather = feather;
  return l;
}

const void* first_tile(const raster::Surface& s) {
  return s.tiles().empty() ? nullptr : s.tiles().begin()->second.identity();
}

TEST(MaskCache, WhichMasksQualify) {
  const Rect canvas{0, 0, 8, 8};
  EXPECT_FALSE(feathered_mask_surface(masked_layer(0.0f), canvas).has_value());
  EXPECT_TRUE(feathered_mask_surface(masked_layer(0.5f), canvas).has_value());
  doc::Layer v = solid_layer({0, 0, 8, 8}, kRed);
  v.vector_mask = doc::VectorMask{};
  v.vector_mask->enabled = false;
  EXPECT_FALSE(feathered_mask_surface(v, canvas).has_value());
  v.vector_mask->enabled = true;  // qualifies even without a feather
  EXPECT_TRUE(feathered_mask_surface(v, canvas).has_value());
}

TEST(MaskCache, HitsClearAndRebuild) {
  mask_cache_clear();
  const Rect canvas{0, 0, 8, 8};
  const doc::Layer l = masked_layer(1.0f);
  const auto a = feathered_mask_surface(l, canvas);
  const auto b = feathered_mask_surface(l, canvas);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(first_tile(*a), first_tile(*b));
  EXPECT_EQ(mask_cache_entry_count(), 1u);
  const std::uint64_t bytes = mask_cache_bytes();
  EXPECT_GT(bytes, 0u);
  // Painting the mask (a new tile) is a new key.
  doc::Layer painted = l;
  raster::surface_set_pixel_f32(painted.mask->surface, 6, 6, std::array<float, 1>{1.0f});
  EXPECT_NE(first_tile(*feathered_mask_surface(painted, canvas)), first_tile(*a));
  EXPECT_EQ(mask_cache_clear(), mask_cache_bytes());
  EXPECT_EQ(mask_cache_clear(), 0u);
  EXPECT_NE(first_tile(*feathered_mask_surface(l, canvas)), first_tile(*a));
}

TEST(MaskCache, LeastRecentlyUsedIsEvicted) {
  mask_cache_clear();
  const Rect canvas{0, 0, 8, 8};
  std::vector<doc::Layer> layers;
  std::vector<raster::Surface> kept;  // keeps tile addresses from being reused
  std::vector<const void*> tiles;
  for (int i = 0; i < 65; ++i) layers.push_back(masked_layer(1.0f));
  for (int i = 0; i < 64; ++i) {
    kept.push_back(*feathered_mask_surface(layers[i], canvas));
    tiles.push_back(first_tile(kept.back()));
  }
  EXPECT_EQ(mask_cache_entry_count(), 64u);
  (void)feathered_mask_surface(layers[0], canvas);  // used again: now the newest
  (void)feathered_mask_surface(layers[64], canvas);
  EXPECT_EQ(mask_cache_entry_count(), 64u);
  EXPECT_EQ(first_tile(*feathered_mask_surface(layers[0], canvas)), tiles[0]);  // kept
  EXPECT_NE(first_tile(*feathered_mask_surface(layers[1], canvas)), tiles[1]);  // evicted, rebuilt
  mask_cache_clear();
}

TEST(MaskCache, ConcurrentRequestsShareOneBuild) {
  mask_cache_clear();
  const doc::Layer l = masked_layer(3.0f);
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      seen[t] = first_tile(*feathered_mask_surface(l, Rect{0, 0, 8, 8}));
    });
  }
  for (auto& th : threads) th.join();
  for (const void* s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(mask_cache_entry_count(), 1u);
}

// ---- Proxies ------------------------------------------------------------------------

TEST(Proxy, SizesAndSampling) {
  doc::Document d = make_doc(1001, 999);
  EXPECT_EQ(proxy_document(d, 2).size, (doc::Size{501, 500}));
  EXPECT_EQ(proxy_document(d, 1).size, d.size);
  EXPECT_EQ(proxy_document(d, 0).size, d.size);

  raster::Surface s = raster::surface_new(kGreyU8);
  for (int x = 3; x < 10; ++x)
    raster::surface_set_pixel_f32(s, x, 0, std::array<float, 1>{x / 255.0f});
  const raster::Surface p = proxy_surface(s, 4);
  EXPECT_EQ(raster::surface_content_bounds(p),
            (Rect{1, 0, 3, 1}));  // dest 0..3, column 0 is default
  std::array<float, 1> v{};
  raster::surface_pixel_f32(p, 1, 0, v);
  EXPECT_FLOAT_EQ(v[0], 4 / 255.0f);
  raster::surface_pixel_f32(p, 2, 0, v);
  EXPECT_FLOAT_EQ(v[0], 8 / 255.0f);

  raster::Surface neg = raster::surface_new(kGreyU8);
  for (int x = -5; x < 0; ++x)
    raster::surface_set_pixel_f32(neg, x, 0, std::array<float, 1>{(10 - x) / 255.0f});
  const raster::Surface pn = proxy_surface(neg, 4);
  raster::surface_pixel_f32(pn, -2, 0, v);
  EXPECT_FLOAT_EQ(v[0], 0.0f);  // input column -8: the default pixel
  raster::surface_pixel_f32(pn, -1, 0, v);
  EXPECT_FLOAT_EQ(v[0], 14 / 255.0f);

  const raster::Surface white =
      raster::surface_new_with_default(kGreyU8, std::array<float, 1>{1.0f});
  const raster::Surface pw = proxy_surface(white, 3);
  EXPECT_EQ(pw.tile_count(), 0u);
  EXPECT_EQ(raster::surface_default_pixel_f32(pw), (std::vector<float>{1.0f}));
}

TEST(Proxy, LayersArtboardsAndUnchangedSettings) {
  doc::Document d = make_doc(40, 40);
  std::vector<doc::Layer> kids{solid_layer({0, 0, 8, 8}, kRed)};
  kids.back().mask = doc::layer_mask_new();
  kids.back().mask->feather = 3.0f;
  kids.back().mask->density = 0.5f;
  doc::Layer g = group_layer(std::move(kids));
  std::get<doc::GroupContent>(g.content.value).artboard =
      doc::Artboard{Rect{-5, -5, 10, 10}, doc::ArtboardBackground{}, ""};
  d.layers.push_back(std::move(g));
  const doc::Document p = proxy_document(d, 4);
  const auto& pg = std::get<doc::GroupContent>(p.layers[0].content.value);
  EXPECT_EQ(pg.artboard->rect, (Rect{-1, -1, 3, 3}));
  EXPECT_EQ(cached_content_bounds(std::get<raster::Surface>(pg.children[0].content.value)),
            (Rect{0, 0, 2, 2}));
  EXPECT_EQ(pg.children[0].mask->feather, 3.0f);
  EXPECT_EQ(pg.children[0].mask->density, 0.5f);
  EXPECT_EQ(pg.children[0].id,
            std::get<doc::GroupContent>(d.layers[0].content.value).children[0].id);
}

TEST(Proxy, WhichDocumentsAreSupported) {
  doc::Document d = make_doc(10, 10);
  EXPECT_TRUE(proxy_supported(d));
  doc::Layer l = solid_layer({0, 0, 2, 2}, kRed);
  l.effects.items.push_back(doc::Effect{doc::Effect::DropShadow{}});
  l.effects.enabled = false;  // effects hidden
  d.layers.push_back(l);
  EXPECT_TRUE(proxy_supported(d));
  d.layers.back().effects.enabled = true;
  d.layers.back().visible = false;  // an enabled effect, even hidden
  EXPECT_FALSE(proxy_supported(d));
  std::get<doc::Effect::DropShadow>(d.layers.back().effects.items[0].fx).common.enabled = false;
  EXPECT_TRUE(proxy_supported(d));
  std::vector<doc::Layer> kids{solid_layer({0, 0, 2, 2}, kRed)};
  kids.back().vector_mask = doc::VectorMask{};
  d.layers.push_back(group_layer(std::move(kids)));
  EXPECT_FALSE(proxy_supported(d));
}

// ---- Masks that hide effects ---------------------------------------------------------

doc::Layer styled_layer() {
  doc::Layer l = solid_layer({0, 0, 4, 4}, kRed);
  l.effects.items.push_back(doc::Effect{doc::Effect::DropShadow{}});
  l.mask = doc::layer_mask_new();
  raster::surface_fill_rect(l.mask->surface, Rect{0, 0, 2, 4}, std::array<float, 1>{1.0f});
  l.vector_mask = doc::VectorMask{};
  doc::Subpath sp;
  sp.closed = true;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 1.0}, {0.0, 1.0}}) {
    sp.knots.push_back(doc::Knot{{x, y}, {x, y}, {x, y}, false});
  }
  l.vector_mask->path.subpaths.push_back(sp);
  return l;
}

TEST(HideEffects, WhichLayersQualify) {
  doc::Document d = make_doc(4, 4);
  PatternCache patterns(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, patterns);
  doc::Layer l = styled_layer();
  l.advanced.layerMaskHidesEffects = true;
  l.effects.enabled = false;
  EXPECT_FALSE(layer_for_effects(l).is_copy());
  EXPECT_FALSE(effects_hiding_mask_coverage(l, Rect{0, 0, 4, 4}, ctx).has_value());
  l.effects.enabled = true;
  l.mask->enabled = false;  // the flag names a disabled mask
  EXPECT_FALSE(layer_for_effects(l).is_copy());
  l.advanced.vectorMaskHidesEffects = true;  // but the vector mask qualifies
  const EffectsLayer copy = layer_for_effects(l);
  ASSERT_TRUE(copy.is_copy());
  EXPECT_FALSE(copy.get().mask.has_value());  // the disabled mask goes too
  EXPECT_FALSE(copy.get().vector_mask.has_value());
}

TEST(HideEffects, CopiesAndCoverages) {
  doc::Document d = make_doc(4, 4);
  PatternCache patterns(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, patterns);
  const Rect area{0, 0, 4, 4};
  doc::Layer l = styled_layer();
  l.advanced.layerMaskHidesEffects = true;
  l.advanced.vectorMaskHidesEffects = true;
  const EffectsLayer both = layer_for_effects(l);
  EXPECT_FALSE(both.get().mask || both.get().vector_mask);
  EXPECT_EQ(*effects_hiding_mask_coverage(l, area, ctx), *layer_mask_coverage(l, area, ctx));
  l.advanced.layerMaskHidesEffects = false;
  const EffectsLayer vec = layer_for_effects(l);
  EXPECT_TRUE(vec.get().mask.has_value());
  EXPECT_FALSE(vec.get().vector_mask.has_value());
  doc::Layer vector_only = solid_layer({0, 0, 4, 4}, kRed);
  vector_only.vector_mask = l.vector_mask;
  EXPECT_EQ(*effects_hiding_mask_coverage(l, area, ctx),
            *layer_mask_coverage(vector_only, area, ctx));
}

// A drop shadow disappears where the hiding mask is 0, with the layer.
TEST(HideEffects, MaskCutsTheShadowToo) {
  doc::Document d = make_doc(16, 8);
  doc::Layer l = solid_layer({2, 2, 6, 6}, kRed);
  doc::Effect::DropShadow shadow;
  shadow.distance = 4.0f;
  shadow.angle = 180.0f;  // cast to the right
  shadow.use_global_light = false;
  shadow.size = 0.0f;
  l.effects.items.push_back(doc::Effect{shadow});
  l.mask = doc::layer_mask_new();
  raster::surface_fill_rect(l.mask->surface, Rect{0, 0, 8, 8}, std::array<float, 1>{1.0f});
  d.layers.push_back(l);
  const float shown = compose_px(d, 9, 4)[3];
  EXPECT_GT(shown, 0.5f);  // the shadow is computed from the masked content
  d.layers.back().advanced.layerMaskHidesEffects = true;
  EXPECT_EQ(compose_px(d, 9, 4)[3], 0.0f);
  expect_px(compose_px(d, 3, 3), kRed);
}

// ---- Spot inks and the knockout backdrop ---------------------------------------------

doc::Channel ink(color::Color c, float solidity, Rect r, float amount) {
  doc::Channel ch;
  ch.spot = true;
  ch.color = c;
  ch.opacity = solidity;
  ch.surface = raster::surface_new({color::ColorMode::Grayscale, color::SampleDepth::F32, false});
  raster::surface_fill_rect(ch.surface, r, std::array<float, 1>{amount});
  return ch;
}

TEST(SpotInk, InksOverPaper) {
  const color::Color cyan{color::ColorMode::Rgb, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  const color::Color yellow{color::ColorMode::Rgb, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  doc::Document d = make_doc(4, 1, color::ColorMode::Multichannel);
  expect_px(spot_ink_preview(d, Rect{0, 0, 4, 1}).pixels[2], {1, 1, 1, 1});
  d.channels.push_back(ink(cyan, 1.0f, Rect{0, 0, 1, 1}, 1.0f));
  d.channels.push_back(ink(yellow, 0.0f, Rect{1, 0, 3, 1}, 1.5f));  // clamped to 1
  d.channels.push_back(ink(cyan, 0.0f, Rect{2, 0, 3, 1}, 1.0f));
  d.channels.push_back(ink(cyan, 1.0f, Rect{3, 0, 4, 1}, 0.0f));
  doc::Channel alpha = ink(cyan, 1.0f, Rect{0, 0, 4, 1}, 1.0f);
  alpha.spot = false;  // an alpha channel is no ink
  d.channels.push_back(alpha);
  const RgbaRegion r = spot_ink_preview(d, Rect{0, 0, 4, 1});
  expect_px(r.pixels[0], {0.0f, 1.0f, 1.0f, 1.0f});
  expect_px(r.pixels[1], {1.0f, 1.0f, 0.0f, 1.0f});
  expect_px(r.pixels[2], {0.0f, 1.0f, 0.0f, 1.0f});  // two transparent inks multiply
  expect_px(r.pixels[3], {1.0f, 1.0f, 1.0f, 1.0f});
}

TEST(SpotInk, KnockoutBackdrop) {
  ComposeContext no_doc;
  const RgbaRegion t = knockout_backdrop(no_doc, Rect{0, 0, 2, 2});
  ASSERT_EQ(t.pixels.size(), 4u);
  expect_px(t.pixels[0], {0, 0, 0, 0});

  doc::Document d = make_doc(4, 1, color::ColorMode::Multichannel);
  d.channels.push_back(
      ink({color::ColorMode::Rgb, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, Rect{0, 0, 4, 1}, 1.0f));
  doc::Layer bg = solid_layer({0, 0, 2, 1}, {1.0f, 0.0f, 0.0f, 0.5f}, "Background");
  bg.locks.transparency = true;
  d.layers.push_back(bg);
  PatternCache patterns(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, patterns);
  const RgbaRegion k = knockout_backdrop(ctx, Rect{0, 0, 4, 1});
  expect_px(k.pixels[0], {0.5f, 0.5f, 0.5f, 1.0f});  // inks first, Background over them
  expect_px(k.pixels[3], {0.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace
}  // namespace av::compose::testing
