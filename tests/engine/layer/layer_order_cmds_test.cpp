// layer.moveTo and layer.copyToDocument.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"
#include "engine/layer/layer_ops.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::J;
using test::layer_named;
using test::root_names;
using test::run_err;
using test::run_ok;

// Root layers A (bottom), B, C, D of a transparent 8 x 8 document.
class MoveTo : public testing::Test {
 protected:
  void SetUp() override {
    s = test::session_with(R"({"width":8,"height":8,"background":"transparent"})");
    run_ok(s, "layer.setProps", R"({"name":"A"})");
    for (const char* n : {"B", "C", "D"})
      run_ok(s, "layer.new.layer", std::string(R"({"name":")") + n + "\"}");
  }
  std::string id(const char* name) { return std::to_string(layer_named(active_doc(s), name).id); }
  Session s;
};

TEST_F(MoveTo, ListKeepsTreeOrder) {
  EXPECT_EQ(run_ok(s, "layer.moveTo",
                   "{\"layers\":[" + id("C") + "," + id("A") + "],\"target\":" + id("D") + "}"),
            J(R"({"moved":2})"));
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"B", "D", "A", "C"}));
  EXPECT_EQ(session_active_document(s)->history.label, "Reorder Layers");
  // The active layer (D) was not listed: the last listed id becomes active.
  EXPECT_EQ(std::to_string(*test::active_entry(s).active_layer), id("A"));
  EXPECT_EQ(test::active_entry(s).selected_layers.size(), 2u);
  run_ok(s, "layer.moveTo",
         "{\"layers\":[" + id("C") + "," + id("A") + "],\"target\":" + id("B") +
             ",\"position\":\"below\"}");
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"A", "C", "B", "D"}));
}

TEST_F(MoveTo, SingleLayerOntoItselfIsANoOp) {
  const std::size_t steps = session_active_document(s)->history.undo.size();
  EXPECT_EQ(run_ok(s, "layer.moveTo", "{\"layer\":" + id("B") + ",\"target\":" + id("B") + "}"),
            json::Value());
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps);
  EXPECT_EQ(run_err(s, "layer.moveTo", "{\"layers\":[" + id("B") + "],\"target\":" + id("B") + "}"),
            "invalid parameters for `layer.moveTo`: target cannot be one of the moved layers or "
            "its descendant");
}

TEST_F(MoveTo, CopyAboveItself) {
  const json::Value r = run_ok(
      s, "layer.moveTo", "{\"layer\":" + id("B") + ",\"target\":" + id("B") + ",\"copy\":true}");
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"A", "B", "B copy", "C", "D"}));
  EXPECT_EQ(std::to_string(r.find("layer")->as_u64()), id("B copy"));
  EXPECT_EQ(std::to_string(*test::active_entry(s).active_layer), id("B copy"));
  EXPECT_EQ(session_active_document(s)->history.label, "Duplicate Layer");
}

TEST_F(MoveTo, IntoGroups) {
  run_ok(s, "layer.new.group");
  const std::string g = std::to_string(*test::active_entry(s).active_layer);
  EXPECT_EQ(run_err(s, "layer.moveTo",
                    "{\"layer\":" + id("A") + ",\"target\":" + id("B") + ",\"position\":\"into\"}"),
            "invalid parameters for `layer.moveTo`: target is not a group");
  EXPECT_EQ(run_ok(s, "layer.moveTo",
                   "{\"layers\":[" + id("C") + "," + id("A") + "],\"target\":" + g +
                       ",\"position\":\"into\"}"),
            J(R"({"moved":2})"));
  const doc::Layer& group = layer_named(active_doc(s), "Group 1");
  ASSERT_EQ(group.content.children()->size(), 2u);
  EXPECT_EQ(group.content.children()->at(0).name, "A");
  EXPECT_EQ(group.content.children()->at(1).name, "C");
  // A group and its own child move as the group alone.
  EXPECT_EQ(run_ok(s, "layer.moveTo",
                   "{\"layers\":[" + g + "," + id("C") + "],\"target\":" + id("B") +
                       ",\"position\":\"below\"}"),
            J(R"({"moved":1})"));
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"Group 1", "B", "D"}));
  EXPECT_EQ(run_err(s, "layer.moveTo", "{\"layer\":" + g + ",\"target\":" + id("C") + "}"),
            "invalid parameters for `layer.moveTo`: target cannot be one of the moved layers or "
            "its descendant");
}

TEST_F(MoveTo, ParameterErrors) {
  struct Case {
    std::string params;
    std::string error;
  };
  const std::string prefix = "invalid parameters for `layer.moveTo`: ";
  const Case cases[] = {
      {"{}", prefix + "missing `target`"},
      {"{\"target\":\"1\"}", prefix + "missing `target`"},
      {"{\"target\":null,\"position\":\"over\"}", prefix + "missing `target`"},
      {"{\"target\":" + id("A") + ",\"position\":\"over\",\"layers\":[]}",
       prefix + "position must be above, below, or into"},
      {"{\"target\":" + id("A") + ",\"layers\":null}",
       prefix + "`layers` must be a nonempty array of ids"},
      {"{\"target\":" + id("A") + ",\"position\":\"over\"}",
       prefix + "position must be above, below, or into"},
      {"{\"target\":" + id("A") + ",\"layer\":" + id("B") + ",\"layers\":[" + id("C") + "]}",
       prefix + "give either `layer` or `layers`, not both"},
      {"{\"target\":" + id("A") + ",\"layers\":[]}",
       prefix + "`layers` must be a nonempty array of ids"},
      {"{\"target\":" + id("A") + ",\"layers\":[\"x\"]}",
       prefix + "every layer id must be an unsigned integer"},
      {"{\"target\":" + id("A") + ",\"layers\":[" + id("B") + "," + id("B") + "]}",
       prefix + "duplicate layer id"},
      {"{\"target\":4040404040}", "no such layer LayerId(4040404040)"},
      {"{\"target\":" + id("A") + ",\"layers\":[3030303030]}", "no such layer LayerId(3030303030)"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_err(s, "layer.moveTo", c.params), c.error) << c.params;
  EXPECT_EQ(root_names(active_doc(s)), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(CopyToDocument, CentresTheCopiesInTheDestination) {
  Session s =
      test::session_with(R"({"width":400,"height":300,"background":"transparent","name":"Dest"})");
  run_ok(s, "file.new", R"({"width":100,"height":100,"background":"transparent","name":"Source"})");
  {
    OpenDocument& e = test::active_entry(s);
    doc::Document copy = *e.document;
    raster::surface_fill_rect(std::get<raster::Surface>(copy.layers[0].content.value),
                              {10, 10, 20, 30}, std::array<float, 4>{1, 0, 0, 1});
    e.document = std::make_shared<const doc::Document>(std::move(copy));
  }
  const json::Value r = run_ok(s, "layer.copyToDocument", R"({"document":0,"center":true})");
  EXPECT_EQ(*r.find("document"), json::Value(0));
  EXPECT_EQ(*r.find("offset"), J("[185,130]"));
  ASSERT_EQ(s.active, std::optional<std::size_t>(0));
  const doc::Document& dest = active_doc(s);
  ASSERT_EQ(dest.layers.size(), 2u);
  EXPECT_EQ(raster::surface_content_bounds(test::pixels(dest.layers[1])),
            (color::Rect{195, 140, 205, 160}));
  EXPECT_EQ(session_active_document(s)->history.label, "Duplicate Layer");
  EXPECT_EQ(test::active_entry(s).active_layer, dest.layers[1].id);
  EXPECT_NE(dest.layers[1].id, s.documents[1].document->layers[0].id);
  // Undo in the destination removes the copy; the source has no step.
  EXPECT_TRUE(s.documents[1].history.undo.empty());
  run_ok(s, "edit.undo");
  EXPECT_EQ(active_doc(s).layers.size(), 1u);
}

TEST(CopyToDocument, AnUntouchedBackgroundCoversOnlyItsOwnSize) {
  for (const char* params : {R"({"document":0})", R"({"document":0,"center":true})"}) {
    Session s = test::session_with(R"({"width":300,"height":300,"background":"transparent"})");
    run_ok(s, "file.new", R"({"width":100,"height":100})");
    run_ok(s, "layer.copyToDocument", params);
    const bool centred = std::string_view(params).find("center") != std::string_view::npos;
    const std::int32_t at = centred ? 100 : 0;
    EXPECT_EQ(test::composite_at(active_doc(s), at, at), (compose::Rgba{1, 1, 1, 1})) << params;
    EXPECT_EQ(test::composite_at(active_doc(s), at + 99, at + 99), (compose::Rgba{1, 1, 1, 1}))
        << params;
    EXPECT_EQ(test::composite_at(active_doc(s), at + 100, at + 100), (compose::Rgba{})) << params;
    EXPECT_EQ(test::composite_at(active_doc(s), 250, 250), (compose::Rgba{})) << params;
  }
}

TEST(CopyToDocument, PlacementAndErrors) {
  Session s = test::session_with(R"({"width":50,"height":50,"name":"Dest"})");
  run_ok(s, "layer.new.layer", R"({"name":"Layer"})");
  run_ok(s, "file.new", R"({"width":20,"height":20,"name":"Source"})");
  // The source's Background arrives as an ordinary numbered layer.
  EXPECT_EQ(*run_ok(s, "layer.copyToDocument", R"({"document":0,"at":[10.5,3]})").find("offset"),
            J("[1,-7]"));
  const doc::Layer& copy = active_doc(s).layers.back();
  EXPECT_EQ(copy.name, "Layer 1");
  EXPECT_EQ(copy.locks, doc::Locks{});
  run_ok(s, "document.activate", R"({"document":1})");
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {R"({})",
       "invalid parameters for `layer.copyToDocument`: missing `document` (the destination's "
       "index)"},
      {R"({"document":"0"})",
       "invalid parameters for `layer.copyToDocument`: `document` must be a document index"},
      {R"({"document":5})",
       "invalid parameters for `layer.copyToDocument`: no document 5 (there are 2)"},
      {R"({"document":1})",
       "invalid parameters for `layer.copyToDocument`: the destination is the source document (use "
       "layer.duplicate)"},
      {R"({"document":0,"layers":[1.5]})",
       "invalid parameters for `layer.copyToDocument`: `layers` must be an array of layer ids"},
      {R"({"document":0,"layers":[]})",
       "invalid parameters for `layer.copyToDocument`: no layers to copy"},
      {R"({"document":0,"layers":[909090909]})", "no such layer LayerId(909090909)"},
      {R"({"document":0,"offset":[100000000,0]})",
       "invalid parameters for `layer.copyToDocument`: `offset` must be [x, y] (pixels)"},
      // Each parameter is refused where the command checks it, after the
      // checks that come before it.
      {R"({"document":5,"source":"x"})",
       "invalid parameters for `layer.copyToDocument`: no document 5 (there are 2)"},
      {R"({"document":0,"source":"x","layers":"x"})",
       "invalid parameters for `layer.copyToDocument`: `source` must be a document index"},
      {R"({"document":0,"source":0})",
       "invalid parameters for `layer.copyToDocument`: the destination is the source document (use "
       "layer.duplicate)"},
      {R"({"document":0,"layers":null,"at":"x"})",
       "invalid parameters for `layer.copyToDocument`: `layers` must be an array of layer ids"},
      {R"({"document":0,"layers":[909090909],"at":"x"})", "no such layer LayerId(909090909)"},
      {R"({"document":0,"at":null,"offset":[0,0]})",
       "invalid parameters for `layer.copyToDocument`: `at` must be [x, y] (pixels)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run_err(s, "layer.copyToDocument", c.params), c.error) << c.params;
  EXPECT_EQ(s.active, std::optional<std::size_t>(1));
  // A malformed "at" is never read when "center" is true.
  run_ok(s, "layer.copyToDocument", R"({"document":0,"center":true,"at":"x"})");
}

TEST(CopyToDocument, NeedsAnotherDocument) {
  Session s = test::session_with(R"({"width":5,"height":5})");
  EXPECT_EQ(run_err(s, "layer.copyToDocument", R"({"document":0})"),
            "command `layer.copyToDocument` is not available right now: no other document is open");
}

}  // namespace
}  // namespace av::engine

namespace av::engine {
namespace {

TEST(LayerViaCopy, NewLayerAboveTheSourceAndTheCutClears) {
  doc::Document d = doc::document_new("D", 10, 10, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::Layer source{doc::LayerContent(raster::surface_new_with_default(
      doc_layer_pixel_format(d.mode, d.depth), std::array<float, 4>{1, 0, 0, 1}))};
  source.name = "Paint";
  const LayerId src = source.id;
  d.layers.push_back(std::move(source));
  d.selection = raster::surface_new(
      color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
  raster::surface_fill_rect(*d.selection, {2, 2, 4, 4}, std::array<float, 1>{1});
  raster::Surface lifted = raster::surface_new(doc_layer_pixel_format(d.mode, d.depth));
  raster::surface_fill_rect(lifted, {2, 2, 4, 4}, std::array<float, 4>{1, 0, 0, 1});

  auto copied = layer_via_copy_edit(d, false, src, {2, 2, 4, 4}, lifted, {1, 1, 1, 1});
  ASSERT_TRUE(copied.ok());
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[1].id, *copied);
  EXPECT_EQ(d.layers[1].name, "Layer");
  EXPECT_FALSE(d.selection);
  EXPECT_EQ(test::pixel_of(test::pixels(d.layers[0]), 2, 2)[3], 1.0f);

  d.selection = raster::surface_new(
      color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
  raster::surface_fill_rect(*d.selection, {2, 2, 4, 4}, std::array<float, 1>{1});
  auto cut = layer_via_copy_edit(d, true, src, {2, 2, 4, 4}, lifted, {1, 1, 1, 1});
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(doc::layer_by_id(d, *cut)->name, "Layer 1");
  EXPECT_EQ(test::pixel_of(test::pixels(d.layers[0]), 2, 2)[3], 0.0f);
  EXPECT_EQ(test::pixel_of(test::pixels(d.layers[0]), 5, 5)[3], 1.0f);
  // The cut respects the source's locks and leaves everything as it was.
  d.layers[0].locks.pixels = true;
  EXPECT_FALSE(layer_via_copy_edit(d, true, src, {2, 2, 4, 4}, lifted, {1, 1, 1, 1}).ok());
}

}  // namespace
}  // namespace av::engine
