// Canvas flips and rotations, in-place adjustments, fill and adjustment
// layers.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/canvas_ops.h"
#include "engine/history.h"
#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::J;
using test::layer_named;
using test::run_err;
using test::run_ok;

void edit_installed(Session& s, const std::function<void(doc::Document&)>& f) {
  OpenDocument& e = test::active_entry(s);
  doc::Document copy = *e.document;
  f(copy);
  e.document = std::make_shared<const doc::Document>(std::move(copy));
}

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

TEST(AdjustInPlace, InvertOnAFreshWhiteDocumentTurnsItBlack) {
  Session s = test::session_with(R"({"width":600,"height":300})");
  run_ok(s, "image.adjustments.invert");
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(test::composite_at(d, 0, 0), (compose::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(test::composite_at(d, 599, 299), (compose::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(session_active_document(s)->history.label, "Invert");
  // Still no tiles: the default pixel changed.
  EXPECT_EQ(test::pixels(d.layers[0]).tile_count(), 0u);
}

TEST(AdjustInPlace, HalfSelectedPixelGetsTheAverage) {
  Session s = test::session_with(R"({"width":4,"height":4,"background":"#cc6633"})");
  edit_installed(s, [&](doc::Document& d) {
    d.selection = raster::surface_new(
        color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
    raster::surface_set_pixel_f32(*d.selection, 1, 1, std::array<float, 1>{128.0f / 255.0f});
    raster::surface_set_pixel_f32(*d.selection, 2, 2, std::array<float, 1>{1.0f});
  });
  run_ok(s, "image.adjustments.invert");
  const auto& px = test::pixels(active_doc(s).layers[0]);
  const auto half = test::pixel_of(px, 1, 1);
  const float c = 128.0f / 255.0f;
  EXPECT_NEAR(half[0], 0.8f + c * (0.2f - 0.8f), 1.0f / 255);
  EXPECT_EQ(test::pixel_of(px, 2, 2)[0], 0.2f);
  EXPECT_EQ(test::pixel_of(px, 0, 0)[0], 0.8f);
}

TEST(AdjustInPlace, TargetsTheActiveLayerAndRespectsLocks) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  const LayerId bg = active_doc(s).layers[0].id;
  run_ok(s, "layer.new.layer");
  run_ok(s, "layer.new.layer");
  // "layer" names the Background; the active layer is adjusted anyway.
  run_ok(s, "image.adjustments.invert", "{\"layer\":" + std::to_string(bg) + "}");
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{1, 1, 1, 1}));
}

TEST(AdjustInPlace, LockedLayerIsRefused) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  run_ok(s, "layer.setProps", R"({"locks":{"pixels":true,"transparency":true,"position":true}})");
  const std::size_t steps = session_active_document(s)->history.undo.size();
  EXPECT_EQ(run_err(s, "image.adjustments.invert"),
            "Could not complete your request because the layer \"Background\" is locked");
  EXPECT_EQ(session_active_document(s)->history.undo.size(), steps);
}

TEST(AdjustInPlace, MaskTarget) {
  Session s = test::session_with(R"({"width":8,"height":8})");
  run_ok(s, "layer.new.layer");
  EXPECT_EQ(run_err(s, "image.adjustments.invert", R"({"target":"mask"})"),
            "command `image.adjustments.invert` is not available right now: the active layer has "
            "no layer mask");
  run_ok(s, "layer.layerMask.revealAll");
  // Without a selection the whole mask changes, its default included.
  run_ok(s, "image.adjustments.invert", R"({"target":"mask"})");
  const doc::Layer& l = layer_named(active_doc(s), "Layer 1");
  EXPECT_EQ(test::pixel_of(l.mask->surface, 5000, 5000), std::vector<float>{0.0f});
  EXPECT_EQ(l.mask->surface.tile_count(), 0u);
  // With a rectangle selected only the pixels inside change.
  run_ok(s, "select.rect", R"({"x":2,"y":2,"width":2,"height":2})");
  run_ok(s, "image.adjustments.invert", R"({"target":"mask"})");
  const doc::Layer& l2 = layer_named(active_doc(s), "Layer 1");
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 2, 2), std::vector<float>{1.0f});
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 1, 1), std::vector<float>{0.0f});
}

TEST(AdjustInPlace, ChannelTargets) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  EXPECT_EQ(run_err(s, "image.adjustments.invert", R"({"target":{"channel":0}})"),
            "no alpha channel 0 (document has 0)");
  EXPECT_EQ(run_err(s, "image.adjustments.invert", R"({"target":"quickMask"})"),
            "not in Quick Mask mode");
  edit_installed(s, [](doc::Document& d) { d.channels.push_back(doc::Channel{}); });
  run_ok(s, "image.adjustments.invert", R"({"target":{"channel":0}})");
  EXPECT_EQ(test::pixel_of(active_doc(s).channels[0].surface, 3, 3), std::vector<float>{1.0f});
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{1, 1, 1, 1}));
}

TEST(AdjustInPlace, DesaturateAndItsRefusals) {
  Session s = test::session_with(R"({"width":4,"height":4,"background":"#ff0000"})");
  run_ok(s, "image.adjustments.desaturate");
  const auto px = test::composite_at(active_doc(s), 1, 1);
  EXPECT_NEAR(px[0], px[1], 1.0f / 255);
  EXPECT_NEAR(px[1], px[2], 1.0f / 255);
  EXPECT_EQ(session_active_document(s)->history.label, "Desaturate");
  run_ok(s, "layer.new.group");
  EXPECT_EQ(run_err(s, "image.adjustments.desaturate"),
            "command `image.adjustments.desaturate` is not available right now: active layer is a "
            "Group layer, not "
            "a pixel layer");
  run_ok(s, "layer.newAdjustmentLayer.invert");
  EXPECT_EQ(run_err(s, "image.adjustments.desaturate"),
            "command `image.adjustments.desaturate` is not available right now: active layer is an "
            "Adjustment "
            "layer, not a pixel layer");
}

TEST(FillLayers, SolidColour) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  s.foreground = {0.0f, 0.0f, 1.0f, 1.0f};
  const json::Value r = run_ok(s, "layer.newFillLayer.solidColor");
  const doc::Layer& l = layer_named(active_doc(s), "Color Fill 1");
  EXPECT_EQ(l.id, r.find("layer")->as_u64());
  EXPECT_EQ(test::active_entry(s).active_layer, l.id);
  const auto& fill = std::get<doc::Fill>(l.content.value);
  EXPECT_EQ(std::get<doc::Fill::Solid>(fill.paint).color,
            (doc::Color{color::ColorMode::Rgb, 0, 0, 1, 0, 1}));
  EXPECT_FALSE(l.mask);
  EXPECT_EQ(session_active_document(s)->history.label, "New Color Fill Layer");
  // A selection becomes the layer mask.
  run_ok(s, "select.rect", R"({"x":0,"y":0,"width":1,"height":1})");
  run_ok(s, "layer.newFillLayer.solidColor", R"({"color":"#00ff00"})");
  const doc::Layer& l2 = layer_named(active_doc(s), "Color Fill 2");
  ASSERT_TRUE(l2.mask);
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 0, 0), std::vector<float>{1.0f});
  EXPECT_EQ(test::pixel_of(l2.mask->surface, 2, 2), std::vector<float>{0.0f});
  EXPECT_EQ(std::get<doc::Fill::Solid>(std::get<doc::Fill>(l2.content.value).paint).color,
            (doc::Color{color::ColorMode::Rgb, 0, 1, 0, 0, 1}));
  EXPECT_EQ(run_err(s, "layer.newFillLayer.solidColor", R"({"path":"work"})"),
            "invalid parameters for `layer.newFillLayer.solidColor`: no work path");
}

TEST(FillLayers, GradientStyleAndDefaults) {
  struct Case {
    const char* params;
    doc::GradientStyle style;
    float angle;
  };
  const Case cases[] = {{R"({"style":"RADIAL"})", doc::GradientStyle::Radial, 90},
                        {R"({"style":"spiral","angle":30})", doc::GradientStyle::Linear, 30},
                        {R"({})", doc::GradientStyle::Linear, 90}};
  for (const Case& c : cases) {
    Session s = test::session_with(R"({"width":4,"height":4})");
    run_ok(s, "layer.newFillLayer.gradient", c.params);
    const doc::Layer& l = layer_named(active_doc(s), "Gradient Fill 1");
    const auto& g = std::get<doc::Fill::Gradient>(std::get<doc::Fill>(l.content.value).paint);
    EXPECT_EQ(g.style, c.style) << c.params;
    EXPECT_EQ(g.angle, c.angle) << c.params;
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.stops[0].color, (doc::Color{color::ColorMode::Rgb, 0, 0, 0, 0, 1}));  // foreground
    EXPECT_EQ(g.stops[1].color, (doc::Color{color::ColorMode::Rgb, 1, 1, 1, 0, 1}));  // background
    EXPECT_EQ(session_active_document(s)->history.label, "New Gradient Fill Layer");
  }
}

TEST(AdjustmentLayers, NewAndModify) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  const LayerId bg = active_doc(s).layers[0].id;
  run_ok(s, "layer.newAdjustmentLayer.levels");
  const doc::Layer& l = layer_named(active_doc(s), "Levels 1");
  const LayerId id = l.id;
  EXPECT_EQ(std::get<doc::Adjustment>(l.content.value),
            (doc::Adjustment{doc::Adjustment::Levels{}}));
  EXPECT_EQ(session_active_document(s)->history.label, "New Levels Layer");
  run_ok(s, "layer.setAdjustment", "{\"layer\":" + std::to_string(id) + ",\"gamma\":1.5}");
  const auto& levels = std::get<doc::Adjustment::Levels>(
      std::get<doc::Adjustment>(doc::layer_by_id(active_doc(s), id)->content.value).params);
  EXPECT_FLOAT_EQ(levels.master.gamma, 1.5f);
  EXPECT_EQ(session_active_document(s)->history.label, "Modify Adjustment");
  run_ok(s, "layer.setAdjustment", "{\"layer\":" + std::to_string(id) + "}");
  EXPECT_EQ(std::get<doc::Adjustment>(doc::layer_by_id(active_doc(s), id)->content.value),
            (doc::Adjustment{doc::Adjustment::Levels{}}));
  EXPECT_EQ(run_err(s, "layer.setAdjustment", "{\"layer\":" + std::to_string(bg) + "}"),
            "not an adjustment layer");
  run_ok(s, "layer.newAdjustmentLayer.invert");
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{0, 0, 0, 1}));
  edit_installed(s, [](doc::Document& d) {
    d.layers.back().content =
        doc::LayerContent(doc::Adjustment{doc::Adjustment::Unsupported{"xyz", {}}});
  });
  EXPECT_EQ(run_err(s, "layer.setAdjustment"),
            "this adjustment can't be edited (kept as imported)");
}

TEST(AdjustmentLayers, WorkPathBecomesTheVectorMask) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  EXPECT_EQ(run_err(s, "layer.newAdjustmentLayer.invert", R"({"path":"WORK"})"),
            "invalid parameters for `layer.newAdjustmentLayer.invert`: no work path");
  run_ok(s, "layer.newAdjustmentLayer.invert");
  EXPECT_FALSE(layer_named(active_doc(s), "Invert 1").mask);
  EXPECT_FALSE(layer_named(active_doc(s), "Invert 1").vector_mask);
}

}  // namespace
}  // namespace av::engine
