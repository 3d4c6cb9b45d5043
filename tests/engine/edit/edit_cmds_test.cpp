// Clear: the selected pixels of a layer.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::layer_named;
using test::run_err;
using test::run_ok;

TEST(Clear, BackgroundTakesTheBackgroundColourOthersBecomeTransparent) {
  Session s = test::session_with(R"({"width":10,"height":10,"background":"#ff0000"})");
  s.background = {0.0f, 0.0f, 1.0f, 1.0f};
  run_ok(s, "select.rect", R"({"x":2,"y":2,"width":2,"height":2})");
  run_ok(s, "edit.clear");
  EXPECT_EQ(session_active_document(s)->history.label, "Clear");
  EXPECT_EQ(test::composite_at(active_doc(s), 2, 2), (compose::Rgba{0, 0, 1, 1}));
  EXPECT_EQ(test::composite_at(active_doc(s), 5, 5), (compose::Rgba{1, 0, 0, 1}));
  run_ok(s, "layer.duplicate");
  run_ok(s, "layer.setProps", R"({"opacity":1})");
  run_ok(s, "select.rect", R"({"x":5,"y":5,"width":2,"height":2})");
  run_ok(s, "edit.clear");
  const doc::Layer& copy = layer_named(active_doc(s), "Background copy");
  EXPECT_EQ(test::pixel_of(test::pixels(copy), 5, 5)[3], 0.0f);
  EXPECT_EQ(test::pixel_of(test::pixels(copy), 1, 1)[3], 1.0f);
}

TEST(Clear, AfterSelectAllClearsTheWholeCanvasOfADefaultPixelLayer) {
  Session s = test::session_with(R"({"width":300,"height":300})");
  run_ok(s, "layer.duplicate");  // "Background copy", unlocked
  // Its white held in the default pixel, without tiles.
  test::edit_installed(s, [](doc::Document& d) {
    d.layers[1].content = doc::LayerContent(raster::surface_new_with_default(
        test::pixels(d.layers[1]).format(), std::array<float, 4>{1, 1, 1, 1}));
  });
  run_ok(s, "select.all");
  run_ok(s, "edit.clear");
  const doc::Layer& copy = layer_named(active_doc(s), "Background copy");
  EXPECT_EQ(test::pixel_of(test::pixels(copy), 0, 0)[3], 0.0f);
  EXPECT_EQ(test::pixel_of(test::pixels(copy), 299, 299)[3], 0.0f);
  // Without a selection the canvas is cleared too.
  run_ok(s, "select.deselect");
  run_ok(s, "edit.undo");
  run_ok(s, "edit.undo");
  run_ok(s, "edit.clear");
  EXPECT_EQ(
      test::pixel_of(test::pixels(layer_named(active_doc(s), "Background copy")), 150, 150)[3],
      0.0f);
}

TEST(Clear, RefusalsAndErrors) {
  Session s = test::session_with(R"({"width":10,"height":10})");
  EXPECT_EQ(run_err(s, "edit.clear", R"({"layer":987654321})"), "no such layer LayerId(987654321)");
  // A "layer" that is no id names no layer: the active one is cleared.
  for (const char* params : {R"({"layer":"1"})", R"({"layer":-1})", R"({"layer":null})"})
    run_ok(s, "edit.clear", params);
  run_ok(s, "layer.setProps", R"({"locked":true})");
  EXPECT_EQ(run_err(s, "edit.clear"),
            "Could not complete your request because the layer \"Background\" is locked");
  run_ok(s, "layer.new.group");
  EXPECT_EQ(run_err(s, "edit.clear"),
            "command `edit.clear` is not available right now: active layer is a Group layer, not a "
            "pixel layer");
}

}  // namespace
}  // namespace av::engine
