#include "engine/history_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

#include "engine_test_util.h"

namespace av::engine {
namespace {

using test::make_document;
using test::paint_tile;
using test::tile_bytes;

DocumentPtr share(doc::Document d) {
  return std::make_shared<const doc::Document>(std::move(d));
}

// A new version of `base` with one tile of layer `layer` replaced.
DocumentPtr edit_tile(const DocumentPtr& base, std::size_t layer, std::int32_t tx, std::int32_t ty,
                      std::uint8_t value) {
  doc::Document copy = *base;
  paint_tile(test::layer_surface(copy.layers[layer]), tx, ty, value);
  return share(std::move(copy));
}

// Accounting rebuilt from scratch, for comparison with the running one.
TileAccounting recount(const DocHistory& h) {
  TileAccounting acc;
  for (const auto& e : h.undo) history_track_snapshot_tiles(acc, *e.snapshot);
  for (const auto& e : h.redo) history_track_snapshot_tiles(acc, *e.snapshot);
  return acc;
}

void expect_accounting_consistent(const DocHistory& h) {
  if (!h.accounting) return;
  const TileAccounting fresh = recount(h);
  ASSERT_EQ(h.accounting->tiles.size(), fresh.tiles.size());
  EXPECT_TRUE(h.accounting->total_bytes == fresh.total_bytes);
  for (const auto& [id, entry] : fresh.tiles) {
    auto it = h.accounting->tiles.find(id);
    ASSERT_NE(it, h.accounting->tiles.end());
    EXPECT_TRUE(it->second.count == entry.count);
  }
  ASSERT_EQ(h.accounting->maps.size(), fresh.maps.size());
  for (const auto& [id, count] : fresh.maps) {
    auto it = h.accounting->maps.find(id);
    ASSERT_NE(it, h.accounting->maps.end());
    EXPECT_TRUE(it->second == count);
  }
}

// The undo steps the budget admits, counted from scratch: the newest steps
// whose tiles, with those of the current version and redo, fit the budget
// (each tile once), and never fewer than one.
std::size_t steps_that_fit(const DocHistory& h, const doc::Document& current) {
  std::unordered_set<const void*> seen;
  std::uint64_t sum = 0;
  auto add = [&](const doc::Document& d) {
    for_each_version_tile(d, [&](const raster::TileBuffer& t) {
      if (seen.insert(t.identity()).second) sum += t.size();
    });
  };
  add(current);
  for (const auto& e : h.redo) add(*e.snapshot);
  std::size_t keep = 0;
  for (auto it = h.undo.rbegin(); it != h.undo.rend(); ++it) {
    add(*it->snapshot);
    if (sum > h.memory_budget && keep > 0) break;
    ++keep;
  }
  return keep;
}

TEST(History, UndoRedoRestoreTheSameSnapshotsLabelsAndSelections) {
  DocHistory h;
  DocumentPtr v0 = share(make_document(1, 1, 1));
  DocumentPtr v1 = edit_tile(v0, 0, 0, 0, 9);
  const LayerSelectionState s0{1, {1}}, s1{2, {2, 3}};
  h.selection = s0;
  history_push_step(h, "Brush", v0, s1);
  EXPECT_EQ(history_labels(h), (std::vector<std::string>{"Open", "Brush"}));

  auto undone = history_undo(h, v1);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->snapshot.get(), v0.get());
  EXPECT_EQ(undone->selection, s0);
  EXPECT_EQ(h.label, "Open");
  EXPECT_EQ(history_labels(h), (std::vector<std::string>{"Open"}));

  auto redone = history_redo(h, v0);
  ASSERT_TRUE(redone);
  EXPECT_EQ(redone->snapshot.get(), v1.get());
  EXPECT_EQ(redone->selection, s1);
  EXPECT_EQ(h.label, "Brush");
  EXPECT_FALSE(history_redo(h, v1));
  EXPECT_TRUE(history_undo(h, v1));
  EXPECT_FALSE(history_undo(h, v0));
}

TEST(History, StepLimitKeepsTheNewestStates) {
  DocHistory h;
  h.max_states = 3;
  DocumentPtr v = share(make_document(1));
  for (int i = 0; i < 5; ++i) history_push_step(h, "S" + std::to_string(i), v, {});
  EXPECT_EQ(h.undo.size(), 3u);
  EXPECT_EQ(history_labels(h), (std::vector<std::string>{"S1", "S2", "S3", "S4"}));
}

TEST(History, NoBudgetNeverDropsForMemory) {
  DocHistory h;
  DocumentPtr v = share(make_document(1, 2, 2));
  for (int i = 0; i < 10; ++i) {
    DocumentPtr next = edit_tile(v, 0, 0, 0, static_cast<std::uint8_t>(100 + i));
    history_push_step(h, "E", v, {});
    v = next;
    EXPECT_EQ(history_trim_to_memory_budget(h, *v), 0u);
  }
  EXPECT_EQ(h.undo.size(), 10u);
  EXPECT_FALSE(h.accounting);
}

TEST(History, TrimKeepsTheNewestStepAndDropsOlderOnesThatDoNotFit) {
  // Current version: 4 tiles. Every step replaced one distinct tile.
  DocHistory h;
  h.memory_budget = 5 * tile_bytes();
  DocumentPtr v0 = share(make_document(1, 2, 2));
  DocumentPtr v1 = edit_tile(v0, 0, 0, 0, 50);
  history_push_step(h, "A", v0, {});
  // One step: never trimmed, whatever the budget.
  h.memory_budget = 1;
  EXPECT_EQ(history_trim_to_memory_budget(h, *v1), 0u);
  h.memory_budget = 5 * tile_bytes();
  DocumentPtr v2 = edit_tile(v1, 0, 1, 0, 51);
  history_push_step(h, "B", v1, {});
  // current 4 + v1's old (1,0) tile + v0's old (0,0) tile = 6 tiles > 5.
  EXPECT_EQ(history_trim_to_memory_budget(h, *v2), 1u);
  ASSERT_EQ(h.undo.size(), 1u);
  EXPECT_EQ(h.undo.front().snapshot.get(), v1.get());
  expect_accounting_consistent(h);
  // Newest step kept even when the current version alone is over budget.
  h.memory_budget = tile_bytes();
  DocumentPtr v3 = edit_tile(v2, 0, 1, 1, 52);
  history_push_step(h, "C", v2, {});
  EXPECT_EQ(history_trim_to_memory_budget(h, *v3), 1u);
  EXPECT_EQ(h.undo.size(), 1u);
  expect_accounting_consistent(h);
}

TEST(History, StepsSharingEveryTileCostNothing) {
  DocHistory h;
  DocumentPtr v = share(make_document(2, 2, 2));
  h.memory_budget = 8 * tile_bytes() + 1;  // just above the current version
  h.max_states = 20;
  for (int i = 0; i < 30; ++i) {
    doc::Document copy = *v;
    copy.layers[0].opacity = 0.5f;  // property change: no tile replaced
    DocumentPtr next = share(std::move(copy));
    history_push_step(h, "Opacity", v, {});
    v = next;
    EXPECT_EQ(history_trim_to_memory_budget(h, *v), 0u);
  }
  EXPECT_EQ(h.undo.size(), 20u);
  EXPECT_EQ(history_memory_bytes(h, *v), 8 * tile_bytes());
  EXPECT_EQ(history_reclaimable_bytes(h, *v), 0u);
}

TEST(History, PushAfterUndoClearsRedoAndItsBytes) {
  DocHistory h;
  h.memory_budget = 1000 * tile_bytes();
  DocumentPtr v0 = share(make_document(1, 1, 1));
  DocumentPtr v1 = edit_tile(v0, 0, 0, 0, 7);
  DocumentPtr v2 = edit_tile(v1, 0, 0, 0, 8);
  history_push_step(h, "A", v0, {});
  history_push_step(h, "B", v1, {});
  history_trim_to_memory_budget(h, *v2);  // builds the accounting
  ASSERT_TRUE(h.accounting);
  ASSERT_TRUE(history_undo(h, v2));  // v2 enters redo, current v1
  ASSERT_TRUE(history_undo(h, v1));  // v1 enters redo, current v0
  EXPECT_TRUE(h.accounting->total_bytes == 2 * tile_bytes());
  history_push_step(h, "C", v0, {});  // v0 moves to undo; v1 and v2 leave
  EXPECT_TRUE(h.redo.empty());
  EXPECT_TRUE(h.accounting->total_bytes == 1 * tile_bytes());
  expect_accounting_consistent(h);
}

TEST(History, DiscardAndClear) {
  DocHistory h;
  DocumentPtr v0 = share(make_document(1, 1, 1));
  history_push_step(h, "A", v0, {});
  auto undone = history_undo(h, v0);
  ASSERT_TRUE(undone);
  EXPECT_FALSE(history_discard_last_step(h));  // empty undo, redo still cleared
  EXPECT_TRUE(h.redo.empty());

  h.memory_budget = 1;
  history_push_step(h, "A", v0, {});
  history_push_step(h, "B", v0, {});
  history_trim_to_memory_budget(h, *v0);
  EXPECT_TRUE(h.accounting);
  EXPECT_TRUE(history_discard_last_step(h));
  EXPECT_EQ(h.label, "B");  // the current version keeps its label
  history_clear(h);
  EXPECT_FALSE(h.accounting);
  EXPECT_TRUE(h.undo.empty());
  EXPECT_EQ(history_trim_to_memory_budget(h, *v0), 0u);
}

TEST(History, PushWithoutBudgetDropsTheAccounting) {
  DocHistory h;
  h.memory_budget = 1;
  DocumentPtr v = share(make_document(1, 1, 1));
  history_push_step(h, "A", v, {});
  history_push_step(h, "B", v, {});
  history_trim_to_memory_budget(h, *v);
  ASSERT_TRUE(h.accounting);
  h.memory_budget = 0;
  history_push_step(h, "C", v, {});
  EXPECT_FALSE(h.accounting);
}

TEST(History, RunningAccountingMatchesARecountThroughRandomOperations) {
  std::mt19937 rng(7);
  DocHistory h;
  h.max_states = 6;
  h.memory_budget = 12 * tile_bytes();
  DocumentPtr current = share(make_document(2, 2, 2));
  for (int step = 0; step < 400; ++step) {
    const int op = static_cast<int>(rng() % 6);
    if (op <= 2) {
      DocumentPtr next;
      if (op == 2 && rng() % 2 == 0) {
        // A layer duplicate: one tile map read by two layers of a version.
        doc::Document copy = *current;
        copy.layers.push_back(copy.layers[rng() % copy.layers.size()]);
        if (copy.layers.size() > 4) copy.layers.erase(copy.layers.begin());
        next = share(std::move(copy));
      } else {
        next = edit_tile(current, rng() % 2, static_cast<std::int32_t>(rng() % 3),
                         static_cast<std::int32_t>(rng() % 2), static_cast<std::uint8_t>(rng()));
      }
      history_push_step(h, "E", current, {});
      current = next;
      const std::size_t expected = std::min(h.undo.size(), steps_that_fit(h, *current));
      history_trim_to_memory_budget(h, *current);
      ASSERT_EQ(h.undo.size(), expected);
    } else if (op == 3) {
      if (auto r = history_undo(h, current)) current = r->snapshot;
    } else if (op == 4) {
      if (auto r = history_redo(h, current)) current = r->snapshot;
    } else {
      history_discard_last_step(h);
    }
    ASSERT_LE(h.undo.size(), h.max_states);
    expect_accounting_consistent(h);
    // The measure equals a count from scratch.
    std::unordered_set<const void*> seen;
    std::uint64_t sum = 0;
    auto add = [&](const doc::Document& d) {
      for_each_version_tile(d, [&](const raster::TileBuffer& t) {
        if (seen.insert(t.identity()).second) sum += t.size();
      });
    };
    add(*current);
    for (const auto& e : h.undo) add(*e.snapshot);
    for (const auto& e : h.redo) add(*e.snapshot);
    ASSERT_EQ(history_memory_bytes(h, *current), sum);
  }
}

TEST(History, VersionsReadingHeldMapsAddOnlyReferencesToThem) {
  DocHistory h;
  h.memory_budget = 1000 * tile_bytes();
  doc::Document d = make_document(3, 2, 2);
  d.layers.push_back(d.layers[0]);  // a duplicate reads the same tile map
  DocumentPtr v0 = share(std::move(d));
  doc::Document props = *v0;
  props.layers[1].opacity = 0.25f;
  DocumentPtr v1 = share(std::move(props));
  DocumentPtr v2 = edit_tile(v1, 2, 0, 0, 99);
  history_push_step(h, "A", v0, {});
  history_push_step(h, "B", v1, {});
  history_trim_to_memory_budget(h, *v2);
  ASSERT_TRUE(h.accounting);
  // Three maps, each read by two surfaces of v0 (or two layers) and by v1.
  ASSERT_EQ(h.accounting->maps.size(), 3u);
  auto map_of = [](const doc::Layer& l) {
    return std::get<raster::Surface>(l.content.value).tile_map_identity();
  };
  EXPECT_TRUE(h.accounting->maps.at(map_of(v0->layers[0])) == 4);
  EXPECT_TRUE(h.accounting->maps.at(map_of(v0->layers[1])) == 2);
  EXPECT_TRUE(h.accounting->maps.at(map_of(v0->layers[2])) == 2);
  EXPECT_EQ(h.accounting->tiles.size(), 12u);
  EXPECT_TRUE(h.accounting->total_bytes == 12 * tile_bytes());
  // The edit gave layer 3 a new map with one new tile; the rest is shared.
  EXPECT_EQ(history_memory_bytes(h, *v2), 13 * tile_bytes());
  EXPECT_EQ(history_reclaimable_bytes(h, *v2), 1 * tile_bytes());
  expect_accounting_consistent(h);
}

TEST(History, VersionTilesIncludeMasksChannelsQuickMaskAndRenderedCaches) {
  doc::Document d = make_document(1, 1, 1);
  d.layers[0].mask.emplace();
  paint_tile(d.layers[0].mask->surface, 0, 0, 3);
  doc::TextContent text;
  text.cache.emplace(test::kRgba8);
  paint_tile(*text.cache, 0, 0, 4);
  doc::Layer type_layer{doc::LayerContent(std::move(text))};
  doc::GroupContent group;
  group.children.push_back(std::move(type_layer));
  d.layers.emplace_back(doc::LayerContent(std::move(group)));
  d.channels.emplace_back();
  paint_tile(d.channels[0].surface, 0, 0, 5);
  d.quick_mask.emplace();
  paint_tile(d.quick_mask->surface, 1, 0, 6);
  int tiles = 0;
  for_each_version_tile(d, [&](const raster::TileBuffer&) { ++tiles; });
  EXPECT_EQ(tiles, 5);  // pixels, mask, text cache in a group, channel, quick mask
}

}  // namespace
}  // namespace av::engine
