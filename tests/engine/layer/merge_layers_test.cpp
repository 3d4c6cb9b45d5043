// Merge Layers: the selected layers flattened over transparency into the
// topmost one's place.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/layer/layer_selection.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::active_entry;
using test::layer_named;
using test::run_err;
using test::run_ok;

class MergeLayers : public testing::Test {
 protected:
  // White Background, then A (red), B (green, hidden), C (Multiply, grey),
  // each over (0, 0)-(10, 10) of a 16 x 16 canvas.
  void SetUp() override {
    s = test::session_with(R"({"width":16,"height":16})");
    add("A", {1, 0, 0, 1}, doc::BlendMode::Normal, true);
    add("B", {0, 1, 0, 1}, doc::BlendMode::Normal, false);
    add("C", {0.5f, 0.5f, 0.5f, 1}, doc::BlendMode::Multiply, true);
  }
  void add(const char* name, std::array<float, 4> rgba, doc::BlendMode blend, bool visible) {
    test::edit_installed(s, [&](doc::Document& d) {
      doc::Layer l;
      l.name = name;
      l.blend = blend;
      l.visible = visible;
      raster::surface_fill_rect(std::get<raster::Surface>(l.content.value), {0, 0, 10, 10}, rgba);
      d.layers.push_back(std::move(l));
    });
  }
  LayerId num(const char* name) { return layer_named(active_doc(s), name).id; }
  void select(std::initializer_list<const char*> names) {
    std::string mode = "replace";
    for (const char* n : names) {
      run_ok(s, "layer.select",
             "{\"layer\":" + std::to_string(num(n)) + ",\"mode\":\"" + mode + "\"}");
      mode = "add";
    }
  }
  Session s;
};

TEST_F(MergeLayers, FlattensOverTransparencyInTheTopmostPlace) {
  test::edit_installed(s, [](doc::Document& d) {
    d.layers.back().locks.position = true;  // C
  });
  const compose::Rgba before = test::composite_at(active_doc(s), 5, 5);
  select({"A", "B", "C"});
  const json::Value r = run_ok(s, "layer.mergeLayers");
  const doc::Document& d = active_doc(s);
  ASSERT_EQ(d.layers.size(), 2u);
  const doc::Layer& merged = d.layers[1];
  EXPECT_EQ(r, json::Value(json::Object{{"layer", json::Value(merged.id)}}));
  EXPECT_EQ(merged.name, "C");
  EXPECT_TRUE(merged.locks.position);
  EXPECT_EQ(merged.blend, doc::BlendMode::Normal);
  // Red times grey, the white Background not shining through; the hidden
  // green layer is gone.
  const std::vector<float> px = test::pixel_of(test::pixels(merged), 5, 5);
  EXPECT_NEAR(px[0], 0.5f, 1.0f / 255);
  EXPECT_EQ(px[1], 0.0f);
  EXPECT_EQ(px[3], 1.0f);
  EXPECT_EQ(test::pixel_of(test::pixels(merged), 12, 12)[3], 0.0f);
  const compose::Rgba after = test::composite_at(d, 5, 5);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(after[c], before[c], 1.0f / 255);
  EXPECT_EQ(session_selected_layers(s), std::vector<LayerId>{merged.id});
  EXPECT_EQ(active_entry(s).history.label, "Merge Layers");
  run_ok(s, "edit.undo");
  EXPECT_EQ(active_doc(s).layers.size(), 4u);
}

TEST_F(MergeLayers, OneLayerMergesDownAndHiddenLayersRefuse) {
  select({"C"});
  run_ok(s, "layer.mergeLayers");
  EXPECT_EQ(active_entry(s).history.label, "Merge Down");
  EXPECT_EQ(active_doc(s).layers.size(), 3u);
  select({"A", "B"});
  test::edit_installed(s, [](doc::Document& d) {
    d.layers[1].visible = false;
    d.layers[2].visible = false;
  });
  const std::size_t steps = active_entry(s).history.undo.size();
  EXPECT_EQ(run_err(s, "layer.mergeLayers"), "the selected layers are all hidden");
  EXPECT_EQ(active_entry(s).history.undo.size(), steps);
  Session none;
  EXPECT_EQ(run_err(none, "layer.mergeLayers"),
            "command `layer.mergeLayers` is not available right now: no layer selected");
}

}  // namespace
}  // namespace av::engine
