#include "engine/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/session.h"
#include "engine_test_util.h"

namespace av::engine {
namespace {

CommandResult<json::Value> noop(Session&, const json::Value&) {
  return json::Value();
}

TEST(Registry, ProcessWideTableHoldsOnlyRowsWithHandlersInBuildOrder) {
  const auto rows = registry_rows();
  std::vector<std::string> ids;
  for (const CommandRow& r : rows) ids.push_back(r.id);
  // The job rows sit together, list first (the families' rows around them
  // are checked with the families).
  const auto list = std::find(ids.begin(), ids.end(), "jobs.list");
  ASSERT_NE(list, ids.end());
  ASSERT_NE(list + 1, ids.end());
  EXPECT_EQ(*(list + 1), "jobs.cancel");
  std::set<std::string> unique_ids, shortcuts;
  for (const CommandRow& r : rows) {
    EXPECT_TRUE(unique_ids.insert(r.id).second) << r.id;
    EXPECT_NE(r.handler, nullptr) << r.id;
    EXPECT_NE(r.predicate, nullptr) << r.id;
    EXPECT_LE(r.menu_path.size(), 3u);
    if (r.shortcut) {
      EXPECT_TRUE(shortcuts.insert(*r.shortcut).second) << *r.shortcut;
    }
  }
  // Built once: every call sees the same table.
  EXPECT_EQ(&command_registry(), &command_registry());
  EXPECT_EQ(registry_rows().data(), rows.data());
}

TEST(Registry, JobRowsColumns) {
  const CommandRow* list = find_command("jobs.list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->label, "List Background Jobs");
  EXPECT_TRUE(list->menu_path.empty());
  EXPECT_EQ(list->grammar, "{}");
  EXPECT_FALSE(list->shortcut);
  EXPECT_FALSE(list->undoable);
  const CommandRow* cancel = find_command("jobs.cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->label, "Cancel Background Job");
  EXPECT_EQ(cancel->grammar, "{\"job\":u64? (default: every running job)}");
  EXPECT_FALSE(cancel->undoable);
  Session s = session_new();
  EXPECT_FALSE(list->predicate(s));  // available without any document
  EXPECT_FALSE(cancel->predicate(s));
}

TEST(Registry, LookUpIsExactAndFirstRowWins) {
  std::vector<CommandRow> rows(3);
  rows[0].id = "file.new";
  rows[0].label = "first";
  rows[1].id = "file.close";
  rows[2].id = "file.new";
  rows[2].label = "second";
  CommandRegistry reg(std::move(rows));
  ASSERT_NE(reg.find("file.new"), nullptr);
  EXPECT_EQ(reg.find("file.new")->label, "first");
  EXPECT_EQ(reg.find("File.New"), nullptr);
  EXPECT_EQ(reg.find(""), nullptr);
  EXPECT_EQ(reg.rows().size(), 3u);
  CommandRegistry empty({});
  EXPECT_EQ(empty.find("file.new"), nullptr);
  EXPECT_EQ(find_command("JOBS.LIST"), nullptr);
  EXPECT_EQ(find_command(""), nullptr);
}

TEST(Registry, PathEditRowHelper) {
  const CommandRow row = path_edit_row("path.convertPoint", "Convert Point", noop, "\"subpath\":i");
  EXPECT_EQ(row.grammar,
            "{\"name\":str|\"work\"|\"layer\"=\"work\",\"layer\":id? (with \"layer\": a shape "
            "layer's path or a "
            "vector mask),\"subpath\":i} \u2192 {name,path}");
  EXPECT_TRUE(row.menu_path.empty());
  EXPECT_FALSE(row.shortcut);
  EXPECT_TRUE(row.undoable);
  EXPECT_EQ(row.predicate, &pred_document_open);
}

// ---- predicates ----

struct PredicateFixture : testing::Test {
  Session s = session_new();
  doc::Document make() {
    doc::Document d = test::make_document(1);
    doc::Layer group{doc::LayerContent(doc::GroupContent{})};
    group.name = "G";
    d.layers.push_back(std::move(group));
    doc::Layer adj{doc::LayerContent(doc::Adjustment{doc::Adjustment::Invert{}})};
    d.layers.push_back(std::move(adj));
    return d;
  }
};

TEST_F(PredicateFixture, ReasonsWithoutADocument) {
  EXPECT_FALSE(pred_always(s));
  EXPECT_EQ(pred_document_open(s), "no document open");
  EXPECT_EQ(pred_active_layer(s), "no document open");
  EXPECT_EQ(pred_selection(s), "no selection");
  EXPECT_EQ(pred_pixel_layer(s), "no document open");
  EXPECT_EQ(pred_can_undo(s), "nothing to undo");
  EXPECT_EQ(pred_can_redo(s), "nothing to redo");
}

TEST_F(PredicateFixture, LayerKindReasonsAndChannelTargets) {
  session_add_document(s, make(), std::nullopt);
  OpenDocument& e = s.documents[0];
  const auto& layers = e.document->layers;
  e.active_layer = layers[1].id;  // group
  EXPECT_EQ(pred_pixel_layer(s), "active layer is a Group layer, not a pixel layer");
  EXPECT_EQ(pred_pixel_or_channel_target(s), "active layer is a Group layer, not a pixel layer");
  EXPECT_EQ(pred_paintable_layer(s), "active layer is a Group layer without a mask");
  e.active_layer = layers[2].id;  // adjustment
  EXPECT_EQ(pred_pixel_layer(s), "active layer is an Adjustment layer, not a pixel layer");
  e.active_layer = layers[0].id;
  EXPECT_FALSE(pred_pixel_layer(s));
  e.active_layer = 5555555555;
  EXPECT_EQ(pred_active_layer(s), "no active layer");

  // An existing alpha channel as the target makes in-place edits available.
  e.active_layer = layers[1].id;
  doc::Document with_channel = *e.document;
  with_channel.channels.emplace_back();
  e.document = std::make_shared<const doc::Document>(std::move(with_channel));
  e.channel_target = ChannelTarget::alpha(0);
  EXPECT_FALSE(pred_pixel_or_channel_target(s));
  EXPECT_FALSE(pred_paintable_layer(s));
  e.channel_target = ChannelTarget::alpha(1);  // no such channel
  EXPECT_TRUE(pred_pixel_or_channel_target(s));
  // Quick Mask mode with the composite targeted.
  doc::Document quick = *e.document;
  quick.quick_mask.emplace();
  e.document = std::make_shared<const doc::Document>(std::move(quick));
  e.channel_target = ChannelTarget::none();
  EXPECT_FALSE(pred_pixel_or_channel_target(s));
}

TEST_F(PredicateFixture, MaskMakesALayerPaintable) {
  doc::Document d = make();
  d.layers[1].mask.emplace();
  session_add_document(s, std::move(d), std::nullopt);
  s.documents[0].active_layer = s.documents[0].document->layers[1].id;
  EXPECT_FALSE(pred_paintable_layer(s));
}

}  // namespace
}  // namespace av::engine
