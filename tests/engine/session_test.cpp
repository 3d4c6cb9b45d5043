#include "engine/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"

namespace av::engine {
namespace {

using test::make_document;

std::vector<LayerId> ids(const doc::Document& d) {
  std::vector<LayerId> out;
  for (const auto& l : d.layers) out.push_back(l.id);
  return out;
}

TEST(OpenDocumentState, NewEntryTargetsTheTopmostRootLayer) {
  doc::Document d = make_document(3);
  const auto l = ids(d);
  OpenDocument e = open_document_new(std::move(d), std::string("/tmp/a.qlmr"));
  EXPECT_EQ(e.active_layer, l[2]);
  EXPECT_EQ(e.anchor_layer, l[2]);
  EXPECT_EQ(e.selected_layers, std::vector<LayerId>{l[2]});
  EXPECT_EQ(e.history.selection, (LayerSelectionState{l[2], {l[2]}}));
  EXPECT_EQ(e.history.label, "Open");
  EXPECT_EQ(e.history.max_states, 50u);
  EXPECT_EQ(e.history.memory_budget, 0u);
  EXPECT_EQ(e.revision, 1u);
  EXPECT_EQ(e.saved_revision, 1u);
  EXPECT_FALSE(e.changed_region);
  EXPECT_EQ(e.source_path, "/tmp/a.qlmr");

  OpenDocument empty = open_document_new(make_document(0), std::nullopt);
  EXPECT_FALSE(empty.active_layer);
  EXPECT_FALSE(empty.anchor_layer);
  EXPECT_TRUE(empty.selected_layers.empty());
  EXPECT_EQ(empty.history.selection, LayerSelectionState{});
}

TEST(OpenDocumentState, SelectionSyncRules) {
  doc::Document d = make_document(3);
  const auto l = ids(d);  // A, B, C bottom-up
  OpenDocument e = open_document_new(std::move(d), std::nullopt);
  const LayerId gone = 999999999;

  e.active_layer = l[0];
  e.selected_layers = {gone, l[0], l[0], l[1]};
  e.anchor_layer = l[1];
  doc_sync_layer_selection(e);
  EXPECT_EQ(e.selected_layers, (std::vector<LayerId>{l[0], l[1]}));
  EXPECT_EQ(e.anchor_layer, l[1]);

  e.selected_layers.clear();
  doc_sync_layer_selection(e);
  EXPECT_EQ(e.selected_layers, std::vector<LayerId>{l[0]});

  e.anchor_layer = l[2];  // not selected: follows the active layer
  doc_sync_layer_selection(e);
  EXPECT_EQ(e.anchor_layer, l[0]);

  e.active_layer.reset();
  e.anchor_layer = l[1];
  doc_sync_layer_selection(e);
  EXPECT_TRUE(e.selected_layers.empty());
  EXPECT_EQ(e.anchor_layer, l[1]);
}

TEST(OpenDocumentState, RestoringASelectionState) {
  doc::Document d = make_document(3);
  const auto l = ids(d);
  OpenDocument e = open_document_new(std::move(d), std::nullopt);
  doc_restore_layer_selection(e, LayerSelectionState{l[0], {l[0], l[1]}});
  EXPECT_EQ(e.active_layer, l[0]);
  EXPECT_EQ(e.selected_layers, (std::vector<LayerId>{l[0], l[1]}));
  // A state whose active layer is gone keeps the current active layer.
  doc_restore_layer_selection(e, LayerSelectionState{424242424, {424242424}});
  EXPECT_EQ(e.active_layer, l[0]);
  // ... or falls back to the topmost root layer when that is gone too.
  e.active_layer = 31313131;
  doc_restore_layer_selection(e, LayerSelectionState{424242424, {}});
  EXPECT_EQ(e.active_layer, l[2]);
}

TEST(OpenDocumentState, TargetedLayersInTreeOrder) {
  doc::Document d = make_document(4);
  const auto l = ids(d);  // A B C D
  OpenDocument e = open_document_new(std::move(d), std::nullopt);
  e.active_layer = l[2];
  e.selected_layers = {l[2], l[0]};
  EXPECT_EQ(doc_selected_layers_in_tree_order(e), (std::vector<LayerId>{l[0], l[2]}));
  e.active_layer = l[3];  // not selected
  EXPECT_EQ(doc_selected_layers_in_tree_order(e), std::vector<LayerId>{l[3]});
  e.active_layer.reset();
  EXPECT_TRUE(doc_selected_layers_in_tree_order(e).empty());
}

TEST(OpenDocumentState, ChannelTargetsAreClampedToTheDocument) {
  OpenDocument e = open_document_new(make_document(1), std::nullopt);
  e.channel_target = ChannelTarget::alpha(0);
  doc_clamp_channel_targets(e);
  EXPECT_EQ(e.channel_target, ChannelTarget::none());
  e.channel_target = ChannelTarget::component(2);
  doc_clamp_channel_targets(e);
  EXPECT_EQ(e.channel_target, ChannelTarget::component(2));
  e.channel_target = ChannelTarget::component(3);
  doc_clamp_channel_targets(e);
  EXPECT_EQ(e.channel_target, ChannelTarget::none());
}

TEST(SessionDocuments, AddingGivesAFreshIdOnlyWhenTaken) {
  Session s = session_new();
  s.preferences.history_states = 0;  // read as 1
  s.preferences.memory_usage_mb = 3;
  doc::Document a = make_document(1);
  const std::uint64_t a_id = a.id;
  doc::Document b = make_document(1);
  b.id = a_id;
  EXPECT_EQ(session_add_document(s, std::move(a), std::nullopt), 0u);
  EXPECT_EQ(session_add_document(s, std::move(b), std::nullopt), 1u);
  EXPECT_EQ(s.documents[0].document->id, a_id);
  EXPECT_NE(s.documents[1].document->id, a_id);
  EXPECT_EQ(s.active, 1u);
  EXPECT_EQ(s.documents[1].history.max_states, 1u);
  EXPECT_EQ(s.documents[1].history.memory_budget, 3u << 20);
}

// Two kinds of family state.
struct Counter {
  int n = 0;
};
struct Names {
  std::vector<std::string> list{"default"};
};

TEST(FamilyState, OneValuePerTypeMadeOnFirstUseAndKeptWithItsOwner) {
  Session s = session_new();
  const Session& view = s;
  EXPECT_EQ(view.state<Counter>().n, 0);  // never made: the default
  s.state<Counter>().n = 3;
  s.state<Names>().list.push_back("b");
  EXPECT_EQ(view.state<Counter>().n, 3);
  EXPECT_EQ(s.state<Names>().list, (std::vector<std::string>{"default", "b"}));
  Session moved = std::move(s);
  EXPECT_EQ(moved.state<Counter>().n, 3);

  // Each open document has its own; its state moves with the entry when
  // another document closes.
  session_add_document(moved, make_document(1), std::nullopt);
  session_add_document(moved, make_document(1), std::nullopt);
  moved.documents[1].state<Counter>().n = 7;
  EXPECT_EQ(moved.documents[0].state<Counter>().n, 0);
  ASSERT_TRUE(session_close_document(moved, 0));
  EXPECT_EQ(moved.documents[0].state<Counter>().n, 7);
  // A copied entry holds a copy.
  OpenDocument copy = moved.documents[0];
  copy.state<Counter>().n = 1;
  EXPECT_EQ(moved.documents[0].state<Counter>().n, 7);
}

struct CloseCase {
  std::size_t documents;
  std::optional<std::size_t> active;
  std::size_t closed;
  std::optional<std::size_t> active_after;  // index after closing
  std::optional<std::size_t> active_doc;    // original index of the active document after
};

class SessionClose : public testing::TestWithParam<CloseCase> {};

TEST_P(SessionClose, MovesTheActiveIndex) {
  const CloseCase& c = GetParam();
  Session s = session_new();
  std::vector<std::uint64_t> doc_ids;
  for (std::size_t i = 0; i < c.documents; ++i) {
    session_add_document(s, make_document(1), std::nullopt);
    doc_ids.push_back(s.documents.back().document->id);
  }
  s.active = c.active;
  auto closed = session_close_document(s, c.closed);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->document->id, doc_ids[c.closed]);
  EXPECT_EQ(s.active, c.active_after);
  if (c.active_doc) {
    EXPECT_EQ(s.documents[*s.active].document->id, doc_ids[*c.active_doc]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionClose,
    testing::Values(CloseCase{1, 0, 0, std::nullopt, std::nullopt},  // only document
                    CloseCase{3, 2, 2, 1, 1},                        // active last of three
                    CloseCase{3, 2, 0, 1, 2},                        // before the active one
                    CloseCase{3, 0, 2, 0, 0},                        // after the active one
                    CloseCase{3, std::nullopt, 1, 1, 2},    // none active: the one now there
                    CloseCase{3, std::nullopt, 2, 1, 1}));  // none active, last closed

TEST(SessionDocuments, ClosingPastTheEndChangesNothing) {
  Session s = session_new();
  session_add_document(s, make_document(1), std::nullopt);
  EXPECT_FALSE(session_close_document(s, 1));
  EXPECT_EQ(s.documents.size(), 1u);
}

TEST(SessionDocuments, SelectingALayerKeepsASavedDocumentSaved) {
  Session s = session_new();
  doc::Document d = make_document(2);
  const auto l = ids(d);
  session_add_document(s, std::move(d), std::nullopt);
  OpenDocument& e = s.documents[0];
  ASSERT_TRUE(session_select_layer(s, l[0]).ok());
  EXPECT_EQ(e.active_layer, l[0]);
  EXPECT_EQ(e.anchor_layer, l[0]);
  EXPECT_EQ(e.selected_layers, std::vector<LayerId>{l[0]});
  EXPECT_EQ(e.revision, 2u);
  EXPECT_EQ(e.saved_revision, 2u);
  EXPECT_EQ(e.changed_region, color::Rect{});

  e.saved_revision = 1;  // modified: the saved revision stays behind
  ASSERT_TRUE(session_select_layer(s, l[1]).ok());
  EXPECT_EQ(e.saved_revision, 1u);

  auto missing = session_select_layer(s, 77777777);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(command_error_fmt(missing.error()), "no such layer LayerId(77777777)");
  EXPECT_EQ(e.active_layer, l[1]);
  EXPECT_EQ(e.revision, 3u);

  s.active.reset();
  EXPECT_EQ(session_select_layer(s, l[0]).error().kind, CommandErrorKind::NoActiveDocument);
}

TEST(SessionDocuments, MovingKeepsTheActiveDocument) {
  Session s = session_new();
  for (int i = 0; i < 3; ++i) session_add_document(s, make_document(1), std::nullopt);
  const std::uint64_t first = s.documents[0].document->id;
  s.active = 0;
  EXPECT_EQ(session_move_document(s, 0, 99), 2u);  // past the end: last
  EXPECT_EQ(s.documents[2].document->id, first);
  EXPECT_EQ(s.active, 2u);
  EXPECT_EQ(session_move_document(s, 2, 1), 1u);
  EXPECT_EQ(s.active, 1u);
  EXPECT_FALSE(session_move_document(s, 3, 0));
}

TEST(SessionDocuments, UndoAndRedoStepsMoveThroughTheHistory) {
  Session s = session_new();
  doc::Document d = make_document(2);
  const auto l = ids(d);
  session_add_document(s, std::move(d), std::nullopt);
  OpenDocument& e = s.documents[0];
  EXPECT_FALSE(session_undo_step(s));  // nothing to undo

  DocumentPtr before = e.document;
  doc::Document edited = *e.document;
  edited.layers.pop_back();  // the active layer is gone in the new version
  history_push_step(e.history, "Delete Layer", before, LayerSelectionState{l[0], {l[0]}});
  e.document = std::make_shared<const doc::Document>(std::move(edited));
  e.active_layer = l[0];
  e.selected_layers = {l[0]};
  e.coalesce_key = "k";
  const std::uint64_t rev = e.revision;

  ASSERT_TRUE(session_undo_step(s));
  EXPECT_EQ(e.document.get(), before.get());
  EXPECT_EQ(e.active_layer, l[1]);
  EXPECT_FALSE(e.coalesce_key);
  EXPECT_EQ(e.revision, rev + 1);
  EXPECT_EQ(e.saved_revision, 1u);  // an undone document counts as modified
  EXPECT_FALSE(e.changed_region);

  ASSERT_TRUE(session_redo_step(s));
  EXPECT_EQ(e.active_layer, l[0]);
  EXPECT_EQ(e.document->layers.size(), 1u);
  EXPECT_FALSE(session_redo_step(s));
}

TEST(SessionDocuments, ActiveLayerLookUp) {
  Session s = session_new();
  EXPECT_EQ(session_active_layer(s).error(), ActiveLayerError::NoDocument);
  session_add_document(s, make_document(1), std::nullopt);
  ASSERT_TRUE(session_active_layer(s).ok());
  s.documents[0].active_layer = 123456789;  // deleted
  EXPECT_EQ(session_active_layer(s).error(), ActiveLayerError::NoActiveLayer);
  s.active = 5;  // out of range counts as none
  EXPECT_EQ(session_active_layer(s).error(), ActiveLayerError::NoDocument);
  EXPECT_EQ(active_layer_error_text(ActiveLayerError::NoDocument), "no document open");
  EXPECT_EQ(active_layer_error_text(ActiveLayerError::NoActiveLayer), "no active layer");
}

}  // namespace
}  // namespace av::engine
