// Error texts, error and value builders, new document records, pixel sample
// helpers, shared names and copies.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "color/cmyk_slot.h"
#include "engine/command_error.h"
#include "engine/document_new.h"
#include "engine/params.h"
#include "engine_test_util.h"
#include "json/writer.h"
#include "raster/region.h"

namespace av::engine {
namespace {

TEST(CommandErrorText, EveryVariant) {
  const std::pair<CommandError, std::string> cases[] = {
      {CommandError::unknown_command("file.nope"), "unknown command `file.nope`"},
      {CommandError::unknown_command(""), "unknown command ``"},
      {CommandError::not_available("edit.undo", "nothing to undo"),
       "command `edit.undo` is not available right now: nothing to undo"},
      {CommandError::not_available("x", ""), "command `x` is not available right now: "},
      {CommandError::invalid_params("gradient.fill.stop", "missing `opacity` (0..100)"),
       "invalid parameters for `gradient.fill.stop`: missing `opacity` (0..100)"},
      {CommandError::invalid_params("a.b", ""), "invalid parameters for `a.b`: "},
      {CommandError::no_active_document(), "no active document"},
      {CommandError::no_such_layer(42), "no such layer LayerId(42)"},
      {CommandError::no_such_layer(0), "no such layer LayerId(0)"},
      {CommandError::no_such_layer(UINT64_MAX), "no such layer LayerId(18446744073709551615)"},
      {CommandError::failed("line one\nline two"), "line one\nline two"},
      {CommandError::failed(""), ""},
      {CommandError::cancelled(), "cancelled"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(command_error_fmt(error), text);
  EXPECT_EQ(static_cast<int>(CommandErrorKind::Cancelled), 6);
}

TEST(CommandErrorText, Builders) {
  EXPECT_EQ(command_error_fmt(CommandError::invalid_params("a.b", std::string("bad"))),
            "invalid parameters for `a.b`: bad");
  EXPECT_EQ(command_error_fmt(failed_no_active_layer()), "no active layer");
  EXPECT_EQ(command_error_fmt(command_panic_error("layer.x")),
            "`layer.x` failed with an internal error (logged); the document is unchanged");
}

TEST(ValueBuilders, MidpointsAndRects) {
  const json::Array ok{json::Value(0), json::Value(0.5), json::Value(1.2)};
  EXPECT_EQ(gradient_midpoints_param(ok), (std::vector<float>{0.05f, 0.5f, 0.95f}));
  const json::Array bad{json::Value(0.5), json::Value("x")};
  EXPECT_FALSE(gradient_midpoints_param(bad));
  EXPECT_EQ(gradient_midpoints_param({}), std::vector<float>{});
  EXPECT_EQ(json::to_string(rect_to_json_array(color::Rect{-3, 0, 10, 4})), "[-3,0,10,4]");
}

TEST(NewDocument, IdsAndEmptyRecord) {
  doc::Document a = doc::document_new("A", 10, 10, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::Layer between = layer_new_named("L", doc::LayerContent());
  doc::Document b = doc::document_new("B", 10, 10, color::ColorMode::Rgb, color::SampleDepth::U8);
  EXPECT_LT(a.id, between.id);
  EXPECT_LT(between.id, b.id);
  EXPECT_TRUE(a.layers.empty());
  EXPECT_FALSE(a.selection);
  EXPECT_EQ(a.resolution_dpi, 72.0f);
  EXPECT_EQ(a.global_light.angle, 120.0f);
  EXPECT_EQ(a.global_light.altitude, 30.0f);
  EXPECT_EQ(a.measurement.scale.units, "pixels");
  EXPECT_EQ(between.opacity, 1.0f);
  EXPECT_TRUE(between.visible);
  EXPECT_EQ(between.blend, doc::BlendMode::Normal);
  EXPECT_EQ(between.locks, doc::Locks{});
  EXPECT_TRUE(between.advanced.blendClipped);
  EXPECT_TRUE(between.advanced.transparencyShapes);
  EXPECT_FALSE(between.advanced.blendInterior);
}

TEST(NewDocument, WhiteBackgroundShares) {
  const doc::Color white{color::ColorMode::Rgb, 1, 1, 1, 0, 1};
  doc::Document d = document_new_with_background("W", 1000, 600, color::ColorMode::Rgb,
                                                 color::SampleDepth::U8, white);
  ASSERT_EQ(d.layers.size(), 1u);
  const doc::Layer& bg = d.layers[0];
  EXPECT_EQ(bg.name, "Background");
  EXPECT_TRUE(bg.locks.transparency);
  EXPECT_TRUE(bg.locks.position);
  EXPECT_FALSE(bg.locks.pixels);
  const auto& surface = std::get<raster::Surface>(bg.content.value);
  // The colour fills the 4 x 3 tiles over the canvas; outside the canvas the
  // default pixel is transparent.
  EXPECT_EQ(surface.tile_count(), 12u);
  for (auto b : surface.default_pixel()) EXPECT_EQ(b, 0);
  EXPECT_EQ(raster::surface_read_region_bytes(surface, color::Rect{999, 599, 1000, 600}),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(raster::surface_read_region_bytes(surface, color::Rect{1000, 599, 1001, 600}),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(raster::surface_content_bounds(surface), (color::Rect{0, 0, 1000, 600}));
  // Tiles of the same coverage share one buffer: the 3 x 2 interior tiles,
  // the 2 right edge tiles, the 3 bottom edge tiles and the corner.
  std::set<const void*> buffers;
  for (const auto& [key, tile] : surface.tiles()) buffers.insert(tile.identity());
  EXPECT_EQ(buffers.size(), 4u);
}

TEST(NewDocument, ALongThinBackgroundStoresOneBufferPerCoverage) {
  const doc::Color white{color::ColorMode::Rgb, 1, 1, 1, 0, 1};
  doc::Document d = document_new_with_background("W", 300000, 1, color::ColorMode::Rgb,
                                                 color::SampleDepth::U8, white);
  const auto& surface = std::get<raster::Surface>(d.layers[0].content.value);
  EXPECT_EQ(surface.tile_count(), 1172u);
  std::set<const void*> buffers;
  for (const auto& [key, tile] : surface.tiles()) buffers.insert(tile.identity());
  EXPECT_EQ(buffers.size(), 2u);  // 1171 whole-width tiles and the last, 224 wide
}

TEST(NewDocument, StorageFormatsAndPixelSizes) {
  using color::ColorMode;
  using color::SampleDepth;
  EXPECT_EQ(doc_layer_pixel_format(ColorMode::Bitmap, SampleDepth::U8).mode, ColorMode::Grayscale);
  EXPECT_EQ(doc_layer_pixel_format(ColorMode::Duotone, SampleDepth::U8).mode, ColorMode::Grayscale);
  EXPECT_EQ(doc_layer_pixel_format(ColorMode::Indexed, SampleDepth::U8).mode, ColorMode::Rgb);
  EXPECT_EQ(doc_layer_pixel_format(ColorMode::Multichannel, SampleDepth::U8).mode, ColorMode::Rgb);
  EXPECT_EQ(color::pixel_size(doc_layer_pixel_format(ColorMode::Cmyk, SampleDepth::U16)), 10u);
  EXPECT_EQ(color::pixel_size(doc_layer_pixel_format(ColorMode::Rgb, SampleDepth::F32)), 16u);
  const doc::Color red{ColorMode::Rgb, 1, 0, 0, 0, 1};
  doc::Document gray =
      document_new_with_background("G", 4, 4, ColorMode::Grayscale, SampleDepth::F32, red);
  std::vector<float> px = raster::surface_read_region_f32(
      std::get<raster::Surface>(gray.layers[0].content.value), color::Rect{0, 0, 1, 1});
  ASSERT_EQ(px.size(), 2u);
  EXPECT_FLOAT_EQ(px[0], 0.299f);
  EXPECT_EQ(px[1], 1.0f);
  doc::Layer blank =
      background_layer_blank(doc_layer_pixel_format(ColorMode::Rgb, SampleDepth::U8));
  EXPECT_EQ(blank.name, "Background");
  EXPECT_EQ(blank.locks, doc::Locks{});
}

TEST(PixelSamples, ColorToModePixel) {
  float out[5];
  EXPECT_EQ(color_to_mode_pixel(false, color::ColorMode::Grayscale, {1, 1, 1, 1}, out), 1u);
  EXPECT_NEAR(out[0], 1.0f, 1e-6);
  EXPECT_EQ(color_to_mode_pixel(true, color::ColorMode::Grayscale, {1, 1, 1, 0.5f}, out), 2u);
  EXPECT_EQ(out[1], 0.5f);
  EXPECT_EQ(color_to_mode_pixel(false, color::ColorMode::Indexed, {0.1f, 0.2f, 0.3f, 1}, out), 3u);
  EXPECT_EQ(out[2], 0.3f);
  {
    color::CmykDefaultsUnavailable formula;
    EXPECT_EQ(color_to_mode_pixel(false, color::ColorMode::Cmyk, {0, 0, 0, 1}, out), 4u);
    EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}),
              (std::array<float, 4>{0, 0, 0, 1}));
    color_to_mode_pixel(false, color::ColorMode::Cmyk, {0.5f, 0.5f, 0.5f, 1}, out);
    EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}),
              (std::array<float, 4>{0, 0, 0, 0.5f}));
  }
  // sRGB gray 0.4663 is close to L* 50, a* = b* = 0.
  EXPECT_EQ(
      color_to_mode_pixel(false, color::ColorMode::Lab, {0.46633f, 0.46633f, 0.46633f, 1}, out),
      3u);
  EXPECT_NEAR(out[0], 0.5f, 1e-3);
  EXPECT_NEAR(out[1], 128.0f / 255.0f, 1e-3);
  EXPECT_NEAR(out[2], 128.0f / 255.0f, 1e-3);
}

TEST(PixelSamples, SampleToF32) {
  const std::uint8_t u16[] = {0x00, 0x80};
  EXPECT_FLOAT_EQ(color::decode_sample_f32(u16, color::SampleDepth::U16, 0), 32768.0f / 65535.0f);
  const std::uint8_t u8[] = {0, 51};
  EXPECT_FLOAT_EQ(color::decode_sample_f32(u8, color::SampleDepth::U8, 1), 0.2f);
}

TEST(PixelSamples, LinearToSrgbTable) {
  const auto& t = linear_to_srgb_u8_table();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[65535], 255);
  for (std::size_t i = 65520; i < 65536; ++i) EXPECT_EQ(t[i], 255) << i;
  EXPECT_EQ(t[32768], 188);  // sRGB(0.5) = 0.7354
}

TEST(SharedNames, LayoutsAndKindLabels) {
  EXPECT_EQ(davarevaze_layout_from_name("auto"), DavarevazeLayout::Auto);
  EXPECT_EQ(davarevaze_layout_from_name("reposition"), DavarevazeLayout::Reposition);
  EXPECT_FALSE(davarevaze_layout_from_name("Auto"));
  EXPECT_EQ(doc::blend_mode_label(doc::BlendMode::LinearDodge), "Linear Dodge (Add)");
  EXPECT_EQ(layer_kind_label(doc::LayerContent::Kind::Adjustment),
            (std::pair<std::string_view, std::string_view>{"an", "Adjustment"}));
  EXPECT_EQ(layer_kind_label(doc::LayerContent::Kind::Smart).second, "Smart Object");
}

TEST(DeepCopies, ShareTilesKeepIdsAndStayIndependent) {
  doc::Document d = test::make_document(1, 2, 1);
  doc::GroupContent inner;
  inner.children.push_back(test::pixel_layer("deep", 1, 1));
  doc::Layer nested{doc::LayerContent(std::move(inner))};
  for (int i = 0; i < 20; ++i) {
    doc::GroupContent g;
    g.children.push_back(std::move(nested));
    nested = doc::Layer{doc::LayerContent(std::move(g))};
  }
  d.layers.push_back(std::move(nested));
  d.icc_profile = doc::SharedBytes(doc::Bytes{1, 2, 3});
  doc::Document copy = d;
  EXPECT_EQ(copy.layers[0].id, d.layers[0].id);
  EXPECT_EQ(copy.icc_profile.get(), d.icc_profile.get());
  EXPECT_EQ(doc::layer_tree_flatten_paths(copy).size(), doc::layer_tree_flatten_paths(d).size());
  EXPECT_FALSE(copy.selection);
  EXPECT_FALSE(copy.quick_mask);
  auto& mine = test::layer_surface(copy.layers[0]);
  const auto& theirs = std::get<raster::Surface>(d.layers[0].content.value);
  test::paint_tile(mine, 0, 0, 99);
  EXPECT_FALSE(mine.find_tile(0, 0)->same_buffer(*theirs.find_tile(0, 0)));
  EXPECT_TRUE(mine.find_tile(1, 0)->same_buffer(*theirs.find_tile(1, 0)));
  EXPECT_EQ(raster::surface_read_region_bytes(theirs, color::Rect{0, 0, 1, 1})[0], 1);
  doc::Layer layer_copy = d.layers[0];
  EXPECT_EQ(layer_copy.id, d.layers[0].id);
}

}  // namespace
}  // namespace av::engine
