#include "engine/transaction.h"

#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

struct TransactionTest : testing::Test {
  Session s = session_new();
  OpenDocument* e = nullptr;
  TransactionTest() {
    session_add_document(s, test::make_document(2, 1, 1), std::nullopt);
    e = &s.documents[0];
  }
  // One "command": sets the active layer's opacity under the running key.
  CommandResult<Done> set_opacity(float value, std::optional<std::string> key = std::nullopt,
                                  std::string_view label = "Opacity") {
    s.coalesce_key = std::move(key);
    auto r = edit_active_document(
        s, label, [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
          doc::layer_by_id(d, *active)->opacity = value;
          return Done{};
        });
    s.coalesce_key.reset();
    return r;
  }
  float opacity() const { return e->document->layers[1].opacity; }
};

TEST_F(TransactionTest, NoActiveDocumentChangesNothing) {
  s.active.reset();
  auto r = set_opacity(0.5f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, CommandErrorKind::NoActiveDocument);
  s.active = 7;
  EXPECT_EQ(set_opacity(0.5f).error().kind, CommandErrorKind::NoActiveDocument);
  EXPECT_EQ(e->revision, 1u);
}

TEST_F(TransactionTest, OneStepPerCommandWithTheEditsValue) {
  const DocumentPtr before = e->document;
  auto r = edit_active_document(
      s, "New Layer",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<LayerId> {
        doc::Layer layer = test::pixel_layer("New");
        active = layer.id;
        return doc::document_insert_layer(d, std::nullopt, std::move(layer));
      });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(e->active_layer, *r);
  EXPECT_EQ(e->selected_layers, std::vector<LayerId>{*r});
  EXPECT_EQ(before->layers.size(), 2u);  // the installed version was never written
  EXPECT_EQ(e->document->layers.size(), 3u);
  ASSERT_EQ(e->history.undo.size(), 1u);
  EXPECT_EQ(e->history.undo[0].snapshot.get(), before.get());
  EXPECT_EQ(e->history.label, "New Layer");
  EXPECT_EQ(e->history.undo[0].label, "Open");
  EXPECT_EQ(e->revision, 2u);
  EXPECT_FALSE(e->changed_region);
  // Copies share every tile they did not change.
  EXPECT_TRUE(test::layer_surface(const_cast<doc::Layer&>(e->document->layers[0]))
                  .find_tile(0, 0)
                  ->same_buffer(
                      *std::get<raster::Surface>(before->layers[0].content.value).find_tile(0, 0)));
}

TEST_F(TransactionTest, FailedEditLeavesEverythingAsItWas) {
  e->coalesce_key = "k";
  e->changed_region = color::Rect{1, 2, 3, 4};
  const DocumentPtr before = e->document;
  const auto selection = e->selected_layers;
  auto r = edit_active_document(
      s, "X", [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        d.layers.clear();
        active.reset();
        return core::Err{CommandError::no_such_layer(42)};
      });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(command_error_fmt(r.error()), "no such layer LayerId(42)");
  EXPECT_EQ(e->document.get(), before.get());
  EXPECT_EQ(e->selected_layers, selection);
  EXPECT_TRUE(e->active_layer);
  EXPECT_TRUE(e->history.undo.empty());
  EXPECT_EQ(e->coalesce_key, "k");
  EXPECT_EQ(e->revision, 1u);
  EXPECT_EQ(e->changed_region, (color::Rect{1, 2, 3, 4}));
}

TEST_F(TransactionTest, RepeatedMergeKeyFoldsIntoOneStep) {
  const DocumentPtr original = e->document;
  ASSERT_TRUE(set_opacity(0.9f, "drag", "First").ok());
  ASSERT_TRUE(set_opacity(0.8f, "drag", "Second").ok());
  ASSERT_TRUE(set_opacity(0.7f, "drag", "Third").ok());
  EXPECT_EQ(e->history.undo.size(), 1u);
  EXPECT_EQ(e->history.label, "First");
  EXPECT_EQ(e->revision, 4u);
  EXPECT_EQ(opacity(), 0.7f);
  ASSERT_TRUE(session_undo_step(s));
  EXPECT_EQ(e->document.get(), original.get());
}

struct KeyCase {
  std::vector<std::optional<std::string>> keys;
  std::size_t steps;
};

class MergeKeys : public TransactionTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(MergeKeys, StepCount) {
  float v = 0.1f;
  for (const auto& key : GetParam().keys) ASSERT_TRUE(set_opacity(v += 0.1f, key).ok());
  EXPECT_EQ(e->history.undo.size(), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeKeys,
    testing::Values(KeyCase{{"a", "a"}, 1},                // fresh document: push, then merge
                    KeyCase{{"a", std::nullopt, "a"}, 3},  // a command without a key ends the run
                    KeyCase{{"a", "A"}, 2},                // case matters
                    KeyCase{{"ab", "a"}, 2},               // a prefix is another key
                    KeyCase{{std::nullopt, std::nullopt}, 2}));  // no key: a step each

TEST_F(TransactionTest, UndoEndsAMergeRunAndANewStepClearsRedo) {
  ASSERT_TRUE(set_opacity(0.9f, "k").ok());
  ASSERT_TRUE(set_opacity(0.8f, "k").ok());
  ASSERT_TRUE(set_opacity(0.3f).ok());
  ASSERT_TRUE(session_undo_step(s));
  EXPECT_EQ(e->history.redo.size(), 1u);
  ASSERT_TRUE(set_opacity(0.5f, "k").ok());
  EXPECT_EQ(e->history.undo.size(), 2u);  // a new step, not a merge
  EXPECT_TRUE(e->history.redo.empty());
}

TEST_F(TransactionTest, StepLimitAndMemoryTrimFollowEveryPush) {
  e->history.max_states = 3;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(set_opacity(0.1f * static_cast<float>(i)).ok());
  EXPECT_EQ(e->history.undo.size(), 3u);
  // Each step replaces a tile: a budget of two tiles beyond the current
  // version keeps only what fits.
  e->history.max_states = 50;
  e->history.memory_budget = (2 + 2) * test::tile_bytes();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(
        edit_active_document(s, "Paint",
                             [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
                               test::paint_tile(test::layer_surface(d.layers[0]), 0, 0,
                                                static_cast<std::uint8_t>(200 + i));
                               return Done{};
                             })
            .ok());
  }
  EXPECT_EQ(history_memory_bytes(e->history, *e->document), 4 * test::tile_bytes());
}

TEST_F(TransactionTest, SurfacesTheEditDidNotWriteKeepTheTileMapsOfTheStep) {
  auto maps_of = [](const doc::Document& d) {
    std::vector<const void*> maps;
    for (const doc::Layer& l : d.layers)
      maps.push_back(std::get<raster::Surface>(l.content.value).tile_map_identity());
    return maps;
  };
  // A property change under a channel restriction copies no tile map.
  s.target_channel = 0;
  ASSERT_TRUE(set_opacity(0.3f).ok());
  s.target_channel.reset();
  ASSERT_EQ(e->history.undo.size(), 1u);
  EXPECT_EQ(maps_of(*e->document), maps_of(*e->history.undo.back().snapshot));
  // A paint edit gives only the painted layer a map of its own.
  ASSERT_TRUE(
      edit_active_document(s, "Paint",
                           [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
                             test::paint_tile(test::layer_surface(d.layers[0]), 0, 0, 77);
                             return Done{};
                           })
          .ok());
  const auto now = maps_of(*e->document);
  const auto before = maps_of(*e->history.undo.back().snapshot);
  EXPECT_NE(now[0], before[0]);
  EXPECT_EQ(now[1], before[1]);
}

TEST_F(TransactionTest, StepRecordsTheSelectionAsItWasBeforeTheCommand) {
  const LayerId bottom = e->document->layers[0].id;
  const LayerId top = e->document->layers[1].id;
  ASSERT_TRUE(session_select_layer(s, bottom).ok());  // no step of its own
  ASSERT_TRUE(set_opacity(0.4f).ok());
  ASSERT_EQ(e->history.undo.size(), 1u);
  EXPECT_EQ(e->history.undo[0].selection, (LayerSelectionState{bottom, {bottom}}));
  EXPECT_NE(e->history.undo[0].selection.active, top);
}

TEST_F(TransactionTest, ChannelRestrictionKeepsTheEditInOneComponent) {
  s.target_channel = 1;  // green
  auto r = edit_active_document(
      s, "Fill", [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        auto& surface = test::layer_surface(*doc::layer_by_id(d, *active));
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        raster::surface_fill_rect(surface, color::Rect{0, 0, 300, 10}, white);
        return Done{};
      });
  s.target_channel.reset();
  ASSERT_TRUE(r.ok());
  const auto& surface = std::get<raster::Surface>(e->document->layers[1].content.value);
  // Tile (0,0) held 1 in every byte before; only green became 255. Tile (1,0)
  // did not exist: it keeps the default (0) but for green.
  const auto inside = raster::surface_read_region_bytes(surface, color::Rect{5, 5, 6, 6});
  EXPECT_EQ(inside, (std::vector<std::uint8_t>{1, 255, 1, 1}));
  const auto beside = raster::surface_read_region_bytes(surface, color::Rect{299, 5, 300, 6});
  EXPECT_EQ(beside, (std::vector<std::uint8_t>{0, 255, 0, 0}));
  const auto untouched = raster::surface_read_region_bytes(surface, color::Rect{5, 20, 6, 21});
  EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

TEST_F(TransactionTest, ChannelRestrictionWithoutActiveLayerIsUnrestricted) {
  s.target_channel = 0;
  auto r = edit_active_document(
      s, "Fill", [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        active.reset();
        test::paint_tile(test::layer_surface(d.layers[1]), 0, 0, 9);
        return Done{};
      });
  s.target_channel.reset();
  ASSERT_TRUE(r.ok());
  const auto& surface = std::get<raster::Surface>(e->document->layers[1].content.value);
  EXPECT_EQ(raster::surface_read_region_bytes(surface, color::Rect{0, 0, 1, 1}),
            (std::vector<std::uint8_t>{9, 9, 9, 9}));
}

}  // namespace
}  // namespace av::engine
