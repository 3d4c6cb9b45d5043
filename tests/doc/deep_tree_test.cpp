// Trees far deeper than any file may bring in (which the readers limit to
// about a hundred group levels) can still be built by code; no operation of
// the document model may recurse with their depth.

#include <gtest/gtest.h>

#include <set>

#include "doc/document.h"
#include "doc/document_records.h"

using namespace av::doc;

namespace {

constexpr std::size_t kDepth = 100000;

// A chain of `depth` pass-through groups, each holding the next; the
// innermost holds `leaf`. Built by moves only.
Layer chain(std::size_t depth, Layer leaf) {
  Layer inner = std::move(leaf);
  for (std::size_t i = 0; i < depth; ++i) {
    std::vector<Layer> kids;
    kids.push_back(std::move(inner));
    Layer g{LayerContent{GroupContent{std::move(kids)}}};
    g.blend = BlendMode::PassThrough;
    inner = std::move(g);
  }
  return inner;
}

Layer adjustment() {
  return Layer{LayerContent{Adjustment{Adjustment::Invert{}}}};
}

std::size_t depth_of(const Layer& top) {
  std::size_t d = 0;
  const Layer* l = &top;
  while (const auto* kids = l->content.children()) {
    if (kids->empty()) break;
    l = &kids->front();
    ++d;
  }
  return d;
}

Layer& innermost(Layer& top) {
  Layer* l = &top;
  while (auto* kids = l->content.children()) {
    if (kids->empty()) break;
    l = &kids->front();
  }
  return *l;
}

}  // namespace

TEST(DeepTree, CopyCloneAssignAndFreeWithoutRecursion) {
  Layer top = chain(kDepth, adjustment());
  top.name = "top";

  Layer copy = layer_clone(top);
  EXPECT_EQ(depth_of(copy), kDepth);
  EXPECT_EQ(copy.id, top.id);
  EXPECT_EQ(innermost(copy).id, innermost(top).id);
  EXPECT_NE(&innermost(copy), &innermost(top));  // a deep copy, not shared

  // Copy-assigning over a deep tree frees the old one and copies the new one.
  Layer other = chain(kDepth / 2, Layer{});
  other = copy;
  EXPECT_EQ(depth_of(other), kDepth);
  other = chain(3, Layer{});
  EXPECT_EQ(depth_of(other), 3u);

  // The group's own fields survive a copy; only children come from the walk.
  auto* g = std::get_if<GroupContent>(&copy.content.value);
  ASSERT_NE(g, nullptr);
  g->artboard = Artboard{{0, 0, 10, 10}, {}, "x"};
  g->expanded = false;
  const Layer again = copy;
  const auto* g2 = std::get_if<GroupContent>(&again.content.value);
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->artboard, g->artboard);
  EXPECT_FALSE(g2->expanded);
  EXPECT_EQ(depth_of(again), kDepth);
}  // every tree above is destroyed here

TEST(DeepTree, WalksAndQueriesOfTheModel) {
  Layer top = chain(kDepth, adjustment());
  EXPECT_TRUE(layer_affects_backdrop(top));
  innermost(top).clipped = true;
  EXPECT_FALSE(layer_affects_backdrop(top));

  Document doc =
      document_new("deep", 10, 10, av::color::ColorMode::Rgb, av::color::SampleDepth::U8);
  doc.layers.push_back(std::move(top));
  const LayerId leaf = innermost(doc.layers[0]).id;
  EXPECT_EQ(document_max_group_depth(doc), kDepth);
  ASSERT_NE(layer_by_id(doc, leaf), nullptr);
  EXPECT_EQ(layer_path_by_id(doc, leaf)->size(), kDepth + 1);
  EXPECT_EQ(unique_layer_name(doc, "Layer"), "Layer 1");
  EXPECT_EQ(next_link_group(doc), 1u);
  EXPECT_FALSE(effective_locks_by_id(doc, leaf).all);
  EXPECT_EQ(layer_comp_capture(doc).size(), kDepth + 1);
  EXPECT_TRUE(layer_comp_missing_layers(doc, LayerComp{}).empty());

  const Document copy = doc;  // the whole document, copied
  EXPECT_EQ(document_max_group_depth(copy), kDepth);

  layer_renew_ids(doc.layers[0]);
  EXPECT_NE(innermost(doc.layers[0]).id, leaf);
  EXPECT_EQ(layer_by_id(doc, leaf), nullptr);
  EXPECT_NE(layer_by_id(copy, leaf), nullptr);

  const LayerId inserted = document_insert_layer(doc, innermost(doc.layers[0]).id, Layer{});
  EXPECT_EQ(layer_path_by_id(doc, inserted)->size(), kDepth + 1);
  EXPECT_TRUE(document_remove_layer(doc, inserted).has_value());
  auto removed = document_remove_layer(doc, doc.layers[0].id);
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(doc.layers.empty());
}
