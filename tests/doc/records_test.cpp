#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/document_records.h"
#include "raster/region.h"

using namespace av::doc;
using av::color::ColorMode;
using av::color::SampleDepth;

namespace {

Layer named(std::string name) {
  Layer l;
  l.name = std::move(name);
  return l;
}

Layer board(std::string name, Rect rect, std::vector<Layer> kids) {
  Layer g{LayerContent{GroupContent{std::move(kids), Artboard{rect, {}, ""}, true}}};
  g.name = std::move(name);
  return g;
}

Document doc_named(std::string name) {
  return document_new(std::move(name), 100, 100, ColorMode::Rgb, SampleDepth::U8);
}

}  // namespace

TEST(Artboards, OnlyRootArtboardsCount) {
  Layer deep = named("deep");
  const LayerId deep_id = deep.id;
  Layer nested = board("nested", Rect{0, 0, 5, 5}, {std::move(deep)});
  Layer root = board("root", Rect{0, 0, 50, 50}, {std::move(nested)});
  const LayerId root_id = root.id;
  Layer loose = named("loose");
  const LayerId loose_id = loose.id;
  Document d = doc_named("a.psd");
  d.layers.push_back(std::move(loose));
  d.layers.push_back(std::move(root));
  const auto boards = document_artboards(d);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].name, "root");
  EXPECT_EQ(boards[0].id, root_id);
  EXPECT_EQ(boards[0].artboard->rect, (Rect{0, 0, 50, 50}));
  EXPECT_EQ(enclosing_artboard_id(d, deep_id), root_id);
  EXPECT_EQ(enclosing_artboard_id(d, root_id), root_id);
  EXPECT_FALSE(enclosing_artboard_id(d, loose_id).has_value());
  EXPECT_FALSE(enclosing_artboard_id(d, 424242424242).has_value());
}

TEST(LayerComps, CaptureAndMissing) {
  Document d = doc_named("c.psd");
  Layer px = named("px");
  av::raster::surface_fill_rect(std::get<Surface>(px.content.value), Rect{3, 4, 10, 10},
                                std::vector<float>{1, 1, 1, 1});
  px.opacity = 0.5f;
  Layer empty = named("empty");
  const LayerId empty_id = empty.id;
  d.layers.push_back(std::move(px));
  d.layers.push_back(std::move(empty));
  d.layers.push_back(board("ab", Rect{-5, 6, 10, 10}, {}));

  LayerComp comp;
  comp.states = layer_comp_capture(d);
  ASSERT_EQ(comp.states.size(), 3u);
  EXPECT_EQ(comp.states[0].position, (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(comp.states[0].appearance->opacity, 0.5f);
  EXPECT_FALSE(comp.states[1].position.has_value());
  EXPECT_EQ(comp.states[2].position, (std::array<std::int32_t, 2>{-5, 6}));

  EXPECT_TRUE(layer_comp_missing_layers(d, comp).empty());
  document_remove_layer(d, empty_id);
  EXPECT_EQ(layer_comp_missing_layers(d, comp), std::vector<LayerId>{empty_id});
  comp.states = layer_comp_capture(d);
  EXPECT_TRUE(layer_comp_missing_layers(d, comp).empty());
}

TEST(LayerBounds, UnionSkipsEmptyLayersAndWidens) {
  Layer a = named("a");
  av::raster::surface_fill_rect(std::get<Surface>(a.content.value), Rect{3, 4, 10, 10},
                                std::vector<float>{1, 1, 1, 1});
  Layer blank = named("blank");
  Layer ab = board("ab", Rect{-5, 6, 8, 20}, {});
  // An empty layer first: the first real rect replaces the empty union, then
  // the artboard widens it; an empty layer after changes nothing.
  const Layer* order[] = {&blank, &a, &ab, &blank};
  EXPECT_EQ(layers_bounds_union(order), (Rect{-5, 4, 10, 20}));
  const Layer* only_a[] = {&a};
  EXPECT_EQ(layers_bounds_union(only_a), (Rect{3, 4, 10, 10}));
  const Layer* only_blank[] = {&blank};
  EXPECT_EQ(layers_bounds_union(only_blank), (Rect{}));
  EXPECT_EQ(layers_bounds_union({}), (Rect{}));
}

TEST(Slices, AutoSlicesAroundOneUserSlice) {
  const auto autos = auto_slices(Rect{0, 0, 100, 100}, {Rect{20, 20, 60, 60}});
  EXPECT_EQ(autos, (std::vector<Rect>{
                       {0, 0, 100, 20}, {0, 20, 20, 60}, {60, 20, 100, 60}, {0, 60, 100, 100}}));
  EXPECT_TRUE(auto_slices(Rect{0, 0, 0, 10}, {}).empty());
  EXPECT_EQ(auto_slices(Rect{0, 0, 10, 10}, {}), (std::vector<Rect>{{0, 0, 10, 10}}));
  // Vertical merging of equal runs.
  const auto merged =
      auto_slices(Rect{0, 0, 10, 10}, {Rect{0, 0, 2, 10}, Rect{8, 0, 10, 5}, Rect{8, 5, 9, 10}});
  EXPECT_EQ(merged, (std::vector<Rect>{{2, 0, 8, 10}, {9, 5, 10, 10}}));
}

TEST(Slices, ExportNumbersAndNames) {
  Document d = doc_named("photo.final.png");
  Slice user;
  user.id = 7;
  user.rect = Rect{20, 20, 60, 60};
  Slice outside;
  outside.id = 8;
  outside.rect = Rect{200, 200, 300, 300};
  d.slices.list = {user, outside};
  const auto list = document_slices_for_export(d);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].rect, (Rect{0, 0, 100, 20}));
  EXPECT_EQ(list[2].rect, (Rect{20, 20, 60, 60}));
  EXPECT_FALSE(list[2].automatic);
  EXPECT_EQ(list[2].id, 7u);
  EXPECT_EQ(list[2].number, 3u);
  EXPECT_EQ(list[2].name, "photo_final_03");
  EXPECT_EQ(list[4].name, "photo_final_05");
  EXPECT_EQ(list[4].rect, (Rect{0, 60, 100, 100}));
  d.slices.list[0].name = "hero";
  EXPECT_EQ(document_slices_for_export(d)[2].name, "hero");

  Document plain = doc_named("x.png");
  const auto one = document_slices_for_export(plain);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "x");
  EXPECT_TRUE(one[0].automatic);
}

TEST(Names, DocumentBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {".png", "Untitled"},
      {"", "Untitled"},
      {"a.b", "a"},
      {"my photo.final.png", "my_photo_final"},
      {"\xC3\x89t\xC3\xA9 2024.tif", "\xC3\x89t\xC3\xA9_2024"},
      {"a-b c", "a-b_c"},
      {"noext", "noext"},
      {"\xE5\x86\x99\xE7\x9C\x9F!.jpg", "\xE5\x86\x99\xE7\x9C\x9F_"},
      {"bad\xFF.png", "bad_"}};
  for (const auto& [name, base] : cases)
    EXPECT_EQ(document_base_name(doc_named(name)), base) << name;
}

TEST(Measurement, ScaleText) {
  EXPECT_EQ(measurement_scale_text(MeasurementScale{}), "1 pixels = 1.0000 pixels");
  EXPECT_EQ(measurement_scale_text(MeasurementScale{2.5, 1.0, "mm"}), "2.5 pixels = 1.0000 mm");
  EXPECT_EQ(measurement_scale_text(MeasurementScale{3, 0.5, "cm"}), "3 pixels = 0.5000 cm");
  EXPECT_EQ(measurement_scale_text(MeasurementScale{1e-7, 2, "u"}), "0.0000001 pixels = 2.0000 u");
  EXPECT_EQ(measurement_scale_text(MeasurementScale{1e300, 1, "u"}),
            "9223372036854775807 pixels = 1.0000 u");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(
      measurement_scale_text(MeasurementScale{nan, -std::numeric_limits<double>::infinity(), "u"}),
      "NaN pixels = -inf u");
  EXPECT_TRUE(measurement_scale_is_default(MeasurementScale{}));
  EXPECT_FALSE(measurement_scale_is_default(MeasurementScale{1, 1, "px"}));
}

TEST(Patterns, LookUpByIdNameAndKey) {
  std::vector<Pattern> lib(3);
  lib[0].id = "p0";
  lib[0].name = "Brick";
  lib[1].id = "p1";
  lib[1].name = std::string("$$$/Patterns/Stone=Stone") + '\0';
  lib[2].id = "p2";
  lib[2].name = "Brick";
  EXPECT_EQ(find_pattern(lib, "p2", "Brick"), &lib[2]);
  EXPECT_EQ(find_pattern(lib, "zz", "Brick"), &lib[0]);
  EXPECT_EQ(find_pattern(lib, "", "stone"), &lib[1]);
  EXPECT_EQ(find_pattern(lib, "zz", ""), nullptr);
  EXPECT_EQ(find_pattern(lib, "", "Marble"), nullptr);
  EXPECT_EQ(strip_localized_key("$$$/a=b=c"), "b=c");
  EXPECT_EQ(strip_localized_key("$$$/nokey"), "$$$/nokey");
  EXPECT_EQ(stack_mode_name(StackMode::StandardDeviation), "StandardDeviation");
}

TEST(Duotone, GradientMap) {
  Duotone none;
  Adjustment white = duotone_gradient_map(none);
  const auto& stops = std::get<Adjustment::GradientMap>(white.params).stops;
  ASSERT_EQ(stops.size(), 33u);
  for (const auto& s : stops) EXPECT_EQ(s.second, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(stops[32].first, 1.0f);

  Duotone black;
  black.inks.push_back(DuotoneInk{"Black", {0, 0, 0}, {}});
  const Adjustment bm = duotone_gradient_map(black);
  const auto& bs = std::get<Adjustment::GradientMap>(bm.params).stops;
  EXPECT_EQ(bs[0].second, (std::array<float, 3>{0, 0, 0}));  // full ink at dark gray
  EXPECT_EQ(bs[32].second, (std::array<float, 3>{1, 1, 1}));
  EXPECT_FLOAT_EQ(bs[16].second[0], 0.5f);
  // A curve with one point gives its output everywhere.
  Duotone flat;
  flat.inks.push_back(DuotoneInk{"Red", {1, 0, 0}, {{0.5f, 0.5f}}});
  const Adjustment fm = duotone_gradient_map(flat);
  const auto& fs = std::get<Adjustment::GradientMap>(fm.params).stops;
  EXPECT_EQ(fs[0].second, (std::array<float, 3>{1, 0.5f, 0.5f}));
}
