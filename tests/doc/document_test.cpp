#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>

#include "doc/document.h"
#include "raster/region.h"

using namespace av::doc;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::SampleDepth;

namespace {

Layer named(std::string name) {
  Layer l;
  l.name = std::move(name);
  return l;
}

Layer group(std::string name, std::vector<Layer> children,
            BlendMode blend = BlendMode::PassThrough) {
  Layer g{LayerContent{GroupContent{std::move(children), std::nullopt, true}}};
  g.name = std::move(name);
  g.blend = blend;
  return g;
}

Layer adjustment(bool clipped) {
  Layer a{LayerContent{Adjustment{Adjustment::Invert{}}}};
  a.clipped = clipped;
  return a;
}

Document doc_with(std::vector<Layer> layers) {
  Document d = document_new("t.png", 100, 100, ColorMode::Rgb, SampleDepth::U8);
  d.layers = std::move(layers);
  return d;
}

}  // namespace

TEST(DocumentNew, Defaults) {
  Document d = document_new("Untitled-1", 640, 480, ColorMode::Cmyk, SampleDepth::U16);
  Document e = document_new("b", 1, 1, ColorMode::Rgb, SampleDepth::U8);
  EXPECT_NE(d.id, e.id);
  EXPECT_EQ(d.size, (Size{640, 480}));
  EXPECT_EQ(d.resolution_dpi, 72.0f);
  EXPECT_EQ(d.global_light.angle, 120.0f);
  EXPECT_EQ(d.global_light.altitude, 30.0f);
  EXPECT_EQ(d.text_styles.basic.name, "Basic Paragraph");
  EXPECT_EQ(d.text_styles.basic.id, 0u);
  EXPECT_EQ(d.measurement.scale.units, "pixels");
  EXPECT_FALSE(d.icc_profile);
  // Layer and document ids come from one counter and never coincide.
  Layer l;
  EXPECT_GT(l.id, e.id);
}

TEST(DocumentTree, EmptyDocument) {
  Document d = doc_with({});
  EXPECT_TRUE(layer_tree_flatten_paths(d).empty());
  EXPECT_EQ(layer_by_id(d, 1), nullptr);
  EXPECT_EQ(document_max_group_depth(d), 0u);
  EXPECT_EQ(unique_layer_name(d, "Layer"), "Layer 1");
  EXPECT_EQ(next_link_group(d), 1u);
  Layer l = named("x");
  const LayerId id = l.id;
  EXPECT_EQ(document_insert_layer(d, 12345, std::move(l)), id);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].id, id);
}

TEST(DocumentTree, FlattenIsPreOrderBottomUp) {
  Layer a = named("a"), b = named("b"), c = named("c"), d0 = named("d");
  Document d = doc_with(
      {std::move(a), group("g", {std::move(b), group("h", {std::move(c)})}), std::move(d0)});
  const auto flat = layer_tree_flatten_paths(d);
  std::vector<std::string> names;
  for (const auto& e : flat) names.push_back(e.layer->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "g", "b", "h", "c", "d"}));
  EXPECT_EQ(flat[4].path, (LayerPath{1, 1, 0}));
  EXPECT_EQ(flat[4].depth, 2u);
  EXPECT_EQ(layer_path_by_id(d, flat[4].layer->id), (LayerPath{1, 1, 0}));
  EXPECT_EQ(layer_by_id(d, flat[3].layer->id)->name, "h");
  // Paths through a non-group, or out of range, resolve to nothing.
  EXPECT_EQ(layer_at_path(d, LayerPath{0, 0}), nullptr);
  EXPECT_EQ(layer_at_path(d, LayerPath{7}), nullptr);
  EXPECT_EQ(document_max_group_depth(d), 2u);
}

TEST(DocumentTree, InsertRemoveMove) {
  Layer inner = named("inner");
  const LayerId inner_id = inner.id;
  Document d =
      doc_with({named("bottom"), group("g", {named("low"), std::move(inner)}), named("top")});
  const LayerId g_id = d.layers[1].id;

  // Anchored on the top layer of a group: goes to the top of that group.
  Layer n = named("new");
  const LayerId n_id = document_insert_layer(d, inner_id, std::move(n));
  EXPECT_EQ(layer_path_by_id(d, n_id), (LayerPath{1, 2}));

  // Removing a group returns it with its children, whose ids vanish.
  auto removed = document_remove_layer(d, g_id);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->content.children()->size(), 3u);
  EXPECT_EQ(layer_by_id(d, inner_id), nullptr);
  EXPECT_FALSE(document_remove_layer(d, inner_id).has_value());
  ASSERT_EQ(d.layers.size(), 2u);

  // Moving beyond either end changes nothing.
  const LayerId bottom = d.layers[0].id, top = d.layers[1].id;
  EXPECT_FALSE(document_move_layer(d, bottom, -1));
  EXPECT_FALSE(document_move_layer(d, top, 1));
  EXPECT_FALSE(document_move_layer(d, top, std::numeric_limits<std::ptrdiff_t>::max()));
  EXPECT_FALSE(document_move_layer(d, top, std::numeric_limits<std::ptrdiff_t>::min()));
  EXPECT_EQ(d.layers[0].id, bottom);
  EXPECT_TRUE(document_move_layer(d, bottom, 1));
  EXPECT_EQ(d.layers[1].id, bottom);
  EXPECT_EQ(d.layers[0].id, top);
}

TEST(DocumentTree, GroupDepthCountsOnlyGroupsWithChildren) {
  // 100 nested groups whose innermost holds a layer: depth 100.
  Layer chain = named("leaf");
  for (int i = 0; i < 100; ++i) chain = group("g", {std::move(chain)});
  Document d = doc_with({});
  d.layers.push_back(std::move(chain));
  EXPECT_EQ(document_max_group_depth(d), 100u);
  EXPECT_LE(document_max_group_depth(d), kMaxGroupDepth);
  Document e = doc_with({group("empty", {})});
  EXPECT_EQ(document_max_group_depth(e), 0u);
}

TEST(LayerNames, NewAndCopyNames) {
  Document d = doc_with({named("Layer 1"), named("Layer 3")});
  EXPECT_EQ(unique_layer_name(d, "Layer"), "Layer 2");

  struct Case {
    std::vector<std::string> existing;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {{"Sky"}, "Sky", "Sky copy"},
      {{"Sky", "Sky copy"}, "Sky", "Sky copy 2"},
      {{"Sky", "Sky copy", "Sky copy 2"}, "Sky copy 2", "Sky copy 3"},
      {{"Layer 1 copy 12"}, "Layer 1 copy 12", "Layer 1 copy"},
      {{"Layer 1 copy 12", "Layer 1 copy"}, "Layer 1 copy 12", "Layer 1 copy 2"},
      {{"Draft copy x"}, "Draft copy x", "Draft copy x copy"},
      {{"a copy"}, "a copy", "a copy 2"},
      {{"b copy "}, "b copy ", "b copy  copy"},
  };
  for (const Case& c : cases) {
    std::vector<Layer> layers;
    for (const auto& n : c.existing) layers.push_back(named(n));
    EXPECT_EQ(layer_copy_name(doc_with(std::move(layers)), c.name), c.expected) << c.name;
  }
}

TEST(LayerIds, CloneKeepsIdsRenewReplacesThemAll) {
  Layer g = group("g", {named("a"), group("h", {named("b")})});
  g.psd_id = 7;
  g.link_group = 3;
  Layer copy = layer_clone(g);
  EXPECT_EQ(copy.id, g.id);
  EXPECT_EQ(copy.psd_id, 7u);
  layer_renew_ids(copy);
  std::set<LayerId> original, renewed;
  Document d1 = doc_with({}), d2 = doc_with({});
  d1.layers.push_back(g);
  d2.layers.push_back(copy);
  for (const auto& e : layer_tree_flatten_paths(d1)) original.insert(e.layer->id);
  for (const auto& e : layer_tree_flatten_paths(d2)) renewed.insert(e.layer->id);
  EXPECT_EQ(renewed.size(), 4u);
  for (LayerId id : renewed) EXPECT_FALSE(original.contains(id));
  EXPECT_FALSE(copy.psd_id.has_value());
  EXPECT_EQ(g.psd_id, 7u);
  EXPECT_EQ(copy.link_group, 3u);
  EXPECT_EQ(copy.name, "g");
  // Children renewed in child order, depth first: ascending ids.
  const auto& kids = *copy.content.children();
  EXPECT_LT(copy.id, kids[0].id);
  EXPECT_LT(kids[0].id, kids[1].id);
  EXPECT_LT(kids[1].id, kids[1].content.children()->at(0).id);
}

TEST(LayerIds, CounterRaisedPastLoadedIds) {
  const LayerId before = next_layer_id();
  raise_layer_id_counter(before + 1000);
  EXPECT_GT(next_layer_id(), before + 1000);
  raise_layer_id_counter(5);  // never lowers
  EXPECT_GT(next_layer_id(), before + 1000);
}

TEST(LinkGroups, NextNumber) {
  Layer a = named("a"), b = named("b"), c = named("c");
  a.link_group = 1;
  b.link_group = 2;
  c.link_group = 7;
  EXPECT_EQ(next_link_group(doc_with({a, b, c})), 8u);
  const auto max = std::numeric_limits<std::uint64_t>::max();
  a.link_group = max;
  b.link_group = 1;
  c.link_group = 3;
  EXPECT_EQ(next_link_group(doc_with({a, b, c})), 2u);
}

TEST(Backdrop, AdjustmentsInPassThroughGroups) {
  EXPECT_TRUE(layer_affects_backdrop(adjustment(false)));
  EXPECT_FALSE(layer_affects_backdrop(adjustment(true)));
  EXPECT_TRUE(layer_affects_backdrop(group("g", {named("a"), adjustment(false)})));
  EXPECT_FALSE(layer_affects_backdrop(group("g", {adjustment(true)})));
  EXPECT_FALSE(layer_affects_backdrop(group("g", {adjustment(false)}, BlendMode::Normal)));
  EXPECT_FALSE(layer_affects_backdrop(named("pixels")));
}

TEST(Locks, InheritedFromEnclosingGroups) {
  Layer child = named("child");
  const LayerId child_id = child.id;
  Layer g = group("g", {std::move(child)});
  g.locks.position = true;
  Layer root = named("root");
  const LayerId root_id = root.id;
  Document d = doc_with({std::move(g), std::move(root)});
  EXPECT_EQ(effective_locks_by_id(d, child_id), (Locks{false, false, true, false, false}));
  EXPECT_EQ(effective_locks_by_id(d, root_id), Locks{});
  EXPECT_EQ(effective_locks_by_id(d, 999999999), Locks{});
  EXPECT_EQ(layer_by_id(d, child_id)->locks, Locks{});  // own flags unchanged
  // A path that stops resolving contributes nothing further.
  EXPECT_EQ(effective_locks_at_path(d, LayerPath{0, 5}), (Locks{false, false, true, false, false}));
}

TEST(Background, BottomNamedAndLocked) {
  Layer bg = named("Background");
  bg.locks.transparency = true;
  Document d = doc_with({bg, named("x")});
  EXPECT_TRUE(layer_is_background(d, LayerPath{0}));
  EXPECT_FALSE(layer_is_background(d, LayerPath{1}));
  d.layers[0].locks.transparency = false;
  EXPECT_FALSE(layer_is_background(d, LayerPath{0}));
}

TEST(LayerContent, LabelsAndTags) {
  const std::pair<LayerContent::Kind, const char*> labels[] = {
      {LayerContent::Kind::Raster, "Pixel"},
      {LayerContent::Kind::Group, "Group"},
      {LayerContent::Kind::Adjustment, "Adjustment"},
      {LayerContent::Kind::Fill, "Fill"},
      {LayerContent::Kind::Text, "Type"},
      {LayerContent::Kind::Shape, "Shape"},
      {LayerContent::Kind::Smart, "Smart Object"}};
  for (const auto& [k, label] : labels) EXPECT_EQ(layer_content_label(k), label);
  EXPECT_EQ(layer_content_tag(LayerContent::Kind::Smart), "smart");
  Layer l;
  EXPECT_EQ(l.content.kind(), LayerContent::Kind::Raster);
  EXPECT_EQ(l.blend, BlendMode::Normal);
  EXPECT_TRUE(l.effects.enabled);
  EXPECT_TRUE(l.advanced.blendClipped);
  EXPECT_TRUE(l.advanced.transparencyShapes);
}

TEST(Sharing, CopiedDocumentSharesTilesUntilWritten) {
  Document d = doc_with({});
  Layer l;
  auto& surface = std::get<Surface>(l.content.value);
  const std::array<float, 4> red{1, 0, 0, 1};
  av::raster::surface_fill_rect(surface, av::color::Rect{0, 0, 600, 300}, red);
  l.effects.psd_raw = SharedBytes(Bytes{9, 9});
  d.layers.push_back(std::move(l));
  d.icc_profile = SharedBytes(Bytes{1, 2, 3});
  auto shared = std::make_shared<const Document>(d);

  Document edit = *shared;  // the working copy of an edit
  const auto& src_tiles = std::get<Surface>(shared->layers[0].content.value).tiles();
  auto& dst = std::get<Surface>(edit.layers[0].content.value);
  ASSERT_EQ(src_tiles.size(), dst.tiles().size());
  for (const auto& [key, tile] : src_tiles) {
    EXPECT_TRUE(tile.same_buffer(*dst.find_tile(key.tx, key.ty)));
  }
  EXPECT_EQ(edit.icc_profile.get(), shared->icc_profile.get());
  EXPECT_EQ(edit.layers[0].effects.psd_raw.get(), shared->layers[0].effects.psd_raw.get());

  // Writing one pixel copies only that tile; the shared document is unchanged.
  const std::array<float, 4> blue{0, 0, 1, 1};
  av::raster::surface_write_region_f32(dst, av::color::Rect{1, 1, 2, 2}, blue);
  EXPECT_FALSE(src_tiles.at({0, 0}).same_buffer(*dst.find_tile(0, 0)));
  EXPECT_TRUE(src_tiles.at({1, 0}).same_buffer(*dst.find_tile(1, 0)));
  std::array<float, 4> px{};
  av::raster::surface_pixel_f32(std::get<Surface>(shared->layers[0].content.value), 1, 1, px);
  EXPECT_EQ(px, red);
}
