#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "engine/edit/text_layer_walks.h"

namespace av::engine {
namespace {

doc::Layer text_layer(std::string text) {
  doc::TextContent content;
  content.text = std::move(text);
  return doc::Layer(doc::LayerContent(std::move(content)));
}

// A pixel layer, then a group holding two type layers, then a top type layer.
struct Fixture {
  doc::Document document;
  doc::LayerId pixel, in_group_a, in_group_b, top;
  Fixture() {
    doc::Layer p;
    doc::Layer a = text_layer("Cat cat");
    doc::Layer b = text_layer("catalogue cat, cat");
    doc::Layer t = text_layer("the CAT");
    pixel = p.id, in_group_a = a.id, in_group_b = b.id, top = t.id;
    std::vector<doc::Layer> children;
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    document.layers.push_back(std::move(p));
    document.layers.push_back(
        doc::Layer(doc::LayerContent(doc::GroupContent(std::move(children)))));
    document.layers.push_back(std::move(t));
  }
};

TEST(WordRangesInTextLayers, ExactWordsInTheOrderOfTheIds) {
  const Fixture f;
  const std::vector<doc::LayerId> ids = {f.in_group_b, 999, f.pixel, f.top, f.in_group_a};
  EXPECT_EQ(word_ranges_in_text_layers(f.document, ids, "cat"),
            (std::vector<LayerTextRanges>{{f.in_group_b, {{10, 13}, {15, 18}}},
                                          {f.in_group_a, {{4, 7}}}}));
  // Case counts: only the layer with "Cat" answers "Cat".
  EXPECT_EQ(word_ranges_in_text_layers(f.document, ids, "Cat"),
            (std::vector<LayerTextRanges>{{f.in_group_a, {{0, 3}}}}));
  EXPECT_TRUE(word_ranges_in_text_layers(f.document, ids, "dog").empty());
}

TEST(FindTextLayerMatch, FirstTypeLayerWithAMatch) {
  const Fixture f;
  // A pixel layer and an unknown id first are passed over.
  const std::vector<doc::LayerId> ids = {f.pixel, 999, f.top, f.in_group_a};
  auto m = find_text_layer_match(f.document, ids, "cat", false, false);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (LayerTextRanges{f.top, {{4, 7}}}));
  // Case-sensitive, the top layer's "CAT" does not count; the group's layer does.
  m = find_text_layer_match(f.document, ids, "cat", true, false);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (LayerTextRanges{f.in_group_a, {{4, 7}}}));
  // Whole words: "catalogue" is no match for "cat", its other words are.
  const std::vector<doc::LayerId> only_b = {f.in_group_b};
  m = find_text_layer_match(f.document, only_b, "cat", true, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ranges, (ByteRanges{{10, 13}, {15, 18}}));
  EXPECT_FALSE(find_text_layer_match(f.document, ids, "dog", false, false));
  EXPECT_FALSE(find_text_layer_match(f.document, ids, "", false, false));
}

}  // namespace
}  // namespace av::engine
