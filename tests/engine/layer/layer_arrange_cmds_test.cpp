// Align and distribute: exact whole-pixel offsets, linked layers, locks, undo.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/layer/layer_moves.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::active_entry;
using test::J;
using test::layer_named;
using test::run_err;
using test::run_ok;

class AlignDistribute : public testing::Test {
 protected:
  void SetUp() override {
    s = test::session_with(R"({"width":200,"height":100,"background":"transparent"})");
  }
  // Adds an opaque pixel layer covering the rect, on top.
  void add(const char* name, color::Rect r) {
    test::edit_installed(s, [&](doc::Document& d) {
      doc::Layer l;
      l.name = name;
      if (!r.is_empty()) {
        const float red[] = {1, 0, 0, 1};
        raster::surface_fill_rect(std::get<raster::Surface>(l.content.value), r, red);
      }
      d.layers.push_back(std::move(l));
    });
  }
  LayerId num(const char* name) { return layer_named(active_doc(s), name).id; }
  void select(std::initializer_list<const char*> names) {
    bool first = true;
    for (const char* n : names) {
      run_ok(s, "layer.select",
             "{\"layer\":" + std::to_string(num(n)) + ",\"mode\":\"" +
                 (first ? "replace" : "add") + "\"}");
      first = false;
    }
  }
  color::Rect bounds(const char* name) {
    return layer_pixel_bounds(layer_named(active_doc(s), name)).value_or(color::Rect{});
  }
  Session s;
};

TEST_F(AlignDistribute, AlignToTheLayersBounds) {
  add("A", {10, 10, 50, 30});
  add("B", {20, 40, 40, 60});
  select({"A", "B"});
  EXPECT_EQ(run_ok(s, "layer.align.leftEdges", R"({"to":"layers"})"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("A"), (color::Rect{10, 10, 50, 30}));
  EXPECT_EQ(bounds("B"), (color::Rect{10, 40, 30, 60}));
  EXPECT_EQ(active_entry(s).history.label, "Align");
  run_ok(s, "edit.undo");
  // Centres already in line: nothing moves, a step is still pushed.
  const std::size_t steps = active_entry(s).history.undo.size();
  EXPECT_EQ(run_ok(s, "layer.align.horizontalCenters"), J(R"({"moved":0})"));
  EXPECT_EQ(active_entry(s).history.undo.size(), steps + 1);
  EXPECT_EQ(run_ok(s, "layer.align.verticalCenters"), J(R"({"moved":2})"));
  EXPECT_EQ(bounds("A"), (color::Rect{10, 25, 50, 45}));
  EXPECT_EQ(bounds("B"), (color::Rect{20, 25, 40, 45}));
  EXPECT_EQ(run_ok(s, "layer.align.bottomEdges"), J(R"({"moved":0})"));
  EXPECT_EQ(run_ok(s, "layer.align.rightEdges", R"({"to":"canvas"})"), J(R"({"moved":2})"));
  EXPECT_EQ(bounds("A").x1, 200);
  EXPECT_EQ(bounds("B").x1, 200);
}

TEST_F(AlignDistribute, HalfPixelsRoundTowardNegativeInfinity) {
  add("A", {0, 0, 6, 4});
  add("B", {3, 0, 6, 4});
  select({"A", "B"});
  // Target key 6; A's centre key is 6, B's 9: a difference of -3 moves B by -2.
  EXPECT_EQ(run_ok(s, "layer.align.horizontalCenters"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{1, 0, 4, 4}));
  run_ok(s, "edit.undo");
  // A difference of 3 moves by 1: B (x 3-6, key 9) to the centre of 0-12.
  add("C", {0, 10, 12, 12});
  select({"B", "C"});
  EXPECT_EQ(run_ok(s, "layer.align.horizontalCenters"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{4, 0, 7, 4}));
  EXPECT_EQ(bounds("C"), (color::Rect{0, 10, 12, 12}));
}

TEST_F(AlignDistribute, OneLayerAlignsToTheSelectionOrTheCanvas) {
  add("A", {10, 10, 20, 20});
  select({"A"});
  EXPECT_EQ(run_ok(s, "layer.align.topEdges", R"({"to":"layers"})"), J(R"({"moved":0})"));
  EXPECT_EQ(run_ok(s, "layer.align.rightEdges"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("A"), (color::Rect{190, 10, 200, 20}));
  run_ok(s, "select.rect", R"({"x":50,"y":30,"width":20,"height":20})");
  run_ok(s, "layer.align.topEdges");
  run_ok(s, "layer.align.leftEdges");
  EXPECT_EQ(bounds("A"), (color::Rect{50, 30, 60, 40}));
}

TEST_F(AlignDistribute, AlignErrors) {
  add("A", {10, 10, 20, 20});
  add("Empty", {});
  select({"Empty"});
  EXPECT_EQ(run_err(s, "layer.align.topEdges", R"({"to":"bogus"})"),
            "the selected layers have no content to align");
  select({"A"});
  EXPECT_EQ(run_err(s, "layer.align.topEdges", R"({"to":"bogus"})"),
            "invalid parameters for `layer.align.topEdges`: `to` must be "
            "auto|layers|selection|canvas, not `bogus`");
  EXPECT_EQ(run_err(s, "layer.align.topEdges", R"({"to":"selection"})"),
            "there is no selection to align to");
  test::edit_installed(s, [](doc::Document& d) {
    d.selection = raster::surface_new(color::PixelFormat{color::ColorMode::Grayscale,
                                                         color::SampleDepth::U8, false});
  });
  EXPECT_EQ(run_err(s, "layer.align.topEdges", R"({"to":"selection"})"), "nothing to align to");
  Session none;
  EXPECT_EQ(run_err(none, "layer.align.topEdges"),
            "command `layer.align.topEdges` is not available right now: no document open");
  EXPECT_EQ(run_err(none, "layer.distribute.vertically"),
            "command `layer.distribute.vertically` is not available right now: select three or "
            "more layers to distribute");
}

TEST_F(AlignDistribute, LinkedLayersFollowAndLocksRefuse) {
  add("A", {10, 10, 20, 20});
  add("B", {30, 30, 40, 40});
  add("Linked", {100, 50, 110, 60});
  test::edit_installed(s, [](doc::Document& d) {
    d.layers[1].link_group = 3;  // A
    d.layers[3].link_group = 3;  // Linked
  });
  select({"A", "B"});
  EXPECT_EQ(run_ok(s, "layer.align.topEdges"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{30, 10, 40, 20}));
  // A kept its place; the layer linked to it moved by A's offset, 0.
  EXPECT_EQ(bounds("Linked"), (color::Rect{100, 50, 110, 60}));
  // Linked is not aligned itself: it moves by A's offset, 80.
  EXPECT_EQ(run_ok(s, "layer.align.bottomEdges", R"({"to":"canvas"})"), J(R"({"moved":3})"));
  EXPECT_EQ(bounds("Linked"), (color::Rect{100, 130, 110, 140}));
  run_ok(s, "edit.undo");
  test::edit_installed(s, [](doc::Document& d) { d.layers[3].locks.position = true; });
  const std::size_t steps = active_entry(s).history.undo.size();
  EXPECT_EQ(run_err(s, "layer.align.bottomEdges", R"({"to":"canvas"})"),
            "layer \"Linked\" is position-locked");
  EXPECT_EQ(active_entry(s).history.undo.size(), steps);
  EXPECT_EQ(bounds("A"), (color::Rect{10, 10, 20, 20}));
}

TEST_F(AlignDistribute, Distribute) {
  add("A", {0, 0, 10, 10});
  add("B", {15, 20, 25, 30});
  add("C", {100, 40, 120, 50});
  select({"A", "B", "C"});
  // Left edges 0, 15, 100: the middle one goes to 50.
  EXPECT_EQ(run_ok(s, "layer.distribute.leftEdges"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{50, 20, 60, 30}));
  EXPECT_EQ(active_entry(s).history.label, "Distribute");
  run_ok(s, "edit.undo");
  // Equal gaps: (120 - 0 - 40) / 2 = 40, so B starts at 50.
  EXPECT_EQ(run_ok(s, "layer.distribute.horizontally"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{50, 20, 60, 30}));
  // Vertical centres 10, 50, 90 are already even.
  EXPECT_EQ(run_ok(s, "layer.distribute.verticalCenters"), J(R"({"moved":0})"));
  // Centres at 5, 55, 110 (x): the middle target is 57.5, a move of 2.5 pixels
  // rounds away from zero to 3.
  EXPECT_EQ(run_ok(s, "layer.distribute.horizontalCenters"), J(R"({"moved":1})"));
  EXPECT_EQ(bounds("B"), (color::Rect{53, 20, 63, 30}));
  add("Empty", {});
  select({"A", "B", "Empty"});
  EXPECT_EQ(run_err(s, "layer.distribute.topEdges"),
            "distributing needs three or more layers with content");
}

// Frame from Layers shares the fixture: pixel layers with known bounds.
TEST_F(AlignDistribute, FrameFromLayersIsOneStep) {
  add("A", {10, 10, 20, 20});
  add("B", {30, 5, 40, 15});
  select({"A", "B"});
  const std::size_t steps = active_entry(s).history.undo.size();
  const json::Value r = run_ok(s, "layer.new.frameFromLayers", R"({"name":"Frame"})");
  const doc::Layer& group = layer_named(active_doc(s), "Frame");
  EXPECT_EQ(r, J("{\"frame\":[10,5,30,15],\"layer\":" + std::to_string(group.id) + "}"));
  ASSERT_TRUE(group.mask);
  EXPECT_EQ(test::pixel_of(group.mask->surface, 10, 5)[0], 1.0f);
  EXPECT_EQ(test::pixel_of(group.mask->surface, 39, 14)[0], 1.0f);
  EXPECT_EQ(test::pixel_of(group.mask->surface, 40, 14)[0], 0.0f);
  EXPECT_EQ(test::pixel_of(group.mask->surface, 9, 5)[0], 0.0f);
  EXPECT_EQ(active_entry(s).history.undo.size(), steps + 1);
  EXPECT_EQ(active_entry(s).history.label, "Frame from Layers");
  run_ok(s, "edit.undo");
  EXPECT_EQ(test::root_names(active_doc(s)), (std::vector<std::string>{"Layer 1", "A", "B"}));
  EXPECT_TRUE(active_entry(s).history.redo.size() == 1);
}

TEST_F(AlignDistribute, FrameOfLayersWithoutPixelsIsTheCanvas) {
  add("Empty", {});
  select({"Empty"});
  const json::Value r = run_ok(s, "layer.new.frameFromLayers");
  const json::Value* frame = r.find("frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(*frame, J("[0,0,200,100]"));
  Session none;
  EXPECT_EQ(run_err(none, "layer.new.frameFromLayers"),
            "command `layer.new.frameFromLayers` is not available right now: no document");
}

}  // namespace
}  // namespace av::engine
