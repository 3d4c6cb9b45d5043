// The preferences file: the start-up reading (first run, refused files left
// untouched, defaults used silently), the reader's rules on text, and the
// written form.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/prefs/preferences.h"
#include "json_test_util.h"

namespace av::engine {
namespace {

using test::J;

class PrefsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "av_prefs_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string file() const { return (std::filesystem::path(dir_) / "preferences.json").string(); }
  void put(const std::string& bytes) const {
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir_;
};

TEST_F(PrefsDir, FirstRunWritesTheFrenchFileAndReadsItBack) {
  std::vector<std::string> warnings;
  const Preferences p =
      load_startup_preferences(dir_, [&](std::string_view w) { warnings.emplace_back(w); });
  EXPECT_EQ(contents(), R"({"interface":{"language":"fr"}})");
  Preferences expected = preferences_default();
  expected.interface.language = "fr";
  EXPECT_EQ(p, expected);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(PrefsDir, FirstRunCreatesMissingParentFolders) {
  const std::string nested = dir_ + "/a/b";
  const Preferences p = load_startup_preferences(nested);
  EXPECT_EQ(p.interface.language, "fr");
  EXPECT_TRUE(std::filesystem::exists(nested + "/preferences.json"));
}

TEST_F(PrefsDir, FailedFirstRunWriteWarnsAndGivesDefaults) {
  // A plain file where the folder should be: the folder cannot be made.
  const std::string blocked = dir_ + "/blocker";
  std::ofstream(blocked) << "x";
  std::vector<std::string> warnings;
  const Preferences p = load_startup_preferences(
      blocked + "/sub", [&](std::string_view w) { warnings.emplace_back(w); });
  EXPECT_EQ(p, preferences_default());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("couldn't write the first preferences: ", 0), 0u) << warnings[0];
}

TEST(PrefsStartup, NoSettingsFolderGivesDefaults) {
  EXPECT_EQ(load_startup_preferences(std::nullopt), preferences_default());
}

// Files the start refuses: the defaults are used and the file stays as it is.
TEST_F(PrefsDir, RefusedFilesAreLeftUntouched) {
  const std::string cases[] = {
      "",
      "  \n\t ",
      "\xEF\xBB\xBF{}",
      R"({"general": 5})",
      R"({"general": {}, "general": {}})",
      R"({"interface": {"language": "en"}, "integrations": {"controlPort": 8.0}})",
      R"({"integrations": {"controlPort": 4294967296}})",
      "{}\nx",
      "not json",
      R"({"shortcuts": {"edit.undo": null}})",
  };
  for (const std::string& bytes : cases) {
    put(bytes);
    EXPECT_EQ(load_startup_preferences(dir_), preferences_default()) << bytes;
    EXPECT_EQ(contents(), bytes) << "the start rewrote the file";
  }
}

TEST_F(PrefsDir, PartlyValidFileIsRefusedWhole) {
  // The language is fine, one value elsewhere is not: nothing of it is kept.
  put(R"({"interface": {"language": "en", "systemTitleBar": true}, "tools": {"overscroll": 1}})");
  const Preferences p = load_startup_preferences(dir_);
  EXPECT_EQ(p.interface.language, "auto");
  EXPECT_FALSE(p.interface.system_title_bar);
}

TEST_F(PrefsDir, AcceptedFileIsUsedAndNotRewritten) {
  const std::string bytes =
      R"({"interface": {"systemTitleBar": true}, "future": {"x": [1, {"y": null}]}, "version": 7})";
  put(bytes);
  const Preferences p = load_startup_preferences(dir_);
  EXPECT_TRUE(p.interface.system_title_bar);
  EXPECT_EQ(contents(), bytes);
}

// ---- the reader's rules on text ----

struct TextCase {
  std::string text;
  bool accepted;
};

TEST(PrefsReader, TopLevelRules) {
  // 127 levels with the top-level object, also inside a skipped key; 128 fail.
  const std::string deep_ok = "{\"future\":" + std::string(126, '[') + std::string(126, ']') + "}";
  const std::string deep_bad = "{\"future\":" + std::string(127, '[') + std::string(127, ']') + "}";
  const TextCase cases[] = {
      {"{}", true},
      {"[]", true},
      {"{}  \r\n\t", true},
      {"{}\nx", false},
      {"", false},
      {"\xEF\xBB\xBF{}", false},
      {"null", false},
      {"5", false},
      {R"({"future": {"x": [1, {"y": null}]}})", true},
      {R"({"future": [1,}})", false},  // skipped values must still be well formed
      {R"({"future": "\x01"})", false},
      {R"({"general": {}, "general": {}})", false},
      {R"({"general": {"beepWhenDone": true, "beepWhenDone": true}})", false},
      {R"({"general": {"extra": 1, "extra": 2}})", true},  // undeclared keys may repeat
      {R"({"shortcuts": {"edit.undo": "Cmd+Z", "edit.undo": ""}})", true},
      {R"({"gener\u0061l": {"beepWhenDone": 1}})", false},  // escaped keys match
      {R"({"General": 5})", true},
      {deep_ok, true},
      {deep_bad, false},
      {R"({"interface": {"language": "\xff"}})", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(read_preferences(c.text).ok(), c.accepted) << c.text;
  }
}

TEST(PrefsReader, ArrayFormByPosition) {
  auto three = read_preferences(R"([["system"], ["studio"], [true]])");
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three.value().general.color_picker, ColorPickerKind::System);
  EXPECT_EQ(three.value().interface.theme, InterfaceTheme::Studio);
  EXPECT_TRUE(three.value().workspace.auto_collapse_icon_panels);
  EXPECT_EQ(three.value().tools, Tools{});

  // 18 sections, shortcuts, menus, toolbar, userDictionary, workspaces,
  // workspaceLocked, panelLayout, dialogs, scriptEvents.
  std::string full = "[{}";
  for (int i = 1; i < 18; ++i) full += ",{}";
  full += R"(,{"a":"B"},{},{},["w"],{},true,5,{},{})";
  auto all = read_preferences(full + "]");
  ASSERT_TRUE(all.ok()) << all.error().text();
  EXPECT_EQ(all.value().shortcuts.at("a"), "B");
  EXPECT_EQ(all.value().user_dictionary, std::vector<std::string>{"w"});
  EXPECT_TRUE(all.value().workspace_locked);
  EXPECT_EQ(all.value().panel_layout, J("5"));
  EXPECT_FALSE(read_preferences(full + ",{}]").ok());
}

TEST(PrefsReader, UnsignedAndFloatKinds) {
  const TextCase cases[] = {
      {R"({"integrations": {"controlPort": 4294967295}})", true},
      {R"({"integrations": {"controlPort": 70000}})", true},
      {R"({"integrations": {"controlPort": -1}})", false},
      {R"({"integrations": {"controlPort": 1.5}})", false},
      {R"({"fileHandling": {"autosaveMinutes": 10.0}})", false},
      {R"({"fileHandling": {"autosaveMinutes": 1e1}})", false},
      {R"({"fileHandling": {"autosaveMinutes": "10"}})", false},
      {R"({"unitsAndRulers": {"columnWidth": 180}})", true},
      {R"({"unitsAndRulers": {"columnWidth": -5}})", true},
      {R"({"unitsAndRulers": {"columnWidth": "180"}})", false},
      {R"({"performance": {"renderingMode": null}})", true},
      {R"({"performance": {"gpuBackend": null}})", false},
      {R"({"performance": {"linuxDisplayServer": "wayland"}})", false},
      {R"({"unitsAndRulers": {"rulers": {"cm": null}}})", true},
      {R"({"unitsAndRulers": {"rulers": "Pixels"}})", false},
      {R"({"rawDefaults": {"bitDepth": 16}})", false},
      {R"({"interface": {"uiScale": "125"}})", true},
      {R"({"interface": {"uiScale": 125}})", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(read_preferences(c.text).ok(), c.accepted) << c.text;
  }
  auto cw = read_preferences(R"({"unitsAndRulers": {"columnWidth": 180}})");
  ASSERT_TRUE(cw.ok());
  EXPECT_EQ(cw.value().units_and_rulers.column_width, 180.0);
}

// ---- the written form ----

TEST(PrefsDocument, WrittenFormIsSortedPrettyAndReadsBack) {
  Preferences p = preferences_default();
  p.general.beep_when_done = true;
  p.shortcuts["edit.undo"] = "Cmd+Z";
  p.units_and_rulers.column_width = 180.5;
  const std::string text = preferences_document_text(prefs_to_json_value(p));
  EXPECT_EQ(text.substr(0, 2), "{\n");
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.find("\n  \"cursors\": {\n    \"brushPreviewColor\": \"#ff0000\",\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("\"workspace\":"), text.find("\"workspaceLocked\":"));
  EXPECT_LT(text.find("\"workspaceLocked\":"), text.find("\"workspaces\":"));
  EXPECT_NE(text.find("\"gridlineEvery\": 1.0"), std::string::npos);
  EXPECT_NE(text.find("\"renderingMode\": null"), std::string::npos);
  EXPECT_NE(text.find("\"userDictionary\": []"), std::string::npos);
  auto back = read_preferences(text);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back.value(), p);
}

TEST_F(PrefsDir, SaveReplacesTheFileAtomically) {
  put("old");
  Preferences p = preferences_default();
  p.workspace_locked = true;
  ASSERT_TRUE(save_preferences_document(dir_, prefs_to_json_value(p)).ok());
  auto back = read_preferences(contents());
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.value().workspace_locked);
  // Nothing but the file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(PrefsDocument, SaveWithoutSettingsFolderFails) {
  auto r = save_preferences_document(std::nullopt, J("{}"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "no config directory");
}

}  // namespace
}  // namespace av::engine
