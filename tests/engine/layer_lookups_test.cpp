// Layer lookups by id and the two tree walks.

#include <gtest/gtest.h>

#include <vector>

#include "engine/layer_lookups.h"
#include "engine_test_util.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

doc::Layer named(std::string name, doc::LayerContent content = {}) {
  doc::Layer l{std::move(content)};
  l.name = std::move(name);
  return l;
}

doc::Layer group(std::string name, std::vector<doc::Layer> children, bool expanded = true) {
  return named(std::move(name),
               doc::LayerContent(doc::GroupContent(std::move(children), std::nullopt, expanded)));
}

struct Fixture {
  doc::Document d = doc::document_new("t", 8, 8, color::ColorMode::Rgb, color::SampleDepth::U8);
  LayerId pixels, text, group_id, inner;
  Fixture() {
    d.layers.push_back(test::pixel_layer("P", 1, 1));
    d.layers.push_back(named("T", doc::LayerContent(doc::TextContent{})));
    d.layers.push_back(group("G", {named("I")}));
    pixels = d.layers[0].id;
    text = d.layers[1].id;
    group_id = d.layers[2].id;
    inner = (*d.layers[2].content.children())[0].id;
  }
};

TEST(LayerLookups, StrictLookupsFailAtTheFirstMissingId) {
  Fixture f;
  const std::vector<LayerId> good = {f.inner, f.pixels};
  auto clones = layers_cloned_by_ids(f.d, good);
  ASSERT_TRUE(clones.ok());
  ASSERT_EQ(clones->size(), 2u);
  EXPECT_EQ((*clones)[0].id, f.inner);
  EXPECT_EQ((*clones)[1].name, "P");

  const LayerId unknown = doc::next_layer_id();
  const std::vector<LayerId> with_unknown = {f.pixels, unknown, f.inner};
  auto bad = layers_cloned_by_ids(f.d, with_unknown);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), CommandError::no_such_layer(unknown));

  // Pixel lookups refuse layers without pixels: a group, unrendered text.
  for (LayerId id : {f.group_id, f.text, unknown}) {
    const std::vector<LayerId> ids = {f.pixels, id};
    auto refs = layer_surfaces_by_ids(f.d, ids);
    ASSERT_FALSE(refs.ok());
    EXPECT_EQ(refs.error(), CommandError::no_such_layer(id));
    auto copies = layer_surface_copies_by_ids(f.d, ids);
    ASSERT_FALSE(copies.ok());
    EXPECT_EQ(copies.error(), CommandError::no_such_layer(id));
  }
  const std::vector<LayerId> one = {f.pixels};
  auto refs = layer_surfaces_by_ids(f.d, one);
  ASSERT_TRUE(refs.ok());
  EXPECT_EQ((*refs)[0], &std::get<raster::Surface>(f.d.layers[0].content.value));
  auto copies = layer_surface_copies_by_ids(f.d, one);
  ASSERT_TRUE(copies.ok());
  EXPECT_TRUE(raster::surface_shares_tiles((*copies)[0], *(*refs)[0]));
}

TEST(LayerLookups, RowsSkipUnknownIds) {
  Fixture f;
  const std::vector<LayerId> ids = {f.text, doc::next_layer_id(), f.inner};
  const auto rows = layer_rows_by_ids(f.d, ids);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], J(R"({"layer":)" + std::to_string(f.text) + R"(,"name":"T"})"));
  EXPECT_EQ(rows[1], J(R"({"layer":)" + std::to_string(f.inner) + R"(,"name":"I"})"));
}

TEST(LayerLookups, LayersUnderRoots) {
  doc::Document d = doc::document_new("t", 8, 8, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.push_back(named("A"));
  d.layers.push_back(group("G", {named("C1"), group("C2", {named("D")}), named("C3")}));
  d.layers[1].label = doc::LabelColor::Red;
  const auto flat = doc::layer_tree_flatten_paths(d);
  const std::vector<doc::LayerPath> roots = {{1}};
  bool changed = false;
  const auto got = layers_under_roots(flat, roots, doc::LabelColor::Red, changed);
  std::vector<doc::LayerPath> paths;
  for (const auto& [path, id] : got) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<doc::LayerPath>{{1}, {1, 0}, {1, 1}, {1, 1, 0}, {1, 2}}));
  EXPECT_TRUE(changed);  // the children are not red yet

  for (const doc::FlatLayer& f : flat) doc::layer_at_path(d, f.path)->label = doc::LabelColor::Red;
  const auto red = doc::layer_tree_flatten_paths(d);
  changed = false;
  EXPECT_EQ(layers_under_roots(red, roots, doc::LabelColor::Red, changed).size(), 5u);
  EXPECT_FALSE(changed);
  changed = true;
  (void)layers_under_roots(red, roots, doc::LabelColor::Red, changed);
  EXPECT_TRUE(changed);  // never cleared
}

TEST(LayerLookups, VisibleIdsTopDown) {
  doc::Layer a = named("A"), b = named("B"), c = named("C"), dd = named("D");
  const LayerId A = a.id, B = b.id, C = c.id, D = dd.id;
  std::vector<doc::Layer> expanded;
  expanded.push_back(std::move(a));
  expanded.push_back(group("G", {std::move(c), std::move(dd)}));
  expanded.push_back(std::move(b));
  const LayerId G = expanded[1].id;
  EXPECT_EQ(visible_layer_ids_top_down(expanded), (std::vector<LayerId>{B, G, D, C, A}));
  std::get<doc::GroupContent>(expanded[1].content.value).expanded = false;
  EXPECT_EQ(visible_layer_ids_top_down(expanded), (std::vector<LayerId>{B, G, A}));
  EXPECT_TRUE(visible_layer_ids_top_down({}).empty());
}

}  // namespace
}  // namespace av::engine
