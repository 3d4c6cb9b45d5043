// The commands on the selected layers (selecting, grouping, reversing) and
// the Layers panel navigation rows.

#include <gtest/gtest.h>

#include "core_cmds_util.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_selection.h"
#include "engine/layer_lookups.h"

namespace av::engine {
namespace {

using test::active_doc;
using test::active_entry;
using test::J;
using test::layer_named;
using test::run_err;
using test::run_ok;

doc::Layer named_layer(std::string name) {
  doc::Layer l;
  l.name = std::move(name);
  return l;
}

// Root list, bottom up: Background (locked), A, G (a group holding X, Y), D.
// Tree order: Background, A, G, X, Y, D.
class LayerSelection : public testing::Test {
 protected:
  void SetUp() override {
    s = test::session_with(R"({"width":8,"height":8})");
    test::edit_installed(s, [](doc::Document& d) {
      doc::Layer g(doc::LayerContent(doc::GroupContent(
          {named_layer("X"), named_layer("Y")}, std::nullopt, /*expanded=*/false)));
      g.name = "G";
      d.layers.push_back(named_layer("A"));
      d.layers.push_back(std::move(g));
      d.layers.push_back(named_layer("D"));
    });
    run_ok(s, "layer.select", "{\"layer\":" + id("D") + "}");
    steps = active_entry(s).history.undo.size();
  }
  std::string id(const char* name) { return std::to_string(num(name)); }
  LayerId num(const char* name) { return layer_named(active_doc(s), name).id; }
  std::vector<LayerId> ids(std::initializer_list<const char*> names) {
    std::vector<LayerId> out;
    for (const char* n : names) out.push_back(num(n));
    return out;
  }
  json::Value selected(std::initializer_list<const char*> names) {
    json::Array a;
    for (LayerId l : ids(names)) a.emplace_back(l);
    return json::Value(json::Object{{"selected", json::Value(std::move(a))}});
  }
  json::Value select(const char* name, const char* mode) {
    return run_ok(s, "layer.select",
                  "{\"layer\":" + id(name) + ",\"mode\":\"" + std::string(mode) + "\"}");
  }
  void link(std::initializer_list<const char*> names, std::uint64_t group) {
    const std::vector<LayerId> l = ids(names);
    test::edit_installed(s, [&](doc::Document& d) {
      for (LayerId i : l) doc::layer_by_id(d, i)->link_group = group;
    });
  }
  // The layer a navigation command went to.
  LayerId nav(const char* command) {
    const json::Value r = run_ok(s, command);
    const json::Value* l = r.find("layer");
    return l && l->is_u64() ? l->as_u64() : 0;
  }
  LayerId active() { return *active_entry(s).active_layer; }
  LayerId anchor() { return *active_entry(s).anchor_layer; }
  Session s;
  std::size_t steps = 0;
};

TEST_F(LayerSelection, SelectModes) {
  EXPECT_EQ(select("A", "add"), selected({"A", "D"}));
  EXPECT_EQ(anchor(), num("A"));
  // Toggling the active layer off makes the last remaining one active.
  EXPECT_EQ(select("A", "toggle"), selected({"D"}));
  EXPECT_EQ(active(), num("D"));
  // The only selected layer stays.
  EXPECT_EQ(select("D", "toggle"), selected({"D"}));
  EXPECT_EQ(select("X", "toggle"), selected({"X", "D"}));
  // Toggling a layer that is not active keeps the active one.
  select("A", "add");
  EXPECT_EQ(select("X", "toggle"), selected({"A", "D"}));
  EXPECT_EQ(active(), num("A"));
  EXPECT_EQ(select("Y", "replace"), selected({"Y"}));
  // A mode that is no string reads as replace.
  EXPECT_EQ(run_ok(s, "layer.select", "{\"layer\":" + id("A") + ",\"mode\":3}"), selected({"A"}));
  // None of them pushed an undo step.
  EXPECT_EQ(active_entry(s).history.undo.size(), steps);
}

TEST_F(LayerSelection, RangeCrossesCollapsedGroupsAndKeepsTheAnchor) {
  select("A", "replace");
  EXPECT_EQ(select("D", "range"), selected({"A", "G", "X", "Y", "D"}));
  EXPECT_EQ(active(), num("D"));
  EXPECT_EQ(anchor(), num("A"));
  EXPECT_EQ(select("X", "range"), selected({"A", "G", "X"}));
  EXPECT_EQ(anchor(), num("A"));
  // After Deselect Layers there is no anchor or active layer: the layer alone.
  run_ok(s, "select.deselectLayers");
  EXPECT_FALSE(active_entry(s).active_layer);
  EXPECT_EQ(select("Y", "range"), selected({"Y"}));
}

TEST_F(LayerSelection, SelectErrors) {
  struct Case {
    std::string params;
    std::string error;
  };
  const std::string missing = "invalid parameters for `layer.select`: missing `layer`";
  const Case cases[] = {
      {"{}", missing},
      {R"({"layer":5.0})", missing},
      {R"({"layer":-1})", missing},
      {R"({"layer":"5"})", missing},
      {"{\"layer\":" + id("A") + ",\"mode\":\"Toggle\"}",
       "invalid parameters for `layer.select`: unknown mode `Toggle`"},
      // The layer is looked up before the mode.
      {R"({"layer":999999,"mode":"Toggle"})",
       command_error_fmt(CommandError::no_such_layer(999999))},
  };
  const std::uint64_t revision = active_entry(s).revision;
  for (const Case& c : cases) EXPECT_EQ(run_err(s, "layer.select", c.params), c.error) << c.params;
  EXPECT_EQ(active_entry(s).revision, revision);
  EXPECT_EQ(active(), num("D"));
}

TEST_F(LayerSelection, SelectionLeavesASavedDocumentUnmodified) {
  OpenDocument& e = active_entry(s);
  e.saved_revision = e.revision;
  select("A", "add");
  run_ok(s, "select.allLayers");
  EXPECT_EQ(e.saved_revision, e.revision);
  EXPECT_EQ(e.changed_region, ChangedRegion(color::Rect{}));
  // A modified document stays modified.
  e.saved_revision = 0;
  select("A", "replace");
  EXPECT_NE(e.saved_revision, e.revision);
}

TEST_F(LayerSelection, AllLayersLeavesTheLockedBackgroundOut) {
  EXPECT_EQ(run_ok(s, "select.allLayers"), J(R"({"selected":5})"));
  EXPECT_EQ(session_selected_layers(s), ids({"A", "G", "X", "Y", "D"}));
  EXPECT_EQ(active(), num("D"));  // the active layer is kept
  EXPECT_EQ(anchor(), num("D"));

  Session lone = test::session_with(R"({"width":4,"height":4})");
  EXPECT_EQ(run_err(lone, "select.allLayers"), "there are no layers to select");
  test::edit_installed(lone, [](doc::Document& d) { d.layers[0].locks.transparency = false; });
  EXPECT_EQ(run_ok(lone, "select.allLayers"), J(R"({"selected":1})"));
}

TEST_F(LayerSelection, FindLayersByName) {
  EXPECT_EQ(run_ok(s, "select.findLayers", R"({"name":"BACK"})"), selected({"Background"}));
  EXPECT_EQ(run_ok(s, "select.findLayers", R"({"name":""})"),
            selected({"Background", "A", "G", "X", "Y", "D"}));
  EXPECT_EQ(active(), num("D"));
  EXPECT_EQ(run_err(s, "select.findLayers", R"({"name":"SKY"})"),
            "no layer name contains \"sky\"");
  for (const char* p : {"{}", R"({"name":3})"}) {
    EXPECT_EQ(run_err(s, "select.findLayers", p),
              "invalid parameters for `select.findLayers`: missing `name`");
  }
}

TEST_F(LayerSelection, LinkedLayers) {
  EXPECT_EQ(run_err(s, "layer.selectLinkedLayers"),
            "command `layer.selectLinkedLayers` is not available right now: the selected layers "
            "are not linked");
  link({"A", "D"}, 7);
  link({"X"}, 9);
  select("A", "replace");
  EXPECT_EQ(run_ok(s, "layer.selectLinkedLayers"), J(R"({"selected":2})"));
  EXPECT_EQ(session_selected_layers(s), ids({"A", "D"}));
  EXPECT_EQ(active(), num("A"));
  // The helpers the other commands share.
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(link_group_ids(d, ids({"X", "A", "D", "Y"})), (std::vector<std::uint64_t>{7, 9}));
  EXPECT_EQ(expand_with_linked_layers(d, ids({"D", "Y"})), ids({"D", "Y", "A"}));
  EXPECT_EQ(expand_with_linked_layers(d, ids({"Y"})), ids({"Y"}));
}

TEST_F(LayerSelection, Availability) {
  Session none;
  const std::pair<const char*, const char*> cases[] = {
      {"layer.select", "no document open"},
      {"select.allLayers", "no document open"},
      {"select.deselectLayers", "no layer selected"},
      {"select.findLayers", "no document open"},
      {"layer.selectLinkedLayers", "no document open"},
      {"layer.selectAbove", "no document open"},
      {"layer.addBelowToSelection", "no document open"},
  };
  for (const auto& [id, reason] : cases) {
    EXPECT_EQ(run_err(none, id, R"({"layer":1,"name":"a"})"),
              std::string("command `") + id + "` is not available right now: " + reason);
  }
  run_ok(s, "select.deselectLayers");
  EXPECT_EQ(run_err(s, "select.deselectLayers"),
            "command `select.deselectLayers` is not available right now: no layer selected");
  Session empty = test::session_with(R"({"width":4,"height":4})");
  test::edit_installed(empty, [](doc::Document& d) { d.layers.clear(); });
  EXPECT_EQ(run_err(empty, "layer.selectTop"),
            "command `layer.selectTop` is not available right now: the document has no layers");
}

TEST_F(LayerSelection, AfterEditRecordsTheSelectionInTheHistory) {
  set_layer_selection_after_edit(s, ids({"A", "X"}), num("A"));
  EXPECT_EQ(active(), num("A"));
  EXPECT_EQ(anchor(), num("A"));
  EXPECT_EQ(active_entry(s).history.selection.selected, ids({"A", "X"}));
  EXPECT_EQ(active_entry(s).history.selection.active, num("A"));
}

// Panel rows of the fixture, top first: D, G (collapsed), A, Background.
TEST_F(LayerSelection, NavigationFollowsThePanelRows) {
  struct Step {
    const char* command;
    const char* target;
    std::vector<const char*> selected;  // tree order
  };
  const Step steps_[] = {
      {"layer.selectAbove", "D", {"D"}},  // at the top it stays there
      {"layer.selectBelow", "G", {"G"}},
      {"layer.selectBelow", "A", {"A"}},
      {"layer.selectBelow", "Background", {"Background"}},
      {"layer.selectBelow", "Background", {"Background"}},
      {"layer.selectTop", "D", {"D"}},
      {"layer.addBelowToSelection", "G", {"G", "D"}},
      {"layer.addBelowToSelection", "A", {"A", "G", "D"}},
      {"layer.addAboveToSelection", "G", {"A", "G", "D"}},
      {"layer.selectBottom", "Background", {"Background"}},
  };
  for (const Step& st : steps_) {
    json::Array want;
    for (const char* n : st.selected) want.emplace_back(num(n));
    EXPECT_EQ(run_ok(s, st.command),
              json::Value(json::Object{{"layer", json::Value(num(st.target))},
                                       {"selected", json::Value(std::move(want))}}))
        << st.command << " to " << st.target;
  }
  // Adding keeps the anchor on the first layer.
  run_ok(s, "layer.selectTop");
  run_ok(s, "layer.addBelowToSelection");
  EXPECT_EQ(anchor(), num("D"));
  EXPECT_EQ(active(), num("G"));
  EXPECT_EQ(active_entry(s).history.undo.size(), steps);
}

TEST_F(LayerSelection, NavigationInsideGroups) {
  // Inside a collapsed group the group's row is the current one.
  select("X", "replace");
  EXPECT_EQ(nav("layer.selectAbove"), num("D"));
  select("X", "replace");
  EXPECT_EQ(nav("layer.selectBelow"), num("A"));
  // Expanded, the rows step through the children: D, G, Y, X, A, Background.
  test::edit_installed(s, [](doc::Document& d) {
    std::get<doc::GroupContent>(d.layers[2].content.value).expanded = true;
  });
  select("G", "replace");
  EXPECT_EQ(nav("layer.selectBelow"), num("Y"));
  EXPECT_EQ(nav("layer.selectBelow"), num("X"));
  // With no active layer, above starts at the top and below at the bottom.
  run_ok(s, "select.deselectLayers");
  EXPECT_EQ(nav("layer.addAboveToSelection"), num("D"));
  run_ok(s, "select.deselectLayers");
  EXPECT_EQ(nav("layer.selectBelow"), num("Background"));
}

// Names of a list of layers, bottom up.
std::vector<std::string> names_of(const std::vector<doc::Layer>& list) {
  std::vector<std::string> out;
  for (const doc::Layer& l : list) out.push_back(l.name);
  return out;
}

TEST_F(LayerSelection, GroupingTakesThePlaceOfTheTopmostLayer) {
  // A (root) and X (inside G, after A in tree order): the new group goes
  // where X was, A below X inside it.
  select("A", "replace");
  select("X", "add");
  const json::Value r = run_ok(s, "layer.groupLayers");
  const doc::Document& d = active_doc(s);
  const doc::Layer& group = layer_named(d, "Group");
  EXPECT_EQ(r, J("{\"layer\":" + std::to_string(group.id) + "}"));
  EXPECT_EQ(names_of(d.layers), (std::vector<std::string>{"Background", "G", "D"}));
  EXPECT_EQ(names_of(*layer_named(d, "G").content.children()),
            (std::vector<std::string>{"Group", "Y"}));
  EXPECT_EQ(names_of(*group.content.children()), (std::vector<std::string>{"A", "X"}));
  EXPECT_EQ(group.blend, doc::BlendMode::PassThrough);
  EXPECT_EQ(session_selected_layers(s), std::vector<LayerId>{group.id});
  EXPECT_EQ(active_entry(s).history.label, "Group Layers");
  EXPECT_EQ(active_entry(s).history.selection.active, group.id);
  run_ok(s, "edit.undo");
  EXPECT_EQ(names_of(active_doc(s).layers),
            (std::vector<std::string>{"Background", "A", "G", "D"}));
}

TEST_F(LayerSelection, GroupingNamesAndTargets) {
  // A layer selected with its own group goes along with the group.
  select("G", "replace");
  select("X", "add");
  run_ok(s, "layer.new.groupFromLayers");
  EXPECT_EQ(names_of(*layer_named(active_doc(s), "Group").content.children()),
            std::vector<std::string>{"G"});
  // Free names go on from "Group"; a given name is taken as it is.
  run_ok(s, "layer.groupLayers", "{\"layer\":" + id("A") + ",\"name\":\"Group 1\"}");
  run_ok(s, "layer.new.groupFromLayers", "{\"layer\":" + id("D") + "}");
  EXPECT_EQ(names_of(active_doc(s).layers),
            (std::vector<std::string>{"Background", "Group 1", "Group", "Group 2"}));
  EXPECT_EQ(names_of(*layer_named(active_doc(s), "Group 2").content.children()),
            std::vector<std::string>{"D"});
  const std::size_t before = active_entry(s).history.undo.size();
  EXPECT_EQ(run_err(s, "layer.groupLayers", R"({"layer":999999})"),
            command_error_fmt(CommandError::no_such_layer(999999)));
  EXPECT_EQ(active_entry(s).history.undo.size(), before);
}

TEST_F(LayerSelection, ReverseSwapsSlotsAcrossGroups) {
  select("A", "replace");
  select("X", "add");
  EXPECT_EQ(run_ok(s, "layer.arrange.reverse"), json::Value());
  const doc::Document& d = active_doc(s);
  EXPECT_EQ(names_of(d.layers), (std::vector<std::string>{"Background", "X", "G", "D"}));
  EXPECT_EQ(names_of(*layer_named(d, "G").content.children()),
            (std::vector<std::string>{"A", "Y"}));
  EXPECT_EQ(active(), num("X"));
  EXPECT_EQ(active_entry(s).history.label, "Reverse");
  // Three layers: the middle one stays.
  select("Background", "replace");
  select("D", "range");
  select("G", "toggle");
  select("A", "toggle");
  select("Y", "toggle");
  EXPECT_EQ(session_selected_layers(s), ids({"Background", "X", "D"}));
  run_ok(s, "layer.arrange.reverse");
  EXPECT_EQ(names_of(active_doc(s).layers), (std::vector<std::string>{"D", "X", "G", "Background"}));
  // A group with a layer inside it counts once.
  select("G", "replace");
  select("A", "add");
  EXPECT_EQ(run_err(s, "layer.arrange.reverse"), "select two or more layers to reverse");
  select("G", "replace");
  EXPECT_EQ(run_err(s, "layer.arrange.reverse"),
            "command `layer.arrange.reverse` is not available right now: select two or more "
            "layers");
}

json::Value member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m ? *m : json::Value();
}

std::optional<std::uint64_t> link_of(const Session& s, LayerId id) {
  return doc::layer_by_id(active_doc(s), id)->link_group;
}

TEST_F(LayerSelection, LinkTogglesAndDissolvesLoneLinks) {
  select("A", "replace");
  EXPECT_EQ(run_err(s, "layer.linkLayers"),
            "command `layer.linkLayers` is not available right now: select two or more layers to "
            "link");
  select("D", "add");
  // The first link group is 1.
  EXPECT_EQ(run_ok(s, "layer.linkLayers"), J(R"({"linked":true})"));
  EXPECT_EQ(link_of(s, num("A")), 1u);
  EXPECT_EQ(link_of(s, num("D")), 1u);
  EXPECT_EQ(active_entry(s).history.label, "Link Layers");
  // One linked layer alone may unlink; its partner is left alone and unlinked.
  select("A", "replace");
  EXPECT_EQ(run_ok(s, "layer.linkLayers"), J(R"({"linked":false})"));
  EXPECT_EQ(link_of(s, num("A")), std::nullopt);
  EXPECT_EQ(link_of(s, num("D")), std::nullopt);
  // Linking one layer of a pair with another layer takes the largest id + 1
  // and leaves the former partner alone, so unlinked.
  link({"A", "D"}, 4);
  select("A", "replace");
  select("X", "add");
  EXPECT_EQ(run_ok(s, "layer.linkLayers"), J(R"({"linked":true})"));
  EXPECT_EQ(link_of(s, num("A")), 5u);
  EXPECT_EQ(link_of(s, num("X")), 5u);
  EXPECT_EQ(link_of(s, num("D")), std::nullopt);
  // Unlinking two of three unlinks the third.
  link({"Y"}, 5);
  EXPECT_EQ(run_ok(s, "layer.linkLayers"), J(R"({"linked":false})"));
  EXPECT_EQ(link_of(s, num("Y")), std::nullopt);
  run_ok(s, "edit.undo");
  EXPECT_EQ(link_of(s, num("Y")), 5u);
}

TEST_F(LayerSelection, LockLayers) {
  select("A", "replace");
  select("G", "add");
  EXPECT_EQ(run_ok(s, "layer.lockLayers", R"({"pixels":true,"position":"yes"})"),
            J(R"({"layers":2})"));
  const auto locks = [&](const char* n) { return layer_named(active_doc(s), n).locks; };
  EXPECT_TRUE(locks("A").pixels);
  EXPECT_FALSE(locks("A").position);
  EXPECT_TRUE(locks("G").pixels);
  EXPECT_FALSE(locks("X").pixels);  // children keep their own locks
  // None named: lock all is toggled, on unless every layer has it.
  test::edit_installed(s, [&](doc::Document& d) { doc::layer_by_id(d, num("A"))->locks.all = true; });
  run_ok(s, "layer.lockLayers", R"({"all":"yes"})");
  EXPECT_TRUE(locks("A").all && locks("G").all);
  run_ok(s, "layer.lockLayers");
  EXPECT_FALSE(locks("A").all || locks("G").all);
  EXPECT_TRUE(locks("A").pixels);
  EXPECT_EQ(active_entry(s).history.label, "Lock Layers");
}

TEST_F(LayerSelection, RenameLayer) {
  EXPECT_EQ(run_ok(s, "layer.renameLayer", "{\"layer\":" + id("A") + ",\"name\":\"  Sky \"}"),
            json::Value());
  EXPECT_EQ(layer_named(active_doc(s), "Sky").id, num("Sky"));
  run_ok(s, "layer.renameLayer", R"({"name":"Sky"})");  // the active layer, D
  EXPECT_EQ(active_doc(s).layers.back().name, "Sky");
  EXPECT_EQ(active_entry(s).history.label, "Rename Layer");
  for (const char* p : {"{}", R"({"name":"  \t"})", R"({"name":3})", R"({"name":"\u3000"})"}) {
    EXPECT_EQ(run_err(s, "layer.renameLayer", p),
              "invalid parameters for `layer.renameLayer`: missing `name`")
        << p;
  }
  EXPECT_EQ(run_err(s, "layer.renameLayer", R"({"layer":999999,"name":"x"})"),
            command_error_fmt(CommandError::no_such_layer(999999)));
}

TEST_F(LayerSelection, LabelColorCoversGroupsAndSkipsNoChange) {
  select("G", "replace");
  const std::size_t before = active_entry(s).history.undo.size();
  const json::Value r = run_ok(s, "layer.setLabelColor", R"({"color":"red"})");
  json::Array listed;
  for (LayerId l : ids({"G", "X", "Y"})) listed.emplace_back(l);
  EXPECT_EQ(r, json::Value(json::Object{{"changed", json::Value(true)},
                                        {"color", json::Value("red")},
                                        {"layers", json::Value(listed)}}));
  EXPECT_EQ(layer_named(active_doc(s), "Y").label, doc::LabelColor::Red);
  EXPECT_EQ(active_entry(s).changed_region, ChangedRegion(color::Rect{}));
  EXPECT_EQ(active_entry(s).history.undo.size(), before + 1);
  const std::uint64_t revision = active_entry(s).revision;
  EXPECT_EQ(member(run_ok(s, "layer.setLabelColor", R"({"color":"red"})"), "changed"),
            json::Value(false));
  EXPECT_EQ(active_entry(s).revision, revision);
  EXPECT_EQ(active_entry(s).history.undo.size(), before + 1);
  EXPECT_EQ(member(run_ok(s, "layer.setLabelColor",
                         "{\"color\":\"seafoam\",\"layer\":" + id("A") + "}"),
                  "layers"),
            json::Value(json::Array{json::Value(num("A"))}));
  const std::string colour =
      "invalid parameters for `layer.setLabelColor`: `color` must be a layer colour id (none, "
      "red, orange, yellow, green, seafoam, blue, indigo, magenta, fuchsia, violet, gray)";
  const std::pair<const char*, std::string> cases[] = {
      {R"({"color":"Red"})", colour},
      {R"({"color":"grey"})", colour},
      {"{}", colour},
      {"null", "invalid parameters for `layer.setLabelColor`: expected an object"},
      {R"({"color":"red","layer":-1})",
       "invalid parameters for `layer.setLabelColor`: `layer` must be an unsigned integer"},
      {R"({"color":"red","layer":999999})",
       command_error_fmt(CommandError::no_such_layer(999999))},
  };
  for (const auto& [p, e] : cases) EXPECT_EQ(run_err(s, "layer.setLabelColor", p), e) << p;
}

TEST_F(LayerSelection, HideAndShowTheSelectedLayersThemselves) {
  select("A", "replace");
  select("G", "add");
  select("D", "add");
  ASSERT_TRUE(set_selected_layers_visible(s, false).ok());
  const auto shown = [&](const char* n) { return layer_named(active_doc(s), n).visible; };
  EXPECT_FALSE(shown("A") || shown("G") || shown("D"));
  EXPECT_TRUE(shown("X") && shown("Y") && shown("Background"));
  EXPECT_EQ(active_entry(s).history.label, "Hide Layers");
  EXPECT_EQ(session_selected_layers(s), ids({"A", "G", "D"}));
  ASSERT_TRUE(set_selected_layers_visible(s, true).ok());
  EXPECT_TRUE(shown("A") && shown("G") && shown("D"));
  EXPECT_EQ(active_entry(s).history.label, "Show Layers");
  Session none;
  EXPECT_FALSE(set_selected_layers_visible(none, true).ok());
}

TEST_F(LayerSelection, DeleteAndDuplicateSeveralLayers) {
  // The bottom child of an unselected group with a layer above it: the
  // group, before its first child in tree order, becomes active.
  select("X", "replace");
  select("D", "add");
  EXPECT_EQ(run_ok(s, "layer.delete"), J(R"({"deleted":2})"));
  EXPECT_EQ(session_selected_layers(s), ids({"G"}));
  EXPECT_EQ(active_entry(s).history.selection.active, num("G"));
  run_ok(s, "edit.undo");
  select("A", "replace");
  select("D", "add");
  const json::Value r = run_ok(s, "layer.duplicate");
  EXPECT_EQ(names_of(active_doc(s).layers),
            (std::vector<std::string>{"Background", "A", "A copy", "G", "D", "D copy"}));
  EXPECT_EQ(session_selected_layers(s), ids({"A copy", "D copy"}));
  EXPECT_EQ(active(), num("D copy"));
  EXPECT_EQ(active_entry(s).history.selection.selected, ids({"A copy", "D copy"}));
  EXPECT_EQ(member(r, "layers").as_array().size(), 2u);
}

TEST_F(LayerSelection, LayerMaskView) {
  run_ok(s, "layer.layerMask.revealAll", "{\"layer\":" + id("A") + "}");
  select("A", "replace");
  OpenDocument& e = active_entry(s);
  e.saved_revision = e.revision;
  const std::size_t steps = e.history.undo.size();
  const auto view = [&](const std::string& params) {
    return run_ok(s, "view.layerMask", params);
  };
  const auto answer = [&](const char* mode) {
    return json::Value(json::Object{{"layer", json::Value(num("A"))}, {"mode", json::Value(mode)}});
  };
  EXPECT_EQ(view("{}"), answer("gray"));
  ASSERT_TRUE(active_mask_target(e));
  EXPECT_EQ(active_mask_target(e)->layer, num("A"));
  EXPECT_EQ(view("{}"), answer("off"));
  EXPECT_FALSE(active_mask_target(e));
  EXPECT_EQ(view(R"({"mode":"off"})"), answer("off"));
  EXPECT_EQ(view(R"({"mode":"overlay"})"), answer("overlay"));
  EXPECT_EQ(view(R"({"mode":"toggleGray"})"), answer("gray"));
  EXPECT_EQ(view(R"({"mode":"toggleOverlay"})"), answer("overlay"));
  EXPECT_EQ(view(R"({"mode":null})"), answer("gray"));
  EXPECT_EQ(e.saved_revision, e.revision);
  EXPECT_EQ(e.history.undo.size(), steps);
  // Another active layer: the view is not in effect.
  select("D", "replace");
  EXPECT_FALSE(active_mask_target(e));
  // Showing a mask selects its layer alone.
  EXPECT_EQ(view("{\"layer\":" + id("A") + ",\"mode\":\"gray\"}"), answer("gray"));
  EXPECT_EQ(session_selected_layers(s), ids({"A"}));
  const std::string bad = "invalid parameters for `view.layerMask`: ";
  const std::pair<std::string, std::string> cases[] = {
      {"{\"layer\":" + id("D") + ",\"mode\":\"gray\"}", bad + "layer \"D\" has no layer mask"},
      {R"({"mode":1})", bad + "`mode` must be a string"},
      {R"({"layer":"3"})", bad + "`layer` must be a layer id"},
      {R"({"mode":"Gray"})",
       bad + "unknown mode `Gray` (off|gray|overlay|toggleGray|toggleOverlay)"},
      {R"({"layer":999999,"mode":"Gray"})", command_error_fmt(CommandError::no_such_layer(999999))},
  };
  for (const auto& [p, err] : cases) EXPECT_EQ(run_err(s, "view.layerMask", p), err) << p;
  EXPECT_EQ(session_selected_layers(s), ids({"A"}));
  // An edit that removes the mask drops the view.
  run_ok(s, "layer.layerMask.delete");
  EXPECT_FALSE(e.mask_view);
  run_ok(s, "select.deselectLayers");
  EXPECT_EQ(run_err(s, "view.layerMask"), bad + "no layer given and no active layer");
}

}  // namespace
}  // namespace av::engine
