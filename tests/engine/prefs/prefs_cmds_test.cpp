// prefs.get, prefs.set and prefs.reset through run_command; the validation
// of one key; the section rows.

#include <gtest/gtest.h>

#include <string>

#include "compose/blend_pixel.h"
#include "core_cmds_util.h"
#include "engine/prefs/prefs_values.h"
#include "engine/settings_revisions.h"

namespace av::engine {
namespace {

using test::J;
using test::run_err;
using test::run_ok;

std::uint64_t revision(Session& s) {
  return s.state<SettingsRevisions>().prefs;
}

TEST(PrefsGet, WholeViewAndPaths) {
  Session s;
  const json::Value all = run_ok(s, "prefs.get");
  ASSERT_TRUE(all.is_object());
  EXPECT_EQ(all.as_object().size(), 28u);
  EXPECT_TRUE(all.as_object().contains("colorSettings"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":3})"), all);
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"performance.historyStates"})"), J("50"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"shortcuts"})"), J("{}"));
  EXPECT_EQ(run_err(s, "prefs.get", R"({"path":"performance.nope"})"),
            "invalid parameters for `prefs.get`: unknown preference `performance.nope`");
}

TEST(PrefsSet, OneKeyValidation) {
  struct Case {
    const char* path;
    const char* value;
    const char* error;   // nullptr: accepted
    const char* stored;  // what prefs.get answers afterwards (when accepted)
  } cases[] = {
      {"performance.historyStates", "1000", nullptr, "1000"},
      {"performance.historyStates", "1001",
       "`performance.historyStates` must be within 1..1000 (got 1001)", nullptr},
      {"performance.historyStates", "0", "`performance.historyStates` must be within 1..1000 (got 0)",
       nullptr},
      {"performance.historyStates", R"("20")", "`performance.historyStates` must be a number",
       nullptr},
      {"guidesGridAndSlices.gridlineEvery", "0.0005",
       "`guidesGridAndSlices.gridlineEvery` must be within 0.001..10000 (got 0.0005)", nullptr},
      {"guidesGridAndSlices.gridlineEvery", "0.25", nullptr, "0.25"},
      {"interface.theme", R"("Pro")",
       "`interface.theme` must be one of pro|proMedium|studio|studioLight|classic (got `Pro`)",
       nullptr},
      {"interface.theme", "3",
       "`interface.theme` must be one of pro|proMedium|studio|studioLight|classic", nullptr},
      {"interface.theme", R"("studio")", nullptr, R"("studio")"},
      {"interface.uiScale", R"("125")", nullptr, R"("125")"},
      {"interface.uiScale", "125",
       "`interface.uiScale` must be one of auto|75|100|125|150|175|200|250|300", nullptr},
      {"performance.renderingMode", "null", nullptr, "null"},
      {"performance.renderingMode", R"("auto")", nullptr, R"("auto")"},
      {"performance.renderingMode", R"("GPU")",
       "`performance.renderingMode` must be one of auto|gpu|cpu (got `GPU`)", nullptr},
      {"interface.language", R"("pt-BR")", nullptr, R"("pt-BR")"},
      {"interface.language", R"("auto")", nullptr, R"("auto")"},
      {"interface.language", R"("")",
       "`interface.language` must be `auto` or a language code such as `en` or `ja`", nullptr},
      {"interface.language", R"("en_US")",
       "`interface.language` must be `auto` or a language code such as `en` or `ja`", nullptr},
      {"interface.canvasCustomColor", R"("#1a2B3c")", nullptr, R"("#1a2B3c")"},
      {"interface.canvasCustomColor", R"("  ##1a2b3c ")", nullptr, R"("  ##1a2b3c ")"},
      {"interface.canvasCustomColor", R"("#1a2b3")",
       "`interface.canvasCustomColor` must be a #rrggbb colour", nullptr},
      {"interface.canvasCustomColor", R"("red")",
       "`interface.canvasCustomColor` must be a #rrggbb colour", nullptr},
      {"shortcuts.file.new", R"("shift+cmd+n")", nullptr, R"("Cmd+Shift+N")"},
      {"shortcuts.file.new", R"("")", nullptr, R"("")"},
      {"shortcuts.file.new", R"("cmd+")", "`cmd+` is not a valid shortcut", nullptr},
      {"shortcuts.file.new", "5", "shortcut for `file.new` must be a string", nullptr},
      {"menus.colors.file.new", R"("red")", nullptr, R"("red")"},
      {"general.noSuchKey", "true", "unknown preference `general.noSuchKey`", nullptr},
      {"general.colorPicker.x", "1", "`general.colorPicker.x` is not inside a section", nullptr},
      {"general.beepWhenDone", "1", "invalid value for `general.beepWhenDone`: ", nullptr},
      {"performance.effectCacheMb", "20.5", "invalid value for `performance.effectCacheMb`: ",
       nullptr},
      {"performance", "5", "`performance` needs an object", nullptr},
  };
  for (const Case& c : cases) {
    Session s;
    const json::Value before = run_ok(s, "prefs.get");
    const std::string params =
        std::string(R"({"path":")") + c.path + R"(","value":)" + c.value + "}";
    if (c.error) {
      const std::string err = run_err(s, "prefs.set", params);
      EXPECT_TRUE(err.starts_with(std::string("invalid parameters for `prefs.set`: ") + c.error))
          << params << " -> " << err;
      EXPECT_EQ(run_ok(s, "prefs.get"), before) << params;
    } else {
      const json::Value out = run_ok(s, "prefs.set", params);
      EXPECT_EQ(*out.find(c.path), J(c.stored)) << params;
      EXPECT_EQ(run_ok(s, "prefs.get", std::string(R"({"path":")") + c.path + "\"}"), J(c.stored))
          << params;
    }
  }
}

TEST(PrefsSet, AllOrNothingAndOrder) {
  Session s;
  const json::Value before = run_ok(s, "prefs.get");
  const std::uint64_t r0 = revision(s);
  EXPECT_EQ(run_err(s, "prefs.set",
                    R"({"values":{"performance.historyStates":30,"type.textEngine":"bogus"}})"),
            "invalid parameters for `prefs.set`: `type.textEngine` must be one of "
            "modern|eastAsian|worldReady (got `bogus`)");
  EXPECT_EQ(run_ok(s, "prefs.get"), before);
  // A rolled-back call still moves the counter.
  EXPECT_GT(revision(s), r0);
  // "path" comes first, then "values" in key order.
  EXPECT_EQ(run_ok(s, "prefs.set",
                   R"({"path":"performance.historyStates","value":10,
                       "values":{"performance.historyStates":12}})"),
            J(R"({"performance.historyStates":12})"));
  EXPECT_EQ(run_err(s, "prefs.set", R"({"path":"general"})"),
            "invalid parameters for `prefs.set`: missing `value`");
  EXPECT_EQ(run_err(s, "prefs.set", R"({"values":{}})"),
            "invalid parameters for `prefs.set`: give `path` and `value`, or `values: {path: "
            "value, \u2026}`");
  EXPECT_EQ(run_err(s, "prefs.set", R"({"path":5,"values":3})"),
            "invalid parameters for `prefs.set`: give `path` and `value`, or `values: {path: "
            "value, \u2026}`");
}

TEST(PrefsSet, ObjectModeSetsMembersAndKeepsTheRest) {
  Session s;
  run_ok(s, "prefs.set", R"({"path":"","value":{"general":{"beepWhenDone":true}}})");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"general.beepWhenDone"})"), J("true"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"general.animatedZoom"})"), J("true"));
  run_ok(s, "prefs.set", R"({"path":"performance","value":{"historyStates":30}})");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"performance.historyStates"})"), J("30"));
  // The first refused member ends the call; nothing of it stays.
  EXPECT_EQ(run_err(s, "prefs.set",
                    R"({"path":"performance","value":{"historyStates":40,"cacheLevels":0}})"),
            "invalid parameters for `prefs.set`: `performance.cacheLevels` must be within 1..8 "
            "(got 0)");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"performance.historyStates"})"), J("30"));
  // Shortcut maps take their entries normalised.
  run_ok(s, "prefs.set", R"({"path":"shortcuts","value":{"file.new":"cmd+alt+n"}})");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"shortcuts"})"), J(R"({"file.new":"Cmd+Alt+N"})"));
}

TEST(PrefsReset, TargetsAndResults) {
  Session s;
  run_ok(s, "prefs.set",
         R"({"values":{"performance.historyStates":20,"general.beepWhenDone":true,
                       "shortcuts.file.new":"F2","menus.colors.file.new":"red"}})");
  EXPECT_EQ(run_ok(s, "prefs.reset", R"({"path":"shortcuts.file.new"})"), json::Value());
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"shortcuts"})"), J("{}"));
  EXPECT_EQ(run_ok(s, "prefs.reset", R"({"path":"menus.colors.file.new"})"), json::Value());
  const json::Value perf = run_ok(s, "prefs.reset", R"({"section":"performance"})");
  EXPECT_EQ(*perf.find("historyStates"), J("50"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"general.beepWhenDone"})"), J("true"));
  EXPECT_EQ(run_err(s, "prefs.reset", R"({"path":"general.nope"})"),
            "invalid parameters for `prefs.reset`: unknown preference `general.nope`");
  EXPECT_EQ(run_err(s, "prefs.reset", R"({"path":"colorSettings.nope"})"),
            "invalid parameters for `prefs.reset`: unknown preference `colorSettings.nope`");
  // A present "path" wins over "section", even a null one (a full reset).
  const json::Value all = run_ok(s, "prefs.reset", R"({"path":null,"section":"performance"})");
  EXPECT_EQ(all.as_object().size(), 28u);
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"general.beepWhenDone"})"), J("false"));
  run_ok(s, "prefs.set", R"({"path":"general.beepWhenDone","value":true})");
  const json::Value reset = run_ok(s, "prefs.reset", R"({"path":""})");
  EXPECT_EQ(reset, run_ok(s, "prefs.get"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"general.beepWhenDone"})"), J("false"));
}

TEST(PrefsValues, HexColoursAndTables) {
  struct Case {
    const char* text;
    std::optional<std::array<std::uint8_t, 3>> rgb;
  } cases[] = {
      {"#1a2B3c", std::array<std::uint8_t, 3>{0x1a, 0x2b, 0x3c}},
      {"  ##ffffff ", std::array<std::uint8_t, 3>{255, 255, 255}},
      {"+f+f+f", std::array<std::uint8_t, 3>{15, 15, 15}},
      {"\u00e9\u00e9\u00e9", std::nullopt},
      {"#12345", std::nullopt},
      {"#12345g", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(engine_parse_hex_rgb(c.text), c.rgb) << c.text;
  EXPECT_TRUE(pref_is_color_key("guidesGridAndSlices.gridColor"));
  EXPECT_FALSE(pref_is_color_key("menus.colors.gridColor"));
  EXPECT_FALSE(pref_is_color_key("transparencyAndGamut.gridColors"));
  EXPECT_EQ(pref_numeric_range("integrations.controlPort"), (std::pair<double, double>{0, 65535}));
  EXPECT_FALSE(pref_numeric_range("integrations"));
}

TEST(PrefsValues, CustomShortcutAndValueAtPath) {
  Preferences p = preferences_default();
  p.shortcuts["file.new"] = "";
  EXPECT_EQ(prefs_custom_shortcut(p, "file.new"), std::optional<std::string>(""));
  EXPECT_FALSE(prefs_custom_shortcut(p, "file.open"));
  EXPECT_TRUE(prefs_value_at_path(p, "shortcuts"));
  EXPECT_FALSE(prefs_value_at_path(p, "colorSettings.intent"));
  // Resetting "shortcuts" empties the map; "general" comes back whole.
  p.general.beep_when_done = true;
  p.performance.history_states = 9;
  ASSERT_TRUE(prefs_reset_path(p, "shortcuts").ok());
  EXPECT_TRUE(p.shortcuts.empty());
  ASSERT_TRUE(prefs_reset_path(p, "general").ok());
  EXPECT_FALSE(p.general.beep_when_done);
  EXPECT_EQ(p.performance.history_states, 9u);
}

TEST(PreferenceSections, RowsDescribeTheirOwnSection) {
  Session s;
  const json::Value perf = run_ok(s, "edit.preferences.performance");
  EXPECT_EQ(*perf.find("section"), J(R"("performance")"));
  EXPECT_EQ(*perf.find("title"), J(R"("Performance")"));
  EXPECT_EQ(*perf.find("value"), run_ok(s, "prefs.get", R"({"path":"performance"})"));
  EXPECT_EQ(*run_ok(s, "edit.preferences.general", R"({"__section":"type"})").find("section"),
            J(R"("general")"));
  EXPECT_EQ(*run_ok(s, "edit.preferences.rawDefaults").find("title"),
            J(R"("Raw Develop Defaults")"));
  EXPECT_EQ(*run_ok(s, "edit.preferences.guidesGridAndSlices").find("title"),
            J(R"("Guides, Grid & Slices")"));
}

}  // namespace
}  // namespace av::engine

namespace av::engine {
namespace {

using test::J;
using test::run_err;
using test::run_ok;

float gamma_after(Session& s, std::string_view value) {
  run_ok(s, "prefs.set", std::string(R"({"path":"colorSettings.blendTextGamma","value":)") +
                             std::string(value) + "}");
  return compose::text_gamma();
}

TEST(PrefsColorSettings, PathsChecksAndTheTextGamma) {
  Session s;
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"colorSettings.workingRgb"})"), J(R"("srgb")"));
  EXPECT_EQ(run_ok(s, "prefs.set", R"({"path":"colorSettings..intent","value":"relative"})"),
            J(R"({"colorSettings..intent":null})"));
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"colorSettings.intent"})"), J(R"("relative")"));
  // A refused check rolls the whole call back, earlier changes included.
  const json::Value before = run_ok(s, "prefs.get");
  EXPECT_EQ(run_err(s, "prefs.set",
                    R"({"values":{"colorSettings.bpc":false,"colorSettings.intent":"bogus"}})"),
            "invalid parameters for `prefs.set`: unknown intent `bogus` "
            "(perceptual|relative|saturation|absolute)");
  EXPECT_EQ(run_ok(s, "prefs.get"), before);
  EXPECT_EQ(run_err(s, "prefs.set", R"({"path":"colorSettings.workingRgb","value":"sgray"})"),
            "invalid parameters for `prefs.set`: working space `sgray` is Gray, not RGB");
  EXPECT_TRUE(run_err(s, "prefs.set", R"({"path":"colorSettings.bpc","value":3})")
                  .starts_with("invalid parameters for `prefs.set`: invalid value for "
                               "`colorSettings.bpc`: "));
  // "colorSettings" sorts before "general": it fails first, and "general" is
  // never looked at.
  EXPECT_EQ(run_err(s, "prefs.set",
                    R"({"path":"","value":{"general":{"beepWhenDone":true},"colorSettings":{"intent":"bogus"}}})"),
            "invalid parameters for `prefs.set`: unknown intent `bogus` "
            "(perceptual|relative|saturation|absolute)");
  EXPECT_EQ(run_ok(s, "prefs.get"), before);

  EXPECT_EQ(gamma_after(s, "5"), 2.2f);
  EXPECT_EQ(gamma_after(s, "0.5"), 1.0f);
  EXPECT_EQ(gamma_after(s, "1.8"), 1.8f);

  // A reset of the preferences alone keeps the colour settings; a full one
  // does not.
  run_ok(s, "prefs.reset", R"({"path":""})");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"colorSettings.intent"})"), J(R"("relative")"));
  EXPECT_EQ(run_ok(s, "prefs.reset", R"({"path":"colorSettings.intent"})"),
            J(R"("perceptual")"));
  run_ok(s, "prefs.set", R"({"path":"colorSettings.intent","value":"absolute"})");
  run_ok(s, "prefs.reset");
  EXPECT_EQ(run_ok(s, "prefs.get", R"({"path":"colorSettings.intent"})"), J(R"("perceptual")"));
  EXPECT_EQ(compose::text_gamma(), 1.45f);
}

}  // namespace
}  // namespace av::engine
