// Canvas flips and rotations.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::edit_installed;
using test::run_ok;

raster::Surface& surface_of(doc::Document& d, LayerId id) {
  return std::get<raster::Surface>(doc::layer_by_id(d, id)->content.value);
}

std::vector<std::uint8_t> all_bytes(const raster::Surface& s, const color::Rect& r) {
  return raster::surface_read_region_bytes(s, r);
}

TEST(CanvasTransform, Rotate90ClockwiseMovesPixelsAndPaths) {
  Session s = test::session_with(R"({"width":300,"height":200,"background":"transparent"})");
  const LayerId l = active_doc(s).layers[0].id;
  edit_installed(s, [&](doc::Document& d) {
    raster::surface_set_pixel_f32(surface_of(d, l), 0, 0, std::array<float, 4>{1, 0, 0, 1});
    raster::surface_set_pixel_f32(surface_of(d, l), 299, 199, std::array<float, 4>{0, 0, 1, 1});
    doc::Path path;
    doc::Subpath sub;
    sub.knots = {doc::Knot{{0, 0}, {0, 0}, {0, 0}, false},
                 doc::Knot{{300, 200}, {300, 200}, {300, 200}, false}};
    path.subpaths.push_back(sub);
    d.work_path = path;
    d.guides.vertical = {10.0f};
  });
  run_ok(s, "image.imageRotation.90cw");
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(d.size, (doc::Size{200, 300}));
  EXPECT_EQ(session_active_document(s)->history.label, "Rotate Canvas");
  const auto& px = test::pixels(d.layers[0]);
  EXPECT_EQ(test::pixel_of(px, 199, 0), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(test::pixel_of(px, 0, 299), (std::vector<float>{0, 0, 1, 1}));
  ASSERT_TRUE(d.work_path);
  EXPECT_EQ(d.work_path->subpaths[0].knots[0].anchor, (doc::Point{200, 0}));
  EXPECT_EQ(d.work_path->subpaths[0].knots[1].anchor, (doc::Point{0, 300}));
  EXPECT_EQ(d.guides.horizontal, std::vector<float>{10.0f});
  EXPECT_TRUE(d.guides.vertical.empty());
}

TEST(CanvasTransform, EveryOperationMatchesItsPixelRule) {
  struct Case {
    const char* id;
    const char* label;
    std::int32_t x, y;  // where (1, 0) of a 4 x 3 canvas goes
    doc::Size size;
  };
  const Case cases[] = {
      {"image.imageRotation.flipCanvasHorizontal", "Flip Canvas Horizontal", 2, 0, {4, 3}},
      {"image.imageRotation.flipCanvasVertical", "Flip Canvas Vertical", 1, 2, {4, 3}},
      {"image.imageRotation.180", "Rotate Canvas", 2, 2, {4, 3}},
      {"image.imageRotation.90cw", "Rotate Canvas", 2, 1, {3, 4}},
      {"image.imageRotation.90ccw", "Rotate Canvas", 0, 2, {3, 4}},
  };
  for (const Case& c : cases) {
    Session s = test::session_with(R"({"width":4,"height":3,"background":"transparent"})");
    const LayerId l = active_doc(s).layers[0].id;
    edit_installed(s, [&](doc::Document& d) {
      raster::surface_set_pixel_f32(surface_of(d, l), 1, 0, std::array<float, 4>{1, 1, 0, 1});
      d.selection = raster::surface_new(
          color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
      raster::surface_set_pixel_f32(*d.selection, 1, 0, std::array<float, 1>{1});
      d.channels.push_back(doc::Channel{});
      raster::surface_set_pixel_f32(d.channels[0].surface, 1, 0, std::array<float, 1>{1});
    });
    run_ok(s, c.id);
    const doc::Document& d = active_doc(s);
    EXPECT_EQ(d.size, c.size) << c.id;
    EXPECT_EQ(session_active_document(s)->history.label, c.label);
    const color::Rect expect{c.x, c.y, c.x + 1, c.y + 1};
    EXPECT_EQ(raster::surface_content_bounds(test::pixels(d.layers[0])), expect) << c.id;
    EXPECT_EQ(raster::surface_content_bounds(*d.selection), expect) << c.id;
    EXPECT_EQ(raster::surface_content_bounds(d.channels[0].surface), expect) << c.id;
  }
}

TEST(CanvasTransform, FlippingTwiceRestoresAndCoalesces) {
  Session s = test::session_with(R"({"width":5,"height":3,"background":"transparent"})");
  const LayerId l = active_doc(s).layers[0].id;
  edit_installed(s, [&](doc::Document& d) {
    for (int i = 0; i < 15; ++i) {
      const float v = static_cast<float>(i) / 15.0f;
      raster::surface_set_pixel_f32(surface_of(d, l), i % 5, i / 5,
                                    std::array<float, 4>{v, 1 - v, v, 1});
    }
  });
  const auto before = all_bytes(test::pixels(active_doc(s).layers[0]), {0, 0, 5, 3});
  const std::size_t steps = session_active_document(s)->history.undo.size();
  run_ok(s, "image.imageRotation.flipCanvasHorizontal");
  EXPECT_NE(all_bytes(test::pixels(active_doc(s).layers[0]), {0, 0, 5, 3}), before);
  run_ok(s, "image.imageRotation.flipCanvasHorizontal");
  EXPECT_EQ(all_bytes(test::pixels(active_doc(s).layers[0]), {0, 0, 5, 3}), before);
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps + 2);
  run_ok(s, "image.imageRotation.flipCanvasHorizontal", R"({"coalesce":"k"})");
  run_ok(s, "image.imageRotation.flipCanvasHorizontal", R"({"coalesce":"k"})");
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps + 3);
  EXPECT_EQ(all_bytes(test::pixels(active_doc(s).layers[0]), {0, 0, 5, 3}), before);
}

}  // namespace
}  // namespace av::engine
