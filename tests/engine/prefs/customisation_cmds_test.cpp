// edit.keyboardShortcuts, edit.menus and edit.toolbar through run_command.

#include <gtest/gtest.h>

#include <string>

#include "core_cmds_util.h"
#include "engine/prefs/prefs_values.h"
#include "engine/registry.h"
#include "engine/settings_revisions.h"

namespace av::engine {
namespace {

using test::J;
using test::run_err;
using test::run_ok;

constexpr const char* kShortcuts = "edit.keyboardShortcuts";

std::uint64_t revision(Session& s) {
  return s.state<SettingsRevisions>().prefs;
}

// The reported "shortcut" of one command of the report.
json::Value reported_shortcut(const json::Value& report, std::string_view id) {
  for (const json::Value& c : report.find("commands")->as_array())
    if (c.find("id")->as_string() == id) return *c.find("shortcut");
  ADD_FAILURE() << id << " not reported";
  return json::Value();
}

TEST(KeyboardShortcuts, NewShortcutTakesItFromOthersUnlessAskedNotTo) {
  Session s;
  const json::Value r =
      run_ok(s, kShortcuts, R"({"set":{"edit.menus":"cmd+alt+shift+k"}})");
  EXPECT_EQ(*r.find("overrides"),
            J(R"({"edit.keyboardShortcuts":"","edit.menus":"Cmd+Alt+Shift+K"})"));
  EXPECT_EQ(reported_shortcut(r, "edit.keyboardShortcuts"), json::Value());
  EXPECT_EQ(*r.find("conflicts"), J("[]"));

  Session t;
  const json::Value kept = run_ok(
      t, kShortcuts, R"({"set":{"edit.menus":"cmd+alt+shift+k"},"removeConflicts":false})");
  EXPECT_EQ(*kept.find("overrides"), J(R"({"edit.menus":"Cmd+Alt+Shift+K"})"));
  EXPECT_EQ(*kept.find("conflicts"),
            J(R"([{"shortcut":"Cmd+Alt+Shift+K","commands":["edit.keyboardShortcuts","edit.menus"]}])"));

  // Ctrl is a modifier of its own: no conflict with Cmd.
  Session u;
  const json::Value ctrl = run_ok(u, kShortcuts, R"({"set":{"edit.menus":"ctrl+alt+shift+k"}})");
  EXPECT_EQ(*ctrl.find("overrides"), J(R"({"edit.menus":"Ctrl+Alt+Shift+K"})"));
}

TEST(KeyboardShortcuts, CommandsNamedTogetherKeepTheirShortcutAndConflict) {
  Session s;
  const json::Value r =
      run_ok(s, kShortcuts, R"({"set":{"edit.menus":"Cmd+J","edit.toolbar":"cmd+j"}})");
  EXPECT_EQ(*r.find("overrides"), J(R"({"edit.menus":"Cmd+J","edit.toolbar":"Cmd+J"})"));
  EXPECT_EQ(*r.find("conflicts"),
            J(R"([{"shortcut":"Cmd+J","commands":["edit.menus","edit.toolbar"]}])"));
  // null gives the default back, and touches nobody else.
  const json::Value back = run_ok(s, kShortcuts, R"({"set":{"edit.menus":null}})");
  EXPECT_EQ(*back.find("overrides"), J(R"({"edit.toolbar":"Cmd+J"})"));
}

TEST(KeyboardShortcuts, Refusals) {
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"set":{"no.such":"F2"}})", "unknown command `no.such`"},
      {R"({"set":{"edit.menus":"cmd+"}})", "`cmd+` is not a valid shortcut"},
      {R"({"set":{"edit.menus":5}})", "shortcut for `edit.menus` must be a string"},
      // The first failing entry in key order; the id before the value.
      {R"({"set":{"edit.toolbar":"F3","edit.menus":7,"a.b":"F2"}})", "unknown command `a.b`"},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, kShortcuts, R"({"set":{"file.new":"F9"}})");
    const std::uint64_t r0 = revision(s);
    EXPECT_EQ(run_err(s, kShortcuts, c.params),
              std::string("invalid parameters for `edit.keyboardShortcuts`: ") + c.message)
        << c.params;
    EXPECT_EQ(session_prefs(s).shortcuts, (std::map<std::string, std::string>{{"file.new", "F9"}}));
    EXPECT_EQ(revision(s), r0);
  }
  // A reset applies at once, even when the set then fails.
  Session s;
  run_ok(s, kShortcuts, R"({"set":{"file.new":"F9"}})");
  const std::uint64_t r0 = revision(s);
  run_err(s, kShortcuts, R"({"reset":true,"set":{"no.such":"F2"}})");
  EXPECT_TRUE(session_prefs(s).shortcuts.empty());
  EXPECT_EQ(revision(s), r0 + 1);
  // Unknown ids are stored when allowed, never listed as commands.
  const json::Value r = run_ok(s, kShortcuts, R"({"set":{"no.such":"F2"},"allowUnknown":true})");
  EXPECT_EQ(*r.find("overrides"), J(R"({"no.such":"F2"})"));
  EXPECT_EQ(*r.find("commands"), J("[]"));
}

TEST(KeyboardShortcuts, ReportsAndResets) {
  Session s;
  run_ok(s, kShortcuts, R"({"set":{"file.new":"","edit.menus":"F5"}})");
  // Without filter or list: exactly the customised commands, empty texts too.
  const json::Value r = run_ok(s, kShortcuts);
  ASSERT_EQ(r.find("commands")->as_array().size(), 2u);
  EXPECT_EQ(r.find("commands")->as_array()[0],
            J(R"({"id":"file.new","label":"New\u2026","menu":["File"],"default":"Cmd+N","shortcut":null})"));
  // The filter matches ids and labels without ASCII case; temporary tools hold.
  const json::Value hand = run_ok(s, kShortcuts, R"({"filter":"Temporary.HAND"})");
  ASSERT_EQ(hand.find("commands")->as_array().size(), 1u);
  const json::Value expected_hand = J(
      R"j({"id":"tools.temporary.hand","label":"Hand Tool (hold)","menu":["Tools","Temporary"],"default":"Space","shortcut":"Space","hold":true})j");
  EXPECT_EQ(hand.find("commands")->as_array()[0], expected_hand);
  const std::size_t rows = session_registry(s).rows().size();
  EXPECT_EQ(run_ok(s, kShortcuts, R"({"list":true})").find("commands")->as_array().size(),
            rows + 3);
  // A query changes nothing; an empty reset array still counts.
  const std::uint64_t r0 = revision(s);
  run_ok(s, kShortcuts, R"({"filter":"x"})");
  EXPECT_EQ(revision(s), r0);
  run_ok(s, kShortcuts, R"({"reset":[]})");
  EXPECT_EQ(revision(s), r0 + 1);
  run_ok(s, kShortcuts, R"({"reset":["file.new",3]})");
  EXPECT_EQ(session_prefs(s).shortcuts, (std::map<std::string, std::string>{{"edit.menus", "F5"}}));
  run_ok(s, kShortcuts, R"({"set":{}})");
  EXPECT_EQ(revision(s), r0 + 3);
}

TEST(MenusCommand, HideShowColourAndReset) {
  Session s;
  EXPECT_EQ(run_ok(s, "edit.menus", R"({"hide":["a","b","a",3]})"),
            J(R"({"hidden":["a","b"],"colors":{}})"));
  EXPECT_EQ(run_ok(s, "edit.menus", R"({"hide":["c","a"],"show":["c"]})"),
            J(R"({"hidden":["a","b"],"colors":{}})"));
  EXPECT_EQ(run_ok(s, "edit.menus", R"({"color":{"x":"red","y":"blue"}})"),
            J(R"({"hidden":["a","b"],"colors":{"x":"red","y":"blue"}})"));
  EXPECT_EQ(run_ok(s, "edit.menus", R"({"color":{"x":5,"y":"none","z":null}})"),
            J(R"({"hidden":["a","b"],"colors":{}})"));
  run_ok(s, "edit.menus", R"({"color":{"x":"gray"}})");
  EXPECT_EQ(run_ok(s, "edit.menus", R"({"reset":true,"hide":["q"]})"),
            J(R"({"hidden":["q"],"colors":{}})"));
  // A bad colour changes nothing, not even the counter.
  const std::uint64_t r0 = revision(s);
  EXPECT_EQ(run_err(s, "edit.menus", R"({"hide":["z"],"color":{"b":"pink","a":"Red"}})"),
            "invalid parameters for `edit.menus`: unknown colour `Red` "
            "(none|red|orange|yellow|green|blue|violet|gray)");
  EXPECT_EQ(revision(s), r0);
  EXPECT_EQ(run_ok(s, "edit.menus"), J(R"({"hidden":["q"],"colors":{}})"));
  EXPECT_EQ(revision(s), r0 + 1);
  // The stored record is the preferences' "menus" member.
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"menus"})"), J(R"({"hidden":["q"],"colors":{}})"));
}

TEST(ToolbarCommand, ListsReplacedWholeAndEveryCallCounts) {
  Session s;
  EXPECT_EQ(run_ok(s, "edit.toolbar", R"({"order":["x",3,"y"],"hidden":["b","b"]})"),
            J(R"({"hidden":["b","b"],"order":["x","y"]})"));
  EXPECT_EQ(run_ok(s, "edit.toolbar", R"({"order":"x"})"),
            J(R"({"hidden":["b","b"],"order":["x","y"]})"));
  EXPECT_EQ(run_ok(s, "edit.toolbar", R"({"reset":true,"order":["z"]})"),
            J(R"({"hidden":[],"order":["z"]})"));
  const std::uint64_t r0 = revision(s);
  run_ok(s, "edit.toolbar");
  EXPECT_EQ(revision(s), r0 + 1);
}

}  // namespace
}  // namespace av::engine
