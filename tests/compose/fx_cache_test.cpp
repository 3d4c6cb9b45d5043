#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

#include "color/cmyk_slot.h"
#include "compose/blend_pixel.h"
#include "compose/compose.h"
#include "compose/context.h"
#include "compose/effect_map_set.h"
#include "compose/effect_prepass.h"
#include "compose/fx_cache.h"
#include "compose/fx_cache_context.h"
#include "compose/fx_pattern.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

const color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};

// A raster layer holding an opaque square, with a drop shadow.
doc::Layer styled_layer(color::Rect square) {
  doc::Layer layer;
  raster::Surface s = raster::surface_new(kRgba8);
  std::vector<float> px(square.area() * 4, 1.0f);
  raster::surface_write_region_f32(s, square, px);
  layer.content = doc::LayerContent(std::move(s));
  doc::Effect e;
  doc::Effect::DropShadow d;
  d.size = 2.0f;
  d.distance = 1.0f;
  e.fx = d;
  layer.effects.items.push_back(e);
  return layer;
}

raster::Surface& surface_of(doc::Layer& l) {
  return std::get<raster::Surface>(l.content.value);
}

class FxCache : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_effect_cache();
    unsetenv("AMBERVALE_FX_NOCACHE");
    req.canvas = {0, 0, 64, 64};
    req.patterns = &pattern_cache;
    // The effect alpha of a raster layer: its alpha; counts renders.
    req.effect_alpha = [this](const doc::Layer& l, color::Rect area) {
      ++renders;
      std::vector<float> a(area.area(), 0.0f);
      if (const auto* s = std::get_if<raster::Surface>(&l.content.value)) {
        std::vector<raster::Rgba> px(area.area());
        raster::surface_read_region_rgba_f32(*s, area, px);
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = px[i][3];
      }
      return a;
    };
    req.pixel_bounds = [](const doc::Layer& l, color::Rect limit) {
      color::Rect b{0, 0, 64, 64};
      if (const auto* s = std::get_if<raster::Surface>(&l.content.value))
        b = raster::surface_content_bounds(*s);
      return color::Rect{std::max(b.x0, limit.x0), std::max(b.y0, limit.y0),
                         std::min(b.x1, limit.x1), std::min(b.y1, limit.y1)};
    };
  }
  void TearDown() override {
    unsetenv("AMBERVALE_FX_NOCACHE");
    clear_effect_cache();
  }

  std::vector<doc::Pattern> patterns;
  PatternCache pattern_cache{&patterns};
  EffectRequest req;
  int renders = 0;
};

TEST_F(FxCache, RendersOncePerKeyAcrossComposites) {
  doc::Layer layer = styled_layer({10, 10, 18, 18});
  EffectMapStore store;
  req.store = &store;
  const auto a = render_layer_effects_cached(layer, req);
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(a->region, (color::Rect{5, 5, 23, 23}));      // bounds grown by reach 3 + 2
  EXPECT_EQ(render_layer_effects_cached(layer, req), a);  // the composite's level
  EXPECT_EQ(store.size(), 1u);
  EffectMapStore next;  // a second composite finds the process-wide entry
  req.store = &next;
  EXPECT_EQ(render_layer_effects_cached(layer, req), a);
  EXPECT_EQ(renders, 1);
  const EffectCacheStats stats = effect_cache_stats();
  EXPECT_EQ(stats.entries, 1u);
  EXPECT_EQ(stats.total, fx_maps_cost(*a));
  EXPECT_EQ(fx_maps_cost(*a), 4u * 18 * 18 * 2);
  EXPECT_EQ(clear_effect_cache(), stats.total);
  EXPECT_EQ(clear_effect_cache(), 0u);
}

TEST_F(FxCache, KeyFollowsEveryInputOfTheMaps) {
  patterns.resize(1);
  patterns[0].id = "pat";
  patterns[0].width = 1;
  patterns[0].height = 1;
  patterns[0].surface = raster::surface_new(kRgba8);
  raster::surface_write_region_f32(patterns[0].surface, {0, 0, 1, 1},
                                   std::vector<float>{1, 0, 0, 1});

  auto base = [] {
    doc::Layer l = styled_layer({10, 10, 18, 18});
    doc::Effect e;
    doc::Effect::PatternOverlay p;
    p.id = "pat";
    e.fx = p;
    l.effects.items.push_back(e);
    return l;
  };
  auto group_of = [](doc::Layer child) {
    doc::GroupContent g;
    g.children.push_back(std::move(child));
    doc::Layer l;
    l.content = doc::LayerContent(std::move(g));
    return l;
  };
  struct Case {
    const char* what;
    std::function<void(doc::Layer&, EffectRequest&, std::vector<doc::Pattern>&)> change;
    bool renders_again;
  };
  const std::vector<Case> cases = {
      {"pixels",
       [](doc::Layer& l, auto&, auto&) {
         raster::surface_set_pixel_f32(surface_of(l), 12, 12, std::vector<float>{0, 0, 0, 0.5f});
       },
       true},
      {"mask", [](doc::Layer& l, auto&, auto&) { l.mask = doc::Mask(); }, true},
      {"vector mask", [](doc::Layer& l, auto&, auto&) { l.vector_mask = doc::VectorMask(); }, true},
      {"effect parameter",
       [](doc::Layer& l, auto&, auto&) {
         std::get<doc::Effect::DropShadow>(l.effects.items[0].fx).size = 3.0f;
       },
       true},
      {"fill opacity", [](doc::Layer& l, auto&, auto&) { l.fill_opacity = 0.5f; }, true},
      {"global light", [](doc::Layer&, EffectRequest& r, auto&) { r.light_angle = 90.0f; }, true},
      {"transparency shapes",
       [](doc::Layer& l, auto&, auto&) { l.advanced.transparencyShapes = false; }, true},
      {"pattern pixels",
       [](doc::Layer&, auto&, std::vector<doc::Pattern>& p) {
         raster::surface_set_pixel_f32(p[0].surface, 0, 0, std::vector<float>{0, 1, 0, 1});
       },
       true},
      {"grown bounds",
       [](doc::Layer& l, auto&, auto&) {
         raster::surface_set_pixel_f32(surface_of(l), 30, 30, std::vector<float>{1, 1, 1, 1});
       },
       true},
      {"opacity", [](doc::Layer& l, auto&, auto&) { l.opacity = 0.3f; }, false},
      {"blend mode", [](doc::Layer& l, auto&, auto&) { l.blend = color::BlendMode::Multiply; },
       false},
      {"visibility", [](doc::Layer& l, auto&, auto&) { l.visible = false; }, false},
  };
  for (const Case& c : cases) {
    clear_effect_cache();
    std::vector<doc::Pattern> saved = patterns;
    doc::Layer layer = base();
    EffectRequest r = req;
    (void)render_layer_effects_cached(layer, r);
    const int before = renders;
    c.change(layer, r, patterns);
    (void)render_layer_effects_cached(layer, r);
    EXPECT_EQ(renders - before, c.renders_again ? 1 : 0) << c.what;
    patterns = saved;
  }

  // A group's children: knockout and blend-if change the group's alpha.
  const std::vector<std::pair<const char*, std::function<void(doc::Layer&)>>> child_changes = {
      {"child knockout", [](doc::Layer& c) { c.advanced.knockout = doc::Knockout::Deep; }},
      {"child blend-if",
       [](doc::Layer& c) {
         doc::blend_if_set_range(c.blend_if, 0,
                                 {doc::BlendRange{{10, 20}, {255, 255}}, doc::BlendRange{}});
       }},
      {"child opacity", [](doc::Layer& c) { c.opacity = 0.5f; }},
  };
  for (const auto& [what, change] : child_changes) {
    clear_effect_cache();
    doc::Layer g = group_of(styled_layer({10, 10, 18, 18}));
    g.effects = styled_layer({0, 0, 1, 1}).effects;
    (void)render_layer_effects_cached(g, req);
    const int before = renders;
    change(std::get<doc::GroupContent>(g.content.value).children[0]);
    (void)render_layer_effects_cached(g, req);
    EXPECT_EQ(renders - before, 1) << what;
  }
}

TEST_F(FxCache, NoCacheVariableStoresNothing) {
  setenv("AMBERVALE_FX_NOCACHE", "", 1);
  doc::Layer layer = styled_layer({10, 10, 18, 18});
  EffectMapStore store;
  req.store = &store;
  const auto a = render_layer_effects_cached(layer, req);
  const auto b = render_layer_effects_cached(layer, req);
  EXPECT_EQ(renders, 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->shape.values, b->shape.values);
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(effect_cache_stats().entries, 0u);
  unsetenv("AMBERVALE_FX_NOCACHE");
  (void)render_layer_effects_cached(layer, req);
  EXPECT_EQ(store.size(), 1u);
}

TEST_F(FxCache, LayerOutsideTheCanvasGetsAnEmptyArea) {
  doc::Layer layer = styled_layer({100, 100, 110, 110});
  const auto fx = render_layer_effects_cached(layer, req);
  EXPECT_EQ(fx->region, (color::Rect{0, 0, 0, 0}));
  EXPECT_TRUE(fx->shape.values.empty());
  EXPECT_EQ(renders, 0);
}

TEST_F(FxCache, ConcurrentMissesRenderOnce) {
  // Bands of one composite miss the same key together: one renders, the
  // others wait for its maps instead of rendering them again.
  doc::Layer layer = styled_layer({10, 10, 40, 40});
  std::atomic<int> count{0};
  const auto alpha = req.effect_alpha;
  req.effect_alpha = [&](const doc::Layer& l, color::Rect area) {
    ++count;
    return alpha(l, area);
  };
  EffectMapStore store;
  req.store = &store;
  std::vector<std::shared_ptr<const FxMaps>> got(32);
  core::parallel_for(got.size(),
                     [&](std::size_t i) { got[i] = render_layer_effects_cached(layer, req); });
  EXPECT_EQ(count.load(), 1);
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

TEST(EffectMapStoreTest, KeepsItsBudgetOldestFirst) {
  auto maps = [](std::uint32_t n) {
    FxMaps fx;
    fx.shape = Map(n, 1, 0.0f);
    return std::make_shared<const FxMaps>(std::move(fx));
  };
  EffectMapStore store(100);  // bytes
  store.insert(1, maps(10));  // 40 bytes each
  store.insert(2, maps(10));
  EXPECT_EQ(store.bytes(), 80u);
  const auto first2 = store.find(2);
  EXPECT_EQ(store.insert(2, maps(10)), first2);  // the first stored wins
  store.insert(3, maps(10));                     // 120 > 100: key 1 goes
  EXPECT_EQ(store.find(1), nullptr);
  EXPECT_NE(store.find(2), nullptr);
  EXPECT_EQ(store.bytes(), 80u);
  const auto big = maps(50);  // 200 bytes alone: kept, everything else goes
  EXPECT_EQ(store.insert(4, big), big);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.find(4), big);
}

TEST(EffectMapStoreTest, CompositeLevelInTheContextKeepsItsBudget) {
  auto maps = [](std::uint32_t n) {
    FxMaps fx;
    fx.shape = Map(n, 1, 0.0f);
    return std::make_shared<const FxMaps>(std::move(fx));
  };
  EffectMapTable table;
  for (std::uint64_t k = 1; k <= 4; ++k) table.maps.emplace(k, maps(10));  // 40 bytes each
  EXPECT_TRUE(bound_effect_table(table, 4, 160).empty());
  EXPECT_EQ(bound_effect_table(table, 4, 100).size(), 2u);
  EXPECT_EQ(table.maps.size(), 2u);
  EXPECT_EQ(table.maps.count(4), 1u);
  table.maps.emplace(5, maps(100));  // 400 bytes alone: kept, the rest goes
  EXPECT_EQ(bound_effect_table(table, 5, 100).size(), 2u);
  EXPECT_EQ(table.maps.size(), 1u);
  EXPECT_EQ(table.maps.count(5), 1u);
}

TEST_F(FxCache, PrepassTakesJobsWithinTheBudget) {
  std::vector<doc::Layer> layers;
  for (int i = 0; i < 4; ++i) layers.push_back(styled_layer({10, 10, 18, 18}));
  std::vector<EffectJob> jobs;
  collect_effect_jobs(layers, {0, 0, 64, 64}, 0, jobs);
  ASSERT_EQ(jobs.size(), 4u);
  const std::uint64_t one = estimate_effect_cost(layers[0], req);
  EXPECT_EQ(one, 4u * 18 * 18 * 2);
  EXPECT_EQ(effect_jobs_within_budget(jobs, req, 2 * one + 1), 2u);
  EXPECT_EQ(effect_jobs_within_budget(jobs, req, 1), 1u);  // always at least one
  EXPECT_EQ(effect_jobs_within_budget(jobs, req, 100 * one), 4u);
}

TEST(EffectJobs, CollectionFollowsVisibility) {
  std::vector<doc::Layer> layers;
  layers.push_back(styled_layer({1, 1, 4, 4}));
  layers[0].visible = false;
  layers.push_back(styled_layer({1, 1, 4, 4}));  // clipped to a hidden base
  layers[1].clipped = true;
  doc::GroupContent g;
  g.children.push_back(styled_layer({1, 1, 4, 4}));
  layers.emplace_back(doc::LayerContent(std::move(g)));
  layers.push_back(styled_layer({1, 1, 4, 4}));
  layers.back().effects.enabled = false;
  std::vector<EffectJob> jobs;
  collect_effect_jobs(layers, {0, 0, 64, 64}, 0, jobs);
  ASSERT_EQ(jobs.size(), 1u);  // only the visible group's child
  EXPECT_EQ(&jobs[0].get(), &std::get<doc::GroupContent>(layers[2].content.value).children[0]);
  jobs.clear();
  collect_effect_jobs(layers, {40, 40, 64, 64}, 0, jobs);  // out of reach
  EXPECT_TRUE(jobs.empty());

  // 65 nested groups: the walk stops 64 levels below the root list.
  doc::Layer deep = styled_layer({1, 1, 4, 4});
  for (int i = 0; i < 65; ++i) {
    doc::GroupContent gc;
    gc.children.push_back(std::move(deep));
    deep = doc::Layer(doc::LayerContent(std::move(gc)));
  }
  std::vector<doc::Layer> root;
  root.push_back(std::move(deep));
  jobs.clear();
  collect_effect_jobs(root, {0, 0, 64, 64}, 0, jobs);
  EXPECT_TRUE(jobs.empty());
}

TEST(EffectJobs, JobRestoresTheThreadState) {
  clear_effect_cache();
  doc::Document d = doc::document_new("d", 32, 32, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(styled_layer({4, 4, 10, 10}));
  PatternCache pc(&d.patterns);
  const ComposeContext ctx = compose_context_new(d, pc);
  auto pair = std::make_shared<const color::CmykTransforms>();
  color::with_cmyk_transforms(pair, [&] {
    BlendFlagsScope outer({true, false});
    const std::vector<EffectJob> jobs = [&] {
      std::vector<EffectJob> j;
      collect_effect_jobs(d.layers, {0, 0, 32, 32}, 0, j);
      return j;
    }();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(run_effect_prepass(jobs, ctx, nullptr, {false, true}), 1u);
    EXPECT_EQ(blend_flags(), (BlendFlags{true, false}));
    EXPECT_EQ(color::thread_cmyk_transforms(), pair.get());
  });
  // The prepass left the maps for the bands in the context's level.
  EXPECT_EQ(ctx.effect_maps->maps.size(), 1u);
  const auto a = render_layer_effects_cached(d.layers[0], ctx);
  EXPECT_EQ(a, ctx.effect_maps->maps.begin()->second);
  EXPECT_EQ(a->region, (color::Rect{-1, -1, 15, 15}));
  EXPECT_EQ(layer_shape(d, d.layers[0], {4, 4, 6, 5}), (std::vector<float>{1.0f, 1.0f}));
  clear_effect_cache();
}

TEST(EffectJobs, CompositeWithPrepassMatchesUncachedAndRendersEachLayerOnce) {
  clear_effect_cache();
  doc::Document d = doc::document_new("d", 300, 280, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(styled_layer({20, 30, 120, 90}));
  d.layers.push_back(styled_layer({150, 100, 260, 250}));
  doc::Effect stroke;
  doc::Effect::Stroke st;
  st.size = 4.0f;
  stroke.fx = st;
  d.layers[1].effects.items.push_back(stroke);
  const color::Rect all{0, 0, 300, 280};
  const RgbaRegion banded = compose_region(d, all, 256);  // larger than a tile: prepass, then bands
  EXPECT_EQ(effect_cache_stats().entries, 2u);
  const RgbaRegion again = compose_region(d, all, 256);
  EXPECT_EQ(effect_cache_stats().entries, 2u);  // found, not rendered again
  setenv("AMBERVALE_FX_NOCACHE", "1", 1);
  const RgbaRegion fresh = compose_region(d, all, 512);  // one tile, no cache
  unsetenv("AMBERVALE_FX_NOCACHE");
  ASSERT_EQ(banded.pixels.size(), fresh.pixels.size());
  EXPECT_EQ(banded.pixels, fresh.pixels);
  EXPECT_EQ(again.pixels, banded.pixels);
  // The shadow shows beside the first layer.
  EXPECT_GT(banded.pixels[91 * 300 + 60][3], 0.0f);
  EXPECT_EQ(banded.pixels[95 * 300 + 60][3], 0.0f);
  clear_effect_cache();
}

}  // namespace
}  // namespace av::compose
