// The group nesting limit on every edit that can deepen the layer tree, and
// the reading paths that must stay safe on a deeper tree built by code.

#include <gtest/gtest.h>

#include <string>

#include "core_cmds_util.h"
#include "engine_test_util.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::edit_installed;
using test::run_err;
using test::run_ok;

// `levels` nested groups "G1" (outermost) .. "G<levels>", the innermost
// holding the pixel layer "Deep".
doc::Layer group_chain(std::size_t levels) {
  doc::Layer inner = test::pixel_layer("Deep");
  for (std::size_t i = levels; i >= 1; --i) {
    std::vector<doc::Layer> kids;
    kids.push_back(std::move(inner));
    doc::Layer g{doc::LayerContent(doc::GroupContent(std::move(kids)))};
    g.name = "G" + std::to_string(i);
    inner = std::move(g);
  }
  return inner;
}

std::string id_of(const Session& s, std::string_view name) {
  return std::to_string(test::layer_named(active_doc(s), name).id);
}

TEST(NestingLimit, EveryDeepeningEditIsRefusedPastOneHundredLevels) {
  // Document 0 holds a chain 100 groups deep plus a root group "Box" with
  // one layer; document 1 a group "Outer" holding the active layer "Inner".
  Session s = test::session_with(R"({"width":8,"height":8})");
  edit_installed(s, [](doc::Document& d) {
    d.layers.push_back(group_chain(100));
    std::vector<doc::Layer> kids;
    kids.push_back(test::pixel_layer("Boxed"));
    doc::Layer box{doc::LayerContent(doc::GroupContent(std::move(kids)))};
    box.name = "Box";
    d.layers.push_back(std::move(box));
  });
  run_ok(s, "file.new", R"({"width":8,"height":8})");
  edit_installed(s, [](doc::Document& d) {
    std::vector<doc::Layer> kids;
    kids.push_back(test::pixel_layer("Inner"));
    doc::Layer outer{doc::LayerContent(doc::GroupContent(std::move(kids)))};
    outer.name = "Outer";
    d.layers.push_back(std::move(outer));
  });
  test::active_entry(s).active_layer = test::layer_named(active_doc(s), "Inner").id;
  run_ok(s, "document.activate", R"({"document":0})");
  const std::string deep = id_of(s, "G100"), box = id_of(s, "Box"), chain = id_of(s, "G1");

  struct Case {
    const char* id;
    std::string params;
    const char* label;
  };
  const Case refused[] = {
      {"layer.moveTo", R"({"layer":)" + box + R"(,"target":)" + deep + R"(,"position":"into"})",
       "Reorder Layer"},
      {"layer.moveTo",
       R"({"layer":)" + box + R"(,"target":)" + deep + R"(,"position":"into","copy":true})",
       "Reorder Layer"},
      {"layer.copyToDocument", R"({"document":1,"layers":[)" + chain + "]}",
       "Copy Layers to Document"},
  };
  for (const Case& c : refused) {
    const std::size_t steps0 = s.documents[0].history.undo.size();
    const std::size_t steps1 = s.documents[1].history.undo.size();
    EXPECT_EQ(run_err(s, c.id, c.params),
              std::string(c.label) + " would nest layers deeper than 100 groups")
        << c.params;
    EXPECT_EQ(s.documents[0].history.undo.size(), steps0) << c.params;
    EXPECT_EQ(s.documents[1].history.undo.size(), steps1) << c.params;
    EXPECT_LE(doc::document_max_group_depth(*s.documents[1].document), 1u);
    run_ok(s, "document.activate", R"({"document":0})");
  }
  // One hundred levels are allowed: a pixel layer joins the innermost group,
  // and the chain lands at the root of the other document.
  run_ok(s, "layer.moveTo",
         R"({"layer":)" + id_of(s, "Boxed") + R"(,"target":)" + deep + R"(,"position":"into"})");
  EXPECT_EQ(doc::document_max_group_depth(active_doc(s)), 100u);
  run_ok(s, "document.activate", R"({"document":1})");
  test::active_entry(s).active_layer = active_doc(s).layers.front().id;
  run_ok(s, "document.activate", R"({"document":0})");
  run_ok(s, "layer.copyToDocument", R"({"document":1,"layers":[)" + chain + "]}");
  EXPECT_EQ(doc::document_max_group_depth(active_doc(s)), 100u);
}

TEST(NestingLimit, ATreeAlreadyTooDeepCanStillBeEditedAndRead) {
  // Built by code, deeper than any command may make it: reading it must not
  // exhaust the stack, and edits that do not deepen it still run.
  constexpr std::size_t kLevels = 10000;
  Session s = test::session_with(R"({"width":8,"height":8})");
  edit_installed(s, [](doc::Document& d) { d.layers.push_back(group_chain(kLevels)); });
  run_ok(s, "layer.new.layer", R"({"name":"Top"})");
  EXPECT_EQ(doc::document_max_group_depth(active_doc(s)), kLevels);
  EXPECT_EQ(run_ok(s, "document.pixel", R"({"x":1,"y":1})"), test::J("[1.0,1.0,1.0,1.0]"));
  // The listing stops at the limit: G1 at the root, G101 the last listed
  // group, with no children.
  const json::Value inspected = run_ok(s, "document.inspect");
  const json::Value* level = &inspected.find("layers")->as_array()[0];
  std::size_t listed = 0;
  while (level->find("children") && !level->find("children")->as_array().empty()) {
    level = &level->find("children")->as_array()[0];
    ++listed;
  }
  EXPECT_EQ(listed, 100u);
  EXPECT_EQ(*level->find("name"), json::Value("G101"));
  run_ok(s, "layer.setProps", R"({"opacity":0.5})");
}

}  // namespace
}  // namespace av::engine
