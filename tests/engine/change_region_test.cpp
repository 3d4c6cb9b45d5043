// The canvas region that undo, redo and layer-property changes report: exact
// for the layers that changed, "no bound" where the change reaches further.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compose/effect_map_set.h"
#include "core_cmds_util.h"
#include "engine/change_region.h"
#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using color::Rect;
using test::kRgba8;

constexpr std::int32_t kW = 600, kH = 400;

doc::Layer pixels_at(std::string name, Rect r, float red = 1.0f) {
  doc::Layer layer{doc::LayerContent(raster::Surface(kRgba8))};
  layer.name = std::move(name);
  const float px[4] = {red, 0.5f, 0.25f, 1.0f};
  raster::surface_fill_rect(std::get<raster::Surface>(layer.content.value), r, px);
  return layer;
}

doc::Layer group_of(std::vector<doc::Layer> children, color::BlendMode blend) {
  doc::Layer g{doc::LayerContent(doc::GroupContent(std::move(children)))};
  g.blend = blend;
  return g;
}

doc::Layer adjustment_layer() {
  return doc::Layer{doc::LayerContent(doc::Adjustment{doc::Adjustment::Invert{}})};
}

struct Outcome {
  bool bounded;
  Rect region;
};

Outcome changed(const std::vector<doc::Layer>& before, const std::vector<doc::Layer>& after,
                Rect start = {}) {
  Rect r = start;
  const bool ok = layer_trees_changed_region(before, after, kW, kH, kW, kH, r);
  return {ok, r};
}

std::vector<doc::Layer> clones(const std::vector<doc::Layer>& layers) {
  std::vector<doc::Layer> out;
  for (const auto& l : layers) out.push_back(doc::layer_clone(l));
  return out;
}

TEST(LayerTreesChangedRegion, BoundedChangesGiveTheUnionOfOldAndNewBounds) {
  const Rect a{10, 20, 50, 60};
  const Rect moved{100, 120, 140, 160};
  struct Case {
    const char* what;
    std::function<void(std::vector<doc::Layer>&)> edit;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&) {}, Rect{}},
      {"name", [](auto& ls) { ls[0].name = "other"; }, Rect{}},
      {"label and locks",
       [](auto& ls) {
         ls[0].label = doc::LabelColor::Red;
         ls[0].locks.all = true;
       },
       Rect{}},
      {"opacity", [](auto& ls) { ls[0].opacity = 0.5f; }, a},
      {"visibility", [](auto& ls) { ls[0].visible = false; }, a},
      {"blend mode", [](auto& ls) { ls[0].blend = color::BlendMode::Multiply; }, a},
      {"pixels moved",
       [&](auto& ls) { ls[0].content = pixels_at("x", moved).content; },
       Rect{10, 20, 140, 160}},
      {"only the upper layer",
       [](auto& ls) { ls[1].fill_opacity = 0.25f; }, Rect{300, 300, 310, 310}},
      {"mask pixels",
       [](auto& ls) {
         doc::Mask m;
         const float zero[1] = {0.0f};
         raster::surface_fill_rect(m.surface, Rect{0, 0, 30, 30}, zero);
         ls[0].mask = std::move(m);
       },
       a},
  };
  std::vector<doc::Layer> base;
  base.push_back(pixels_at("a", a));
  base.push_back(pixels_at("b", Rect{300, 300, 310, 310}));
  for (const Case& c : cases) {
    auto after = clones(base);
    c.edit(after);
    const Outcome o = changed(base, after);
    EXPECT_TRUE(o.bounded) << c.what;
    EXPECT_EQ(o.region, c.expected) << c.what;
  }
}

TEST(LayerTreesChangedRegion, EffectsGrowTheRegionByTheirReach) {
  std::vector<doc::Layer> before;
  before.push_back(pixels_at("a", Rect{200, 100, 260, 150}));
  auto after = clones(before);
  doc::Effect fx{doc::Effect::DropShadow{}};
  std::get<doc::Effect::DropShadow>(fx.fx).size = 12.0f;
  std::get<doc::Effect::DropShadow>(fx.fx).distance = 7.0f;
  after[0].effects.items.push_back(fx);
  const std::int32_t reach = compose::effects_reach(after[0].effects);
  ASSERT_GT(reach, 0);
  const Outcome o = changed(before, after);
  ASSERT_TRUE(o.bounded);
  EXPECT_EQ(o.region, (Rect{200 - reach, 100 - reach, 260 + reach, 150 + reach}));

  // Switching every effect off is a change over the grown area too.
  auto off = clones(after);
  off[0].effects.enabled = false;
  EXPECT_EQ(changed(after, off).region, o.region);
}

TEST(LayerTreesChangedRegion, UnboundedChanges) {
  std::vector<doc::Layer> base;
  base.push_back(pixels_at("a", Rect{0, 0, 10, 10}));
  base.push_back(pixels_at("b", Rect{20, 20, 30, 30}));
  base.push_back(adjustment_layer());
  base.push_back(group_of({pixels_at("c", Rect{40, 40, 50, 50}), adjustment_layer()},
                          color::BlendMode::PassThrough));
  struct Case {
    const char* what;
    std::function<void(std::vector<doc::Layer>&)> edit;
  };
  const std::vector<Case> cases = {
      {"reordered", [](auto& ls) { std::swap(ls[0], ls[1]); }},
      {"added", [](auto& ls) { ls.push_back(pixels_at("d", Rect{0, 0, 1, 1})); }},
      {"removed", [](auto& ls) { ls.erase(ls.begin()); }},
      {"clipped", [](auto& ls) { ls[1].clipped = true; }},
      {"excluded channels", [](auto& ls) { ls[1].excluded_channels = 1; }},
      {"adjustment settings",
       [](auto& ls) { ls[2].content = doc::LayerContent(doc::Adjustment{doc::Adjustment::Posterize{}}); }},
      {"pass-through group over an adjustment", [](auto& ls) { ls[3].opacity = 0.5f; }},
      {"adjustment inside a group",
       [](auto& ls) { (*ls[3].content.children())[1].visible = false; }},
      {"pixel layer became a group",
       [](auto& ls) { ls[0].content = doc::LayerContent(doc::GroupContent{}); }},
      {"video frames", [](auto& ls) { ls[0].video = doc::VideoData{}; }},
  };
  for (const Case& c : cases) {
    auto after = clones(base);
    c.edit(after);
    EXPECT_FALSE(changed(base, after).bounded) << c.what;
  }
}

TEST(LayerTreesChangedRegion, GroupsAddTheirBoundsAndDescend) {
  std::vector<doc::Layer> base;
  base.push_back(group_of({pixels_at("c", Rect{40, 40, 50, 50}), adjustment_layer()},
                          color::BlendMode::Normal));
  base.push_back(group_of({pixels_at("d", Rect{70, 80, 90, 100}), pixels_at("e", Rect{5, 5, 6, 6})},
                          color::BlendMode::PassThrough));
  // A changed isolated group of pixel layers: the union of its children.
  {
    std::vector<doc::Layer> normal;
    normal.push_back(group_of({pixels_at("c", Rect{40, 40, 50, 50}), pixels_at("f", Rect{0, 60, 5, 70})},
                              color::BlendMode::Normal));
    auto after = clones(normal);
    after[0].opacity = 0.5f;
    const Outcome o = changed(normal, after);
    ASSERT_TRUE(o.bounded);
    EXPECT_EQ(o.region, (Rect{0, 40, 50, 70}));
  }
  // A change deep in an unchanged group is found through the recursion.
  {
    auto after = clones(base);
    (*after[1].content.children())[0].opacity = 0.1f;
    const Outcome o = changed(base, after);
    ASSERT_TRUE(o.bounded);
    EXPECT_EQ(o.region, (Rect{70, 80, 90, 100}));
  }
  // A changed group joins its own bounds and its changed child's.
  {
    auto after = clones(base);
    after[1].opacity = 0.5f;
    (*after[1].content.children())[1].content = pixels_at("e", Rect{500, 300, 510, 320}).content;
    const Outcome o = changed(base, after);
    ASSERT_TRUE(o.bounded);
    EXPECT_EQ(o.region, (Rect{5, 5, 510, 320}));
  }
}

TEST(LayerTreesChangedRegion, EdgeCases) {
  // Two empty lists: bounded, the accumulator untouched.
  const Outcome empty = changed({}, {}, Rect{1, 2, 3, 4});
  EXPECT_TRUE(empty.bounded);
  EXPECT_EQ(empty.region, (Rect{1, 2, 3, 4}));

  // A NaN opacity is a change every time, even against its own copy.
  std::vector<doc::Layer> nan;
  nan.push_back(pixels_at("a", Rect{0, 0, 8, 8}));
  nan[0].opacity = std::numeric_limits<float>::quiet_NaN();
  const Outcome o = changed(nan, clones(nan));
  EXPECT_TRUE(o.bounded);
  EXPECT_EQ(o.region, (Rect{0, 0, 8, 8}));

  // Negative zero equals zero.
  std::vector<doc::Layer> zero;
  zero.push_back(pixels_at("a", Rect{0, 0, 8, 8}));
  zero[0].opacity = 0.0f;
  auto neg = clones(zero);
  neg[0].opacity = -0.0f;
  EXPECT_EQ(changed(zero, neg).region, Rect{});

  // The canvas bounds each version: the old canvas the old layer, the new the new.
  std::vector<doc::Layer> big;
  big.push_back(pixels_at("a", Rect{0, 0, 500, 500}));
  auto dimmer = clones(big);
  dimmer[0].opacity = 0.5f;
  Rect r{};
  ASSERT_TRUE(layer_trees_changed_region(big, dimmer, 100, 50, 40, 300, r));
  EXPECT_EQ(r, (Rect{0, 0, 100, 300}));
}

TEST(DocChangedRegion, DocumentLevelDifferencesAreUnbounded) {
  doc::Document d = doc::document_new("t", kW, kH, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(pixels_at("a", Rect{0, 0, 10, 10}));
  struct Case {
    const char* what;
    std::function<void(doc::Document&)> edit;
    bool bounded;
  };
  const std::vector<Case> cases = {
      {"same", [](auto&) {}, true},
      {"size", [](auto& x) { x.size.width += 1; }, false},
      {"resolution", [](auto& x) { x.resolution_dpi = 300; }, false},
      {"depth", [](auto& x) { x.depth = color::SampleDepth::U16; }, false},
      {"selection", [](auto& x) { x.selection = raster::Surface(kRgba8); }, false},
      {"channels", [](auto& x) { x.channels.emplace_back(); }, false},
      {"guides", [](auto& x) { x.guides.vertical.push_back(3.0f); }, false},
      {"layer opacity", [](auto& x) { x.layers[0].opacity = 0.5f; }, true},
  };
  for (const Case& c : cases) {
    doc::Document after = d;
    c.edit(after);
    EXPECT_EQ(doc_changed_region(d, after).has_value(), c.bounded) << c.what;
  }
  doc::Document dim = d;
  dim.layers[0].opacity = 0.5f;
  EXPECT_EQ(doc_changed_region(d, dim), (Rect{0, 0, 10, 10}));
}

// ---- through run_command ------------------------------------------------------

Session session_with_layers() {
  Session s;
  doc::Document d = doc::document_new("t", 200, 150, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(pixels_at("A", Rect{10, 10, 60, 50}, 0.9f));
  d.layers.push_back(pixels_at("B", Rect{40, 30, 120, 90}, 0.2f));
  d.layers.push_back(pixels_at("C", Rect{150, 100, 190, 140}, 0.6f));
  session_add_document(s, std::move(d), std::nullopt);
  return s;
}

LayerId id_of(const Session& s, std::string_view name) {
  return test::layer_named(test::active_doc(s), name).id;
}

TEST(ChangedRegionCommands, LayerPropertiesUndoAndRedoReportTheLayersBounds) {
  Session s = session_with_layers();
  const std::string b = std::to_string(id_of(s, "B"));
  test::run_ok(s, "layer.setProps", R"({"layer":)" + b + R"(,"opacity":0.5})");
  EXPECT_EQ(test::active_entry(s).changed_region, (Rect{40, 30, 120, 90}));
  test::run_ok(s, "edit.undo");
  EXPECT_EQ(test::active_entry(s).changed_region, (Rect{40, 30, 120, 90}));
  test::run_ok(s, "edit.redo");
  EXPECT_EQ(test::active_entry(s).changed_region, (Rect{40, 30, 120, 90}));

  test::run_ok(s, "layer.setProps", R"({"layer":)" + b + R"(,"name":"Bee"})");
  EXPECT_EQ(test::active_entry(s).changed_region, Rect{});

  // Clipping reaches the layers above: the whole canvas is redrawn.
  test::run_ok(s, "layer.setProps", R"({"layer":)" + b + R"(,"clipped":true})");
  EXPECT_FALSE(test::active_entry(s).changed_region);
  test::run_ok(s, "edit.undo");
  EXPECT_FALSE(test::active_entry(s).changed_region);
}

// Every pixel whose composite differs between two versions lies in the
// reported region (or the region is unbounded).
void expect_region_covers(const doc::Document& before, const doc::Document& after,
                          const ChangedRegion& region, const std::string& context) {
  if (!region) return;
  if (!(before.size == after.size)) {
    ADD_FAILURE() << context << ": size changed under a bounded region";
    return;
  }
  const auto a = compose::compose_document(before);
  const auto b = compose::compose_document(after);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  const std::int32_t w = before.size.width;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (std::memcmp(&a.pixels[i], &b.pixels[i], sizeof(a.pixels[i])) == 0) continue;
    const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(w));
    const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(w));
    if (x < region->x0 || x >= region->x1 || y < region->y0 || y >= region->y1) {
      ADD_FAILURE() << context << ": pixel " << x << "," << y << " changed outside ["
                    << region->x0 << "," << region->y0 << "," << region->x1 << ","
                    << region->y1 << ")";
      return;
    }
  }
}

TEST(ChangedRegionCommands, UndoAndRedoOfRandomEditsCoverEveryChangedPixel) {
  std::mt19937 rng(2812);
  for (int round = 0; round < 4; ++round) {
    Session s = session_with_layers();
    const std::vector<std::string> names = {"A", "B", "C"};
    const std::vector<std::string> blends = {"Multiply", "Screen", "Normal", "Difference"};
    for (int step = 0; step < 12; ++step) {
      const std::string id = std::to_string(id_of(s, names[rng() % names.size()]));
      const std::string opacity = std::to_string((rng() % 11) / 10.0);
      std::string cmd, params;
      switch (rng() % 7) {
        case 0: cmd = "layer.setProps"; params = R"({"layer":)" + id + R"(,"opacity":)" + opacity + "}"; break;
        case 1: cmd = "layer.setProps"; params = R"({"layer":)" + id + R"(,"visible":)" + (rng() % 2 ? "true" : "false") + "}"; break;
        case 2: cmd = "layer.setProps"; params = R"({"layer":)" + id + R"(,"blend":")" + blends[rng() % blends.size()] + "\"}"; break;
        case 3: cmd = "layer.setProps"; params = R"({"layer":)" + id + R"(,"clipped":)" + (rng() % 2 ? "true" : "false") + "}"; break;
        case 4: cmd = "layer.arrange.bringForward"; params = R"({"layer":)" + id + "}"; break;
        case 5: cmd = "layer.layerMask.hideAll"; params = R"({"layer":)" + id + "}"; break;
        default: cmd = "layer.layerMask.delete"; params = R"({"layer":)" + id + "}"; break;
      }
      const doc::DocumentPtr before = test::active_entry(s).document;
      if (run_command(s, cmd, test::J(params), false).ok()) {
        expect_region_covers(*before, test::active_doc(s), test::active_entry(s).changed_region,
                             cmd + " " + params);
      }
    }
    // Walk the whole history back and forth, checking every step.
    for (const char* dir : {"edit.undo", "edit.redo"}) {
      for (int i = 0; i < 14; ++i) {
        const doc::DocumentPtr before = test::active_entry(s).document;
        if (!run_command(s, dir, test::J("{}"), false).ok()) break;
        if (before == test::active_entry(s).document) break;
        expect_region_covers(*before, test::active_doc(s), test::active_entry(s).changed_region,
                             std::string(dir) + " " + std::to_string(i));
      }
    }
  }
}

}  // namespace
}  // namespace av::engine
