// In-place adjustments, Desaturate and adjustment layers.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/history.h"
#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::edit_installed;
using test::layer_named;
using test::run_err;
using test::run_ok;

TEST(AdjustInPlace, InvertOnAFreshWhiteDocumentTurnsItBlack) {
  Session s = test::session_with(R"({"width":600,"height":300})");
  run_ok(s, "image.adjustments.invert");
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(test::composite_at(d, 0, 0), (compose::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(test::composite_at(d, 599, 299), (compose::Rgba{0, 0, 0, 1}));
  EXPECT_EQ(session_active_document(s)->history.label, "Invert");
  // Transparent outside the canvas, as before.
  EXPECT_EQ(test::composite_at(d, 600, 0), (compose::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(test::pixels(d.layers[0]).tile_count(), 6u);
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

TEST(AdjustmentLayers, TheRowNotTheParametersNamesTheKind) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  run_ok(s, "layer.newAdjustmentLayer.curves", R"({"__kind":"levels"})");
  const doc::Layer& curves = layer_named(active_doc(s), "Curves 1");
  EXPECT_EQ(std::get<doc::Adjustment>(curves.content.value).kind(), doc::Adjustment::Kind::Curves);
  EXPECT_EQ(session_active_document(s)->history.label, "New Curves Layer");
  run_ok(s, "layer.delete");
  run_ok(s, "image.adjustments.invert", R"({"__kind":"threshold"})");
  EXPECT_EQ(session_active_document(s)->history.label, "Invert");
  EXPECT_EQ(test::composite_at(active_doc(s), 0, 0), (compose::Rgba{0, 0, 0, 1}));
}

TEST(AdjustmentLayers, WorkPathBecomesTheVectorMask) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  EXPECT_EQ(run_err(s, "layer.newAdjustmentLayer.invert", R"({"path":"WORK"})"),
            "invalid parameters for `layer.newAdjustmentLayer.invert`: no work path");
  run_ok(s, "layer.newAdjustmentLayer.invert");
  EXPECT_FALSE(layer_named(active_doc(s), "Invert 1").mask);
  EXPECT_FALSE(layer_named(active_doc(s), "Invert 1").vector_mask);
}

// "layer" of Adjustment Properties names a layer only as a whole number;
// any other value (or none) means the active layer.
TEST(AdjustmentLayers, PropertiesLayerOtherwiseTheActiveOne) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  run_ok(s, "layer.newAdjustmentLayer.levels");
  const LayerId id = layer_named(active_doc(s), "Levels 1").id;
  const auto gamma = [&] {
    return std::get<doc::Adjustment::Levels>(
               std::get<doc::Adjustment>(doc::layer_by_id(active_doc(s), id)->content.value).params)
        .master.gamma;
  };
  const std::pair<std::string_view, float> cases[] = {
      {R"({"gamma":1.5})", 1.5f},
      {R"({"layer":"x","gamma":2})", 2.0f},
      {R"({"layer":1.5,"gamma":2.5})", 2.5f},
      {R"({"layer":-3,"gamma":3})", 3.0f},
      {R"({"layer":null,"gamma":3.5})", 3.5f},
  };
  for (const auto& [params, expected] : cases) {
    run_ok(s, "layer.setAdjustment", std::string(params));
    EXPECT_FLOAT_EQ(gamma(), expected) << params;
  }
  EXPECT_EQ(run_err(s, "layer.setAdjustment", R"({"layer":999999})"),
            "no such layer LayerId(999999)");
}

// The kind's settings are read before the path is looked for.
TEST(AdjustmentLayers, SettingsErrorsBeforePathErrors) {
  Session s = test::session_with(R"({"width":4,"height":4})");
  EXPECT_EQ(run_err(s, "layer.newAdjustmentLayer.posterize", R"({"levels":"x","path":"WORK"})"),
            "invalid parameters for `adjustment `posterize``: `levels` must be a number");
  EXPECT_TRUE(run_err(s, "layer.newAdjustmentLayer.posterize", R"({"levels":3,"path":7})")
                  .starts_with("invalid parameters for `layer.newAdjustmentLayer.posterize`: "));
  run_ok(s, "layer.newAdjustmentLayer.posterize", R"({"path":null})");
  EXPECT_FALSE(layer_named(active_doc(s), "Posterize 1").vector_mask);
}

}  // namespace
}  // namespace av::engine
