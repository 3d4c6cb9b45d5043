// The colour-to-alpha threshold check, the engine clock, content bounds by
// layer id and the layer at a path.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core_cmds_util.h"
#include "engine/clock.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine_test_util.h"

namespace av::engine {
namespace {

using test::J;

TEST(ParamCheckUnitNumber, RangeAndKind) {
  struct Case {
    const char* params;
    const char* error;  // nullptr: passes
  } cases[] = {
      {"{}", nullptr},
      {R"({"t":0})", nullptr},
      {R"({"t":1})", nullptr},
      {R"({"t":0.0})", nullptr},
      {R"({"t":1.0})", nullptr},
      {R"({"t":-0.0})", nullptr},
      {R"({"T":5})", nullptr},
      {"[1]", nullptr},
      {R"({"t":1.0000001})", "`t` must be in 0..1"},
      {R"({"t":-1})", "`t` must be in 0..1"},
      {R"({"t":2})", "`t` must be in 0..1"},
      {R"({"t":null})", "`t` must be a number in 0..1"},
      {R"({"t":true})", "`t` must be a number in 0..1"},
      {R"({"t":"0.5"})", "`t` must be a number in 0..1"},
      {R"({"t":[0.5]})", "`t` must be a number in 0..1"},
  };
  for (const Case& c : cases) {
    auto r = param_check_unit_number(J(c.params), "t");
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.params;
    } else {
      ASSERT_FALSE(r.ok()) << c.params;
      EXPECT_EQ(command_error_fmt(r.error()),
                std::string("invalid parameters for `filter.other.colorToAlpha`: ") + c.error);
    }
  }
}

TEST(EngineClock, StartsNearZeroAndNeverDecreases) {
  const double a = engine_clock_ms();
  EXPECT_GE(a, 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double b = engine_clock_ms();
  EXPECT_GE(b - a, 19.0);
  EXPECT_LT(b - a, 5000.0);
}

TEST(LayerContentBoundsById, KindsMasksAndSelection) {
  doc::Document d = doc::document_new("D", 64, 64, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::Layer px = test::pixel_layer("px");
  raster::surface_fill_rect(test::layer_surface(px), color::Rect{10, 5, 20, 9},
                            std::vector<float>{1, 0, 0, 1});
  const LayerId px_id = doc::document_insert_layer(d, std::nullopt, std::move(px));
  const LayerId empty_id = doc::document_insert_layer(d, std::nullopt, test::pixel_layer("empty"));
  doc::Layer group = layer_new_named("g", doc::LayerContent(doc::GroupContent{}));
  const LayerId group_id = doc::document_insert_layer(d, std::nullopt, std::move(group));

  EXPECT_EQ(layer_content_bounds_by_id(d, px_id), (std::array<double, 4>{10, 5, 20, 9}));
  EXPECT_FALSE(layer_content_bounds_by_id(d, empty_id));
  EXPECT_FALSE(layer_content_bounds_by_id(d, group_id));
  EXPECT_FALSE(layer_content_bounds_by_id(d, 999999));

  // An empty layer with a mask: the mask's bounds.
  doc::Layer* e = doc::layer_by_id(d, empty_id);
  e->mask.emplace();
  raster::surface_fill_rect(e->mask->surface, color::Rect{0, 0, 4, 4}, std::vector<float>{0});
  EXPECT_EQ(layer_content_bounds_by_id(d, empty_id), (std::array<double, 4>{0, 0, 4, 4}));

  // A selection cuts the bounds; no overlap gives none.
  raster::Surface sel = raster::surface_new(
      color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false});
  raster::surface_fill_rect(sel, color::Rect{15, 0, 40, 40}, std::vector<float>{1});
  d.selection = sel;
  EXPECT_EQ(layer_content_bounds_by_id(d, px_id), (std::array<double, 4>{15, 5, 20, 9}));
  EXPECT_FALSE(layer_content_bounds_by_id(d, empty_id));
}

TEST(LayerAtPath, ResolvesOnlyWhatExists) {
  doc::Document d = doc::document_new("D", 8, 8, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::document_insert_layer(d, std::nullopt, test::pixel_layer("px"));
  doc::document_insert_layer(d, std::nullopt,
                             layer_new_named("g", doc::LayerContent(doc::GroupContent{})));
  EXPECT_EQ(doc::layer_at_path(d, doc::LayerPath{}), nullptr);
  EXPECT_EQ(doc::layer_at_path(d, doc::LayerPath{2}), nullptr);
  EXPECT_EQ(doc::layer_at_path(d, doc::LayerPath{0, 0}), nullptr);
  EXPECT_EQ(doc::layer_at_path(d, doc::LayerPath{1, 0}), nullptr);
  ASSERT_NE(doc::layer_at_path(d, doc::LayerPath{1}), nullptr);
  EXPECT_EQ(doc::layer_at_path(d, doc::LayerPath{1})->name, "g");
}

}  // namespace
}  // namespace av::engine
