// Select All, Deselect, Inverse, the marquee; the feather and combine
// services behind them.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/selection_feather.h"
#include "core_cmds_util.h"
#include "engine/history.h"
#include "engine/selection/selection_ops.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::run_err;
using test::run_ok;

std::optional<color::Rect> selection_bounds(const Session& s) {
  const doc::Document& d = active_doc(s);
  if (!d.selection) return std::nullopt;
  return raster::surface_content_bounds(*d.selection);
}

float selected_at(const Session& s, std::int32_t x, std::int32_t y) {
  return test::pixel_of(*active_doc(s).selection, x, y)[0];
}

TEST(SelectAll, DefaultPixelSelectsAndInverseLeavesAnEmptySelection) {
  Session s = test::session_with(R"({"width":10,"height":10})");
  EXPECT_EQ(run_err(s, "select.deselect"),
            "command `select.deselect` is not available right now: no selection");
  run_ok(s, "select.all");
  EXPECT_EQ(active_doc(s).selection->tile_count(), 0u);
  EXPECT_EQ(selected_at(s, 9, 9), 1.0f);
  EXPECT_EQ(session_active_document(s)->history.label, "Select All");
  run_ok(s, "select.inverse");
  ASSERT_TRUE(active_doc(s).selection);
  EXPECT_EQ(selection_bounds(s), (color::Rect{}));
  EXPECT_EQ(session_active_document(s)->history.label, "Inverse");
  run_ok(s, "select.deselect");
  EXPECT_FALSE(active_doc(s).selection);
  EXPECT_EQ(session_active_document(s)->history.label, "Deselect");
}

TEST(SelectInverse, InvertsInsideTheCanvasOnly) {
  Session s = test::session_with(R"({"width":10,"height":10})");
  run_ok(s, "select.rect", R"({"x":0,"y":0,"width":5,"height":10})");
  run_ok(s, "select.inverse");
  EXPECT_EQ(selection_bounds(s), (color::Rect{5, 0, 10, 10}));
  EXPECT_EQ(selected_at(s, 20, 5), 0.0f);
}

TEST(SelectRect, ShapesAndModes) {
  struct Case {
    const char* first;  // null: no selection before
    const char* second;
    std::optional<color::Rect> bounds;
    const char* label;
  };
  const Case cases[] = {
      {nullptr, R"({"x":10,"y":10,"width":0,"height":5})", std::nullopt, "Rectangular Marquee"},
      {nullptr, R"({"x":-10,"y":-10,"width":20,"height":20})", color::Rect{0, 0, 10, 10},
       "Rectangular Marquee"},
      {nullptr, R"({"x":2,"y":2,"width":3,"height":3,"mode":"intersect"})", std::nullopt,
       "Rectangular Marquee"},
      {nullptr, R"({"x":2,"y":2,"width":3,"height":3,"mode":"subtract"})", std::nullopt,
       "Rectangular Marquee"},
      {nullptr, R"({"x":2,"y":2,"width":3,"height":3,"mode":"add"})", color::Rect{2, 2, 5, 5},
       "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":2,"y":2,"width":4,"height":4,"mode":"Add"})", color::Rect{2, 2, 6, 6},
       "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":2,"y":2,"width":4,"height":4,"mode":"add"})", color::Rect{0, 0, 6, 6},
       "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":2,"y":2,"width":4,"height":4,"mode":"intersect"})", color::Rect{2, 2, 4, 4},
       "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":0,"y":0,"width":40,"height":40,"mode":"subtract"})", std::nullopt,
       "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":150,"y":150,"width":4,"height":4,"mode":"add"})", color::Rect{0, 0, 4, 4},
       "Rectangular Marquee"},
      {nullptr, R"({"x":10,"y":10,"width":20,"height":10,"ellipse":true})",
       color::Rect{10, 10, 30, 20}, "Elliptical Marquee"},
      // Values of the wrong kind are passed over; a mode not known replaces.
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":2,"y":2,"width":3,"height":3,"mode":5,"ellipse":"yes","feather":"9"})",
       color::Rect{2, 2, 5, 5}, "Rectangular Marquee"},
      {R"({"x":0,"y":0,"width":4,"height":4})",
       R"({"x":2.5,"y":2,"width":3,"height":3,"mode":"union","feather":-3})",
       color::Rect{3, 2, 6, 5}, "Rectangular Marquee"},
  };
  for (const Case& c : cases) {
    Session s = test::session_with(R"({"width":100,"height":100})");
    if (c.first) run_ok(s, "select.rect", c.first);
    run_ok(s, "select.rect", c.second);
    EXPECT_EQ(selection_bounds(s), c.bounds) << c.second;
    EXPECT_EQ(session_active_document(s)->history.label, c.label) << c.second;
  }
}

TEST(SelectRect, EllipseCoverage) {
  Session s = test::session_with(R"({"width":10,"height":10})");
  run_ok(s, "select.rect", R"({"x":0,"y":0,"width":2,"height":2,"ellipse":true})");
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    EXPECT_EQ(raster::surface_read_region_bytes(*active_doc(s).selection, {x, y, x + 1, y + 1}),
              std::vector<std::uint8_t>{207});
  }
  run_ok(s, "select.rect",
         R"({"x":0,"y":0,"width":2,"height":2,"ellipse":true,"antiAlias":false})");
  EXPECT_EQ(raster::surface_read_region_bytes(*active_doc(s).selection, {0, 0, 2, 2}),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(SelectRect, FeatherSoftensTheEdge) {
  Session s = test::session_with(R"({"width":40,"height":40})");
  run_ok(s, "select.rect", R"({"x":10,"y":10,"width":20,"height":20,"feather":4})");
  EXPECT_GT(selected_at(s, 20, 20), 0.9f);
  const float edge = selected_at(s, 10, 20);
  EXPECT_GT(edge, 0.2f);
  EXPECT_LT(edge, 0.8f);
  EXPECT_GT(selected_at(s, 8, 20), 0.0f);
  // A huge feather is held at 1000: the selection spreads thin but the
  // command still succeeds.
  run_ok(s, "select.rect", R"({"x":10,"y":10,"width":20,"height":20,"feather":5000})");
}

TEST(SelectRect, MissingCoordinates) {
  Session s = test::session_with(R"({"width":10,"height":10})");
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {R"({"y":0,"width":1,"height":1})", "invalid parameters for `select.rect`: missing `x`"},
      {R"({"x":0,"width":1,"height":1})", "invalid parameters for `select.rect`: missing `y`"},
      {R"({"x":0,"y":0,"height":1})", "invalid parameters for `select.rect`: missing `width`"},
      {R"({"x":0,"y":0,"width":1})", "invalid parameters for `select.rect`: missing `height`"},
      {R"({"x":0,"y":0,"width":1,"height":"1"})",
       "invalid parameters for `select.rect`: missing `height`"},
      {R"({"x":3000000000,"y":0,"width":1,"height":1})",
       "invalid parameters for `select.rect`: `x` = 3000000000 is outside the 32-bit coordinate "
       "range"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_err(s, "select.rect", c.params), c.error) << c.params;
  EXPECT_TRUE(session_active_document(s)->history.undo.empty());
}

TEST(SelectionServices, FeatherLeavesSmallRadiiAlone) {
  std::vector<float> mask(25, 0.0f);
  mask[12] = 1.0f;
  mask = algo::selection_feather(mask, 5, 5, 0.05f);
  EXPECT_EQ(mask[12], 1.0f);
  mask = algo::selection_feather(mask, 5, 5, 2.0f);
  EXPECT_LT(mask[12], 1.0f);
  float sum = 0.0f;
  for (float v : mask) sum += v;
  EXPECT_NEAR(sum, 1.0f, 0.05f);
}

}  // namespace
}  // namespace av::engine
