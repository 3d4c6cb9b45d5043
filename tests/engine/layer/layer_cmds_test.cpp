// Core layer commands: new, group, duplicate, delete, properties, arrange,
// clipping, masks, merge down and flatten; and the helpers behind them.

#include <gtest/gtest.h>

#include <cmath>

#include "compose/blend_pixel.h"
#include "core_cmds_util.h"
#include "engine/history.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer_helpers.h"
#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::J;
using test::layer_named;
using test::root_names;
using test::run_err;
using test::run_ok;

std::string id_params(LayerId id, std::string_view extra = "") {
  std::string out = "{\"layer\":" + std::to_string(id);
  if (!extra.empty()) out += std::string(",") + std::string(extra);
  return out + "}";
}

// A 4 x 4 white document with layers "Layer 1".."Layer n" above Background.
Session doc_with_layers(int n) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  for (int i = 0; i < n; ++i) run_ok(s, "layer.new.layer");
  return s;
}

void paint(Session& s, LayerId id, const color::Rect& r, std::array<float, 4> rgba) {
  // Tests write pixels straight into the installed version's copy.
  OpenDocument& e = test::active_entry(s);
  doc::Document copy = *e.document;
  raster::surface_fill_rect(std::get<raster::Surface>(doc::layer_by_id(copy, id)->content.value), r,
                            rgba);
  e.document = std::make_shared<const doc::Document>(std::move(copy));
}

TEST(LayerNew, NamesPlacesAndActivates) {
  Session s = doc_with_layers(0);
  const LayerId bg = active_doc(s).layers[0].id;
  const json::Value first = run_ok(s, "layer.new.layer");
  const json::Value second = run_ok(s, "layer.new.layer");
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "Layer 1", "Layer 2"}));
  EXPECT_EQ(test::active_entry(s).active_layer, second.find("layer")->as_u64());
  // Above the active layer, not at the top.
  test::active_entry(s).active_layer = bg;
  run_ok(s, "layer.new.layer", R"({"name":""})");
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "", "Layer 1", "Layer 2"}));
  const doc::Layer& l1 = layer_named(active_doc(s), "Layer 1");
  EXPECT_EQ(l1.id, first.find("layer")->as_u64());
  EXPECT_EQ(test::pixels(l1).format(),
            doc_layer_pixel_format(color::ColorMode::Rgb, color::SampleDepth::U8));
  EXPECT_EQ(test::pixels(l1).tile_count(), 0u);
  EXPECT_EQ(session_active_document(s)->history.label, "New Layer");
}

TEST(LayerNew, GroupIsPassThroughAndNumbered) {
  Session s = doc_with_layers(0);
  run_ok(s, "layer.new.group");
  run_ok(s, "layer.new.group");
  const doc::Layer& g = layer_named(active_doc(s), "Group 2");
  EXPECT_TRUE(g.content.is_group());
  EXPECT_EQ(g.blend, doc::BlendMode::PassThrough);
  EXPECT_EQ(session_active_document(s)->history.label, "New Group");
  // A new layer lands inside the active group's list, above the group.
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "Group 1", "Group 2"}));
}

TEST(LayerDuplicate, BackgroundCopiesLoseTheirLocks) {
  Session s = doc_with_layers(0);
  const LayerId bg = active_doc(s).layers[0].id;
  const json::Value a = run_ok(s, "layer.duplicate", id_params(bg));
  run_ok(s, "layer.duplicate", id_params(bg));
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "Background copy 2", "Background copy"}));
  const doc::Layer& copy = layer_named(active_doc(s), "Background copy");
  EXPECT_EQ(copy.id, a.find("layer")->as_u64());
  EXPECT_EQ(copy.locks, doc::Locks{});
  EXPECT_EQ(test::active_entry(s).active_layer, layer_named(active_doc(s), "Background copy 2").id);
  EXPECT_EQ(run_err(s, "layer.duplicate", R"({"layer":12345678})"),
            "no such layer LayerId(12345678)");
}

TEST(LayerDuplicate, GroupsGetFreshIdsThroughout) {
  Session s = doc_with_layers(1);
  run_ok(s, "layer.new.group");
  const LayerId group = *test::active_entry(s).active_layer;
  const LayerId layer1 = layer_named(active_doc(s), "Layer 1").id;
  run_ok(s, "layer.moveTo",
         "{\"layer\":" + std::to_string(layer1) + ",\"target\":" + std::to_string(group) +
             ",\"position\":\"into\"}");
  run_ok(s, "layer.duplicate", id_params(group));
  const doc::Layer& copy = layer_named(active_doc(s), "Group 1 copy");
  ASSERT_EQ(copy.content.children()->size(), 1u);
  EXPECT_NE(copy.content.children()->at(0).id, layer1);
  EXPECT_EQ(copy.content.children()->at(0).name, "Layer 1");
}

TEST(LayerDuplicate, SeveralSelectedDuplicateTogether) {
  Session s = doc_with_layers(2);
  OpenDocument& e = test::active_entry(s);
  const LayerId l1 = layer_named(*e.document, "Layer 1").id,
                l2 = layer_named(*e.document, "Layer 2").id;
  e.active_layer = l1;
  e.selected_layers = {l1, l2};
  const json::Value r = run_ok(s, "layer.duplicate");
  ASSERT_EQ(r.find("layers")->as_array().size(), 2u);
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "Layer 1", "Layer 1 copy", "Layer 2",
                                      "Layer 2 copy"}));
  EXPECT_EQ(test::active_entry(s).active_layer, layer_named(active_doc(s), "Layer 1 copy").id);
  EXPECT_EQ(test::active_entry(s).selected_layers.size(), 2u);
  EXPECT_EQ(session_active_document(s)->history.label, "Duplicate Layers");
}

TEST(LayerDelete, KeepsOneLayerAndPicksTheTopmost) {
  Session s = doc_with_layers(2);
  const LayerId l2 = layer_named(active_doc(s), "Layer 2").id;
  run_ok(s, "layer.delete", id_params(l2));
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"Background", "Layer 1"}));
  EXPECT_EQ(test::active_entry(s).active_layer, layer_named(active_doc(s), "Layer 1").id);
  run_ok(s, "layer.delete");
  EXPECT_EQ(run_err(s, "layer.delete"), "a document must keep at least one layer");
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"Background"}));
  EXPECT_EQ(run_err(s, "layer.delete", R"({"layer":999999999})"),
            "no such layer LayerId(999999999)");
}

TEST(LayerDelete, SeveralSelectedAtOnce) {
  Session s = doc_with_layers(3);
  OpenDocument& e = test::active_entry(s);
  const LayerId l2 = layer_named(*e.document, "Layer 2").id,
                l3 = layer_named(*e.document, "Layer 3").id;
  e.active_layer = l3;
  e.selected_layers = {l2, l3};
  EXPECT_EQ(run_ok(s, "layer.delete"), J(R"({"deleted":2})"));
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"Background", "Layer 1"}));
  EXPECT_EQ(test::active_entry(s).active_layer, layer_named(active_doc(s), "Layer 1").id);
  // Every root layer selected: refused, nothing changes.
  OpenDocument& e2 = test::active_entry(s);
  e2.selected_layers = {e2.document->layers[0].id, e2.document->layers[1].id};
  EXPECT_EQ(run_err(s, "layer.delete"), "a document must keep at least one layer");
  EXPECT_EQ(active_doc(s).layers.size(), 2u);
}

TEST(LayerSetProps, AppliesKeysAndNamesTheStep) {
  Session s = doc_with_layers(1);
  const LayerId l1 = *test::active_entry(s).active_layer;
  run_ok(s, "layer.setProps", R"({"visible":false})");
  EXPECT_EQ(session_active_document(s)->history.label, "Layer Visibility");
  run_ok(
      s, "layer.setProps",
      R"J({"visible":true,"opacity":7,"fill":-1,"blend":"linear dodge (add)","name":"X","clipped":true,"locked":true,"locks":{"pixels":true,"all":false},"channels":[true,false,true]})J");
  EXPECT_EQ(session_active_document(s)->history.label, "Layer Properties");
  const doc::Layer& l = *doc::layer_by_id(active_doc(s), l1);
  EXPECT_TRUE(l.visible);
  EXPECT_EQ(l.opacity, 1.0f);
  EXPECT_EQ(l.fill_opacity, 0.0f);
  EXPECT_EQ(l.blend, doc::BlendMode::LinearDodge);
  EXPECT_EQ(l.name, "X");
  EXPECT_TRUE(l.clipped);
  EXPECT_TRUE(l.locks.pixels);
  EXPECT_FALSE(l.locks.all);  // "locks" comes after "locked"
  EXPECT_EQ(l.excluded_channels, 2u);
  // Wrong types are ignored.
  run_ok(s, "layer.setProps", R"({"opacity":"0.5","visible":1})");
  EXPECT_EQ(doc::layer_by_id(active_doc(s), l1)->opacity, 1.0f);
}

TEST(LayerSetProps, Errors) {
  Session s = doc_with_layers(1);
  const std::size_t steps = session_active_document(s)->history.undo.size();
  EXPECT_EQ(run_err(s, "layer.setProps", R"({"opacity":0.5,"blend":"Sparkle"})"),
            "invalid parameters for `layer.setProps`: unknown blend mode `Sparkle`");
  EXPECT_EQ(run_err(s, "layer.setProps", R"({"locks":{"bogus":true}})"),
            "invalid parameters for `layer.setProps`: unknown lock `bogus`");
  EXPECT_EQ(run_err(s, "layer.setProps", R"({"layer":424242424,"visible":false})"),
            "no such layer LayerId(424242424)");
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps);
  EXPECT_EQ(layer_named(active_doc(s), "Layer 1").opacity, 1.0f);
}

TEST(LayerSetProps, RefusalsComeOnceTheLayerIsFound) {
  Session s = doc_with_layers(1);
  EXPECT_EQ(run_err(s, "layer.setProps",
                    R"({"layer":424242424,"blend":"Sparkle","locks":{"bogus":true}})"),
            "no such layer LayerId(424242424)");
  EXPECT_EQ(run_err(s, "layer.setProps", R"({"locks":{"bogus":true},"blend":"Sparkle"})"),
            "invalid parameters for `layer.setProps`: unknown blend mode `Sparkle`");
  EXPECT_EQ(run_err(s, "layer.setProps", R"({"locks":{"pixels":true,"bogus":true}})"),
            "invalid parameters for `layer.setProps`: unknown lock `bogus`");
  EXPECT_FALSE(layer_named(active_doc(s), "Layer 1").locks.pixels);
}

TEST(LayerSetProps, VisibilityLabelNeedsOnlyLayerAndVisible) {
  struct Case {
    const char* params;
    const char* label;
    bool visible;
  };
  const Case cases[] = {
      {R"({"visible":null})", "Layer Visibility", true},
      {R"({"layer":"x","visible":false})", "Layer Visibility", false},
      {R"({"visible":false,"name":5})", "Layer Properties", false},
      {R"({"visible":false,"locks":[]})", "Layer Properties", false},
      {R"({"name":"Y"})", "Layer Properties", true},
  };
  for (const Case& c : cases) {
    Session s = doc_with_layers(1);
    run_ok(s, "layer.setProps", c.params);
    EXPECT_EQ(session_active_document(s)->history.label, c.label) << c.params;
    const doc::Layer& l = *doc::layer_by_id(active_doc(s), *test::active_entry(s).active_layer);
    EXPECT_EQ(l.visible, c.visible) << c.params;
    EXPECT_EQ(l.locks, doc::Locks{}) << c.params;
  }
}

// "No layer" means no "layer" key: a key whose value is no id (null
// included) acts on the active layer alone, however many are selected.
TEST(LayerDelete, ALayerKeyThatIsNoIdTakesTheActiveLayerAlone) {
  for (const char* params : {R"({"layer":null})", R"({"layer":"x"})"}) {
    Session s = doc_with_layers(3);
    OpenDocument& e = test::active_entry(s);
    const LayerId l2 = layer_named(*e.document, "Layer 2").id,
                  l3 = layer_named(*e.document, "Layer 3").id;
    e.active_layer = l3;
    e.selected_layers = {l2, l3};
    EXPECT_EQ(run_ok(s, "layer.delete", params), json::Value()) << params;
    EXPECT_EQ(root_names(active_doc(s)),
              (std::vector<std::string>{"Background", "Layer 1", "Layer 2"}))
        << params;
    EXPECT_EQ(session_active_document(s)->history.label, "Delete Layer") << params;
    e.active_layer = layer_named(active_doc(s), "Layer 2").id;
    e.selected_layers = {layer_named(active_doc(s), "Layer 1").id, *e.active_layer};
    EXPECT_EQ(run_ok(s, "layer.createClippingMask", params),
              J("{\"layers\":[" + std::to_string(*e.active_layer) + "]}"))
        << params;
  }
}

TEST(Arrange, MovesWithinTheSiblingList) {
  Session s = doc_with_layers(4);
  const auto id = [&](const char* n) { return layer_named(active_doc(s), n).id; };
  EXPECT_EQ(run_err(s, "layer.arrange.bringForward"), "layer can't move further");
  EXPECT_EQ(run_err(s, "layer.arrange.bringToFront"), "layer can't move further");
  run_ok(s, "layer.arrange.bringToFront", id_params(id("Layer 2")));
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Background", "Layer 1", "Layer 3", "Layer 4", "Layer 2"}));
  run_ok(s, "layer.arrange.sendToBack", id_params(id("Layer 4")));
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Layer 4", "Background", "Layer 1", "Layer 3", "Layer 2"}));
  run_ok(s, "layer.arrange.sendBackward", id_params(id("Layer 2")));
  run_ok(s, "layer.arrange.bringForward", id_params(id("Background")));
  EXPECT_EQ(root_names(active_doc(s)),
            (std::vector<std::string>{"Layer 4", "Layer 1", "Background", "Layer 2", "Layer 3"}));
  EXPECT_EQ(session_active_document(s)->history.label, "Arrange");
  EXPECT_EQ(run_err(s, "layer.arrange.sendToBack", id_params(id("Layer 4"))),
            "layer can't move further");
}

TEST(Arrange, ALayerInAGroupStaysInIt) {
  Session s = doc_with_layers(1);
  run_ok(s, "layer.new.group");
  const LayerId group = *test::active_entry(s).active_layer;
  const LayerId l1 = layer_named(active_doc(s), "Layer 1").id;
  run_ok(s, "layer.moveTo",
         "{\"layer\":" + std::to_string(l1) + ",\"target\":" + std::to_string(group) +
             ",\"position\":\"into\"}");
  EXPECT_EQ(run_err(s, "layer.arrange.bringToFront", id_params(l1)), "layer can't move further");
  EXPECT_EQ(run_err(s, "layer.arrange.sendToBack", id_params(l1)), "layer can't move further");
  EXPECT_EQ(doc::layer_path_by_id(active_doc(s), l1)->size(), 2u);
}

TEST(Clipping, SelectedLayersAboveTheLowestClip) {
  Session s = doc_with_layers(3);
  OpenDocument& e = test::active_entry(s);
  const auto id = [&](const char* n) {
    return layer_named(*session_active_document(s)->document, n).id;
  };
  e.selected_layers = {id("Layer 1"), id("Layer 2"), id("Layer 3")};
  const json::Value made = run_ok(s, "layer.createClippingMask");
  EXPECT_EQ(made, J("{\"layers\":[" + std::to_string(id("Layer 2")) + "," +
                    std::to_string(id("Layer 3")) + "]}"));
  EXPECT_FALSE(layer_named(active_doc(s), "Layer 1").clipped);
  EXPECT_TRUE(layer_named(active_doc(s), "Layer 3").clipped);
  EXPECT_EQ(session_active_document(s)->history.label, "Create Clipping Mask");
  const json::Value released = run_ok(s, "layer.releaseClippingMask");
  EXPECT_EQ(released.find("layers")->as_array().size(), 3u);
  EXPECT_FALSE(layer_named(active_doc(s), "Layer 3").clipped);
  // One selected layer: that one clips.
  test::active_entry(s).selected_layers = {id("Layer 1")};
  test::active_entry(s).active_layer = id("Layer 1");
  EXPECT_EQ(run_ok(s, "layer.createClippingMask"),
            J("{\"layers\":[" + std::to_string(id("Layer 1")) + "]}"));
  EXPECT_EQ(run_err(s, "layer.createClippingMask", R"({"layer":777777777})"),
            "no such layer LayerId(777777777)");
}

TEST(LayerMask, MasksOnTheBackgroundMakeLayer0) {
  Session s = doc_with_layers(0);
  run_ok(s, "layer.layerMask.hideAll");
  const doc::Layer& l = active_doc(s).layers[0];
  EXPECT_EQ(l.name, "Layer 0");
  EXPECT_FALSE(l.locks.transparency);
  EXPECT_FALSE(l.locks.position);
  ASSERT_TRUE(l.mask);
  EXPECT_EQ(test::pixel_of(l.mask->surface, 2, 2), std::vector<float>{0.0f});
  EXPECT_EQ(session_active_document(s)->history.label, "Add Layer Mask");
  EXPECT_EQ(test::composite_at(active_doc(s), 1, 1)[3], 0.0f);
  run_ok(s, "layer.layerMask.revealAll");
  EXPECT_EQ(test::pixel_of(active_doc(s).layers[0].mask->surface, 2, 2), std::vector<float>{1.0f});
  EXPECT_EQ(test::composite_at(active_doc(s), 1, 1), (compose::Rgba{1, 1, 1, 1}));
}

TEST(LayerMask, DeleteWithoutMaskStillSteps) {
  Session s = doc_with_layers(0);
  const std::size_t steps = session_active_document(s)->history.undo.size();
  run_ok(s, "layer.layerMask.delete");
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps + 1);
  EXPECT_EQ(session_active_document(s)->history.label, "Delete Layer Mask");
  EXPECT_EQ(active_doc(s).layers[0].name, "Background");
}

TEST(LayerMask, RevealSelectionCopiesTheSelection) {
  Session s = doc_with_layers(1);
  EXPECT_EQ(run_err(s, "layer.layerMask.revealSelection"),
            "command `layer.layerMask.revealSelection` is not available right now: no selection");
  run_ok(s, "select.rect", R"({"x":1,"y":1,"width":2,"height":2})");
  run_ok(s, "layer.layerMask.revealSelection");
  const doc::Layer& l = layer_named(active_doc(s), "Layer 1");
  ASSERT_TRUE(l.mask);
  EXPECT_EQ(test::pixel_of(l.mask->surface, 1, 1), std::vector<float>{1.0f});
  EXPECT_EQ(test::pixel_of(l.mask->surface, 0, 0), std::vector<float>{0.0f});
}

TEST(MergeDown, RefusesWithoutALayerBelow) {
  Session s = doc_with_layers(1);
  const LayerId bg = active_doc(s).layers[0].id;
  EXPECT_EQ(run_err(s, "layer.mergeDown", id_params(bg)), "no layer below to merge into");
  run_ok(s, "layer.new.group");
  const LayerId group = *test::active_entry(s).active_layer;
  const LayerId l1 = layer_named(active_doc(s), "Layer 1").id;
  run_ok(s, "layer.moveTo",
         "{\"layer\":" + std::to_string(l1) + ",\"target\":" + std::to_string(group) +
             ",\"position\":\"into\"}");
  EXPECT_EQ(run_err(s, "layer.mergeDown", id_params(l1)), "no layer below to merge into");
}

TEST(MergeDown, MultiplyAtHalfOpacityEqualsTheComposite) {
  Session s = test::session_with(R"({"width":8,"height":8,"background":"transparent"})");
  const LayerId base = active_doc(s).layers[0].id;
  run_ok(s, "layer.setProps", id_params(base, R"("name":"Base","blend":"Screen")"));
  paint(s, base, {0, 0, 6, 6}, {0.8f, 0.4f, 0.2f, 1.0f});
  run_ok(s, "layer.new.layer");
  const LayerId upper = *test::active_entry(s).active_layer;
  paint(s, upper, {2, 2, 8, 8}, {0.5f, 0.5f, 1.0f, 1.0f});
  run_ok(s, "layer.setProps", id_params(upper, R"("opacity":0.5,"blend":"Multiply")"));
  std::vector<compose::Rgba> before;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) before.push_back(test::composite_at(active_doc(s), x, y));
  }
  run_ok(s, "layer.mergeDown");
  const doc::Document& d = active_doc(s);
  ASSERT_EQ(d.layers.size(), 1u);
  const doc::Layer& merged = d.layers[0];
  EXPECT_EQ(merged.id, base);
  EXPECT_EQ(merged.name, "Base");
  EXPECT_EQ(merged.blend, doc::BlendMode::Screen);
  EXPECT_EQ(merged.opacity, 1.0f);
  EXPECT_EQ(test::active_entry(s).active_layer, base);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const auto now = test::composite_at(d, x, y);
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(now[c], before[y * 8 + x][c], 1.0f / 255) << x << "," << y;
    }
  }
}

TEST(MergeDown, AnUntouchedBackgroundKeepsItsColourEverywhere) {
  Session s = doc_with_layers(1);
  const LayerId l1 = *test::active_entry(s).active_layer;
  paint(s, l1, {0, 0, 1, 1}, {1, 0, 0, 1});
  run_ok(s, "layer.mergeDown");
  const doc::Document& d = active_doc(s);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(test::composite_at(d, 0, 0), (compose::Rgba{1, 0, 0, 1}));
  EXPECT_EQ(test::composite_at(d, 3, 3), (compose::Rgba{1, 1, 1, 1}));
}

TEST(MergeDown, AGroupAboveASmallLayerKeepsEverythingItShows) {
  Session s = test::session_with(R"({"width":8,"height":8,"background":"transparent"})");
  const LayerId base = active_doc(s).layers[0].id;
  paint(s, base, {0, 0, 1, 1}, {1, 0, 0, 1});
  run_ok(s, "layer.new.layer");
  const LayerId inner = *test::active_entry(s).active_layer;
  paint(s, inner, {6, 6, 8, 8}, {0, 0, 1, 1});
  run_ok(s, "layer.new.group");
  const LayerId group = *test::active_entry(s).active_layer;
  run_ok(s, "layer.moveTo",
         "{\"layer\":" + std::to_string(inner) + ",\"target\":" + std::to_string(group) +
             ",\"position\":\"into\"}");
  run_ok(s, "layer.mergeDown", id_params(group));
  ASSERT_EQ(active_doc(s).layers.size(), 1u);
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{1, 0, 0, 1}));
  EXPECT_EQ(test::composite_at(active_doc(s), 7, 7), (compose::Rgba{0, 0, 1, 1}));
}

TEST(Flatten, HiddenLayersDropAndTheResultIsABackground) {
  Session s = doc_with_layers(2);
  const LayerId l1 = layer_named(active_doc(s), "Layer 1").id;
  const LayerId l2 = layer_named(active_doc(s), "Layer 2").id;
  paint(s, l1, {0, 0, 2, 2}, {0, 0, 1, 1});
  paint(s, l2, {1, 1, 3, 3}, {0, 1, 0, 1});
  run_ok(s, "layer.setProps", id_params(l2, R"("visible":false)"));
  const auto expect00 = test::composite_at(active_doc(s), 0, 0);
  const auto expect22 = test::composite_at(active_doc(s), 2, 2);
  run_ok(s, "layer.flattenImage");
  const doc::Document& d = active_doc(s);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].name, "Background");
  EXPECT_TRUE(d.layers[0].locks.transparency && d.layers[0].locks.position);
  EXPECT_EQ(test::active_entry(s).active_layer, d.layers[0].id);
  EXPECT_EQ(test::composite_at(d, 0, 0), expect00);
  EXPECT_EQ(test::composite_at(d, 2, 2), expect22);
  EXPECT_EQ(session_active_document(s)->history.label, "Flatten Image");
}

// ---- helpers ----------------------------------------------------------------------------

TEST(TranslateLayerContent, LinkedPartsMove) {
  doc::Layer layer{doc::LayerContent(raster::surface_new(test::kRgba8))};
  raster::surface_fill_rect(std::get<raster::Surface>(layer.content.value), {0, 0, 1, 1},
                            std::array<float, 4>{1, 1, 1, 1});
  layer.mask = doc::layer_mask_new();
  raster::surface_fill_rect(layer.mask->surface, {0, 0, 1, 1}, std::array<float, 1>{1});
  layer.mask->linked = false;
  translate_layer_content(layer, 5, 3);
  EXPECT_EQ(raster::surface_content_bounds(std::get<raster::Surface>(layer.content.value)),
            (color::Rect{5, 3, 6, 4}));
  EXPECT_EQ(raster::surface_content_bounds(layer.mask->surface), (color::Rect{0, 0, 1, 1}));

  doc::GroupContent group;
  group.artboard = doc::Artboard{};
  group.artboard->rect = color::Rect{0, 0, 2147483647 - 47, 10};
  doc::Layer board{doc::LayerContent(std::move(group))};
  translate_layer_content(board, 100, 0);
  EXPECT_EQ(std::get<doc::GroupContent>(board.content.value).artboard->rect,
            (color::Rect{100, 0, 2147483647, 10}));
}

TEST(FillLayerMask, PathParameter) {
  doc::Document d = doc::document_new("D", 10, 10, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::Layer layer;
  const auto apply = [&](std::string_view path_json) {
    const json::Value path = J(path_json);
    return apply_fill_layer_shape_or_mask(d, layer, &path, "x.y");
  };
  EXPECT_EQ(command_error_fmt(apply(R"("WORK")").error()),
            "invalid parameters for `x.y`: no work path");
  EXPECT_EQ(command_error_fmt(apply(R"("Logo")").error()),
            "invalid parameters for `x.y`: no path named \"Logo\"");
  EXPECT_FALSE(apply("7").ok());
  ASSERT_TRUE(apply_fill_layer_shape_or_mask(d, layer, nullptr, "x.y").ok());
  EXPECT_FALSE(layer.mask);
  ASSERT_TRUE(apply("null").ok());
  EXPECT_FALSE(layer.mask);
  d.work_path = doc::Path{};
  d.work_path->inverted = true;
  ASSERT_TRUE(apply(R"("")").ok());
  ASSERT_TRUE(layer.vector_mask);
  EXPECT_TRUE(layer.vector_mask->path.inverted);
  EXPECT_FALSE(layer.mask);
}

}  // namespace
}  // namespace av::engine
