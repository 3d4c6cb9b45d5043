// Listing rows and preset list filters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/listing_rows.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

doc::Pattern pattern(std::string id, std::string name, std::uint32_t w = 4, std::uint32_t h = 2) {
  doc::Pattern p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.width = w;
  p.height = h;
  return p;
}

doc::CompState state_of(doc::LayerId id) {
  doc::CompState s;
  s.layer = id;
  return s;
}

TEST(ListingRows, CompWarnings) {
  doc::Document d = doc::document_new("t", 4, 4, color::ColorMode::Rgb, color::SampleDepth::U8);
  d.layers.emplace_back();
  const doc::LayerId live = d.layers[0].id;
  const doc::LayerId gone1 = doc::next_layer_id(), gone2 = doc::next_layer_id();
  doc::LayerComp ok;
  ok.id = 1;
  ok.name = "fine";
  ok.states = {state_of(live)};
  doc::LayerComp stale;
  stale.id = 2;
  stale.name = "stale";
  stale.states = {state_of(gone1), state_of(live), state_of(gone2)};
  d.layer_comps = {ok, stale};
  const auto rows = comp_warning_rows(d);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], J(R"({"comp":2,"name":"stale","missingLayers":[)" + std::to_string(gone1) +
                       "," + std::to_string(gone2) + "]}"));
}

TEST(ListingRows, BlendIfRowsSkipDefaultRanges) {
  doc::BlendIf b;
  b.ranges.resize(3);
  b.ranges[2].second.black = {10, 20};
  const auto rows = blend_if_rows(b);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0],
            J(R"({"channel":2,"thisLayer":[0,0,255,255],"underlying":[10,20,255,255]})"));
  EXPECT_TRUE(blend_if_rows(doc::BlendIf{}).empty());
}

TEST(ListingRows, Patterns) {
  const std::vector<doc::Pattern> lib = {
      pattern("p1", "$$$/Pattern/Bubbles=Bubbles"),
      pattern("p2", std::string("Rocks\0\0", 7), 8, 9),
      pattern("p3", "Plain"),
  };
  const std::vector<std::string> ids = {"p2", "missing", "p1"};
  const auto rows = pattern_rows(ids, lib);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], J(R"({"id":"p2","name":"Rocks","width":8,"height":9})"));
  EXPECT_EQ(rows[1], J(R"({"id":"p1","name":"Bubbles","width":4,"height":2})"));

  const std::vector<std::string> names = {"Plain", "plain", "Nothing"};
  EXPECT_EQ(pattern_ids_for_names(names, lib), (std::vector<std::string>{"p3"}));

  const std::vector<doc::Pattern> dest = {pattern("p2", "other")};
  const auto missing = patterns_missing_in_document(lib, dest);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].id, "p1");
  EXPECT_EQ(missing[1].id, "p3");
  EXPECT_TRUE(patterns_missing_in_document(dest, lib).empty());
  EXPECT_EQ(patterns_missing_in_document(lib, {}).size(), 3u);
}

TEST(ListingRows, BuiltinNamesAndJoins) {
  const std::vector<std::string> builtin = {"Soft Round", "Hard Round", "Chalk"};
  const std::vector<std::string_view> current = {"SOFT ROUND", "chalk ", "Hard-Round"};
  EXPECT_EQ(builtin_names_not_present(builtin, current),
            (std::vector<std::string>{"Hard Round", "Chalk"}));
  EXPECT_EQ(builtin_names_not_present(builtin, {}), builtin);
  EXPECT_EQ(line_join_name(doc::LineJoin::Miter), "Miter");
  EXPECT_EQ(line_join_name(doc::LineJoin::Round), "Round");
  EXPECT_EQ(line_join_name(doc::LineJoin::Bevel), "Bevel");
}

}  // namespace
}  // namespace av::engine
