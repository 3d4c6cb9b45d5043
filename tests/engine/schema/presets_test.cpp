#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "../json_test_util.h"
#include "engine/schema/preset_codecs.h"
#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::compact;
using test::ReadErrorCase;
using test::J;
using test::read_text;
using test::read_value;
using test::text_error;
using test::value_error;

using BrushPresets = std::vector<BrushPreset>;
using StoredPresets = std::vector<StoredPreset>;
using ToolPresets = std::vector<ToolPreset>;
using PatternGroups = std::vector<Group<std::string>>;
using Actions = std::vector<Action>;
using Names = std::vector<std::string>;

TEST(ToolPresets, ReadAndWrite) {
  auto presets = tool_presets_from_json_value(J(R"([["Airbrush", "brush"],
      {"name": "A", "tool": "brush", "options": 5, "note": "x"},
      {"name": "B", "tool": "eraser", "options": {"brush": {}, "foreground": [1, -2, 0.5]}}])"));
  ASSERT_TRUE(presets.ok()) << presets.error().message();
  ASSERT_EQ(presets.value().size(), 3u);
  EXPECT_EQ(presets.value()[0], (ToolPreset{"Airbrush", "brush", json::Value()}));
  EXPECT_EQ(presets.value()[1].options, J("5"));
  // The options keep every number's form.
  EXPECT_EQ(presets.value()[2].options, J(R"({"brush": {}, "foreground": [1, -2, 0.5]})"));
  EXPECT_EQ(tool_presets_to_json_value(presets.value()),
            J(R"([{"name": "Airbrush", "tool": "brush", "options": null},
                  {"name": "A", "tool": "brush", "options": 5},
                  {"name": "B", "tool": "eraser",
                   "options": {"brush": {}, "foreground": [1, -2, 0.5]}}])"));
  EXPECT_TRUE(read_value<ToolPresets>("[]").empty());
  // The optional untyped value: null is none, false is a value.
  EXPECT_EQ(read_value<std::optional<json::Value>>("null"), std::nullopt);
  EXPECT_EQ(read_value<std::optional<json::Value>>("false"), J("false"));
}

TEST(PresetGroups, PatternGroupsAndIndexLists) {
  auto groups = pattern_groups_from_json_value(J(R"([["g", ["a", "b"]],
      {"name": "h", "items": [], "color": "red"}])"));
  ASSERT_TRUE(groups.ok()) << groups.error().message();
  EXPECT_EQ(groups.value(),
            (PatternGroups{{"g", {"a", "b"}}, {"h", {}}}));
  EXPECT_EQ(json::to_value(groups.value()),
            J(R"([{"name": "g", "items": ["a", "b"]}, {"name": "h", "items": []}])"));
  auto names = string_list_from_json_text(R"([ "b", "a", "b" ])");
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value(), (Names{"b", "a", "b"}));
  auto bad = string_list_from_json_text("[\"a\", 1]");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "invalid type: integer `1`, expected a string at line 1 column 7");
}

TEST(PresetRecords, ErrorTexts) {
  const ReadErrorCase cases[] = {
      {"tool preset of four", value_error<ToolPresets>,
       R"([["Airbrush", "brush", {"brush": {}}, 1]])",
       "invalid length 4, expected fewer elements in array"},
      {"tool preset empty array", value_error<ToolPresets>, "[[]]",
       "invalid length 0, expected struct ToolPreset with 3 elements"},
      {"tool preset of one", value_error<ToolPresets>, R"([["A"]])",
       "invalid length 1, expected struct ToolPreset with 3 elements"},
      {"no name", value_error<ToolPresets>, R"([{"tool": "brush"}])", "missing field `name`"},
      {"no tool", value_error<ToolPresets>, R"([{"name": "A"}])", "missing field `tool`"},
      {"nothing", value_error<ToolPresets>, "[{}]", "missing field `name`"},
      {"name as number", value_error<ToolPresets>, R"([{"name": 3, "tool": "brush"}])",
       "invalid type: integer `3`, expected a string"},
      {"tool presets as object", value_error<ToolPresets>, R"({"name": "A", "tool": "b"})",
       "invalid type: map, expected a sequence"},
      {"tool preset as string", value_error<ToolPresets>, R"(["A"])",
       "invalid type: string \"A\", expected struct ToolPreset"},
      {"group without items", value_error<PatternGroups>, R"([{"name": "Web"}])",
       "missing field `items`"},
      {"group without name", value_error<PatternGroups>, R"([{"items": []}])",
       "missing field `name`"},
      {"group of one", value_error<PatternGroups>, R"([["Web"]])",
       "invalid length 1, expected struct Group with 2 elements"},
      {"group of three", value_error<PatternGroups>, R"([["g", [], 3]])",
       "invalid length 3, expected fewer elements in array"},
      {"group as string", value_error<PatternGroups>, R"(["Web"])",
       "invalid type: string \"Web\", expected struct Group"},
      {"group name as number", value_error<PatternGroups>, R"([{"name": 5, "items": []}])",
       "invalid type: integer `5`, expected a string"},
      {"pattern item as number", value_error<PatternGroups>, R"([["g", ["a", 1]]])",
       "invalid type: integer `1`, expected a string"},
      {"names as object (text)", text_error<Names>, "{}", "invalid type: map, expected a sequence"},
      // Brush presets, from values.
      {"brush presets as object", value_error<BrushPresets>, R"({"name": "A", "brush": {}})",
       "invalid type: map, expected a sequence"},
      {"brush preset of one", value_error<BrushPresets>, R"([["Hard Round"]])",
       "invalid length 1, expected struct BrushPreset with 4 elements"},
      {"brush preset empty", value_error<BrushPresets>, "[[]]",
       "invalid length 0, expected struct BrushPreset with 4 elements"},
      {"brush preset without name", value_error<BrushPresets>, R"([{"brush": {}}])",
       "missing field `name`"},
      {"brush preset without brush", value_error<BrushPresets>, R"([{"name": "A"}])",
       "missing field `brush`"},
      {"null group", value_error<BrushPresets>, R"([{"name": "A", "brush": {}, "group": null}])",
       "invalid type: null, expected a string"},
      {"builtin as number", value_error<BrushPresets>,
       R"([{"name": "A", "brush": {}, "builtin": 1}])",
       "invalid type: integer `1`, expected a boolean"},
      {"brush preset of five", value_error<BrushPresets>, R"([["A", {}, false, "", 1]])",
       "invalid length 5, expected fewer elements in array"},
      {"brush preset as number", value_error<BrushPresets>, "[1]",
       "invalid type: integer `1`, expected struct BrushPreset"},
      // Stored presets, from text.
      {"stored presets as object", text_error<StoredPresets>, "{}",
       "invalid type: map, expected a sequence"},
      {"stored presets empty text", text_error<StoredPresets>, "  ", "EOF while parsing a value"},
      {"stored preset without name", text_error<StoredPresets>, R"([{"brush": {}}])",
       "missing field `name`"},
      {"stored preset empty", text_error<StoredPresets>, "[{}]", "missing field `name`"},
      {"stored preset without brush", text_error<StoredPresets>, R"([{"name": "General"}])",
       "missing field `brush`"},
      {"stored preset of one", text_error<StoredPresets>, R"([["Soft Round"]])",
       "invalid length 1, expected struct StoredPreset with 3 elements"},
      {"stored preset of four", text_error<StoredPresets>, R"([["A", {}, {}, 1]])",
       "trailing characters"},
      {"stored preset as string", text_error<StoredPresets>, R"(["A"])",
       "invalid type: string \"A\", expected struct StoredPreset"},
      {"name twice", text_error<StoredPresets>, R"([{"name": "A", "name": "B", "brush": {}}])",
       "duplicate field `name`"},
      {"null tips", text_error<StoredPresets>, R"([{"name": "A", "brush": {}, "tips": null}])",
       "invalid type: null, expected struct TipRefs"},
      {"tip as number", text_error<StoredPresets>,
       R"([{"name": "A", "brush": {}, "tips": {"tip": 5}}])",
       "invalid type: integer `5`, expected a string"},
      {"misspelt null", text_error<StoredPresets>,
       R"([{"name": "A", "brush": {}, "tips": {"tip": nul}}])", "expected ident"},
      {"tip twice", text_error<StoredPresets>,
       R"([{"name": "A", "brush": {}, "tips": {"texture": "a", "texture": "b"}}])",
       "duplicate field `texture`"},
      {"tips of four", text_error<StoredPresets>,
       R"([{"name": "A", "brush": {}, "tips": [null, null, null, null]}])",
       "trailing characters"},
      {"brush error refuses the list", text_error<StoredPresets>,
       R"([{"name": "A", "brush": {}}, {"name": "B", "brush": {"flow": "x"}}])",
       "invalid type: string \"x\", expected f32"},
      // Stored actions, from text.
      {"action without name", text_error<Actions>, R"([{"steps": []}])", "missing field `name`"},
      {"action name twice", text_error<Actions>, R"([{"name": "A", "name": "B"}])",
       "duplicate field `name`"},
      {"action steps twice", text_error<Actions>, R"([{"name": "A", "steps": [], "steps": []}])",
       "duplicate field `steps`"},
      {"action empty array", text_error<Actions>, "[[]]",
       "invalid length 0, expected struct Action with 2 elements"},
      {"action of three", text_error<Actions>, R"([["A", [], 1]])", "trailing characters"},
      {"action of three with comma", text_error<Actions>, R"([["A", [],]])", "trailing comma"},
      {"action as number", text_error<Actions>, "[5]",
       "invalid type: integer `5`, expected struct Action"},
      {"step as object", text_error<Actions>,
       R"([{"name": "A", "steps": [{"command": "layer.flatten", "params": {}}]}])",
       "invalid type: map, expected a tuple of size 2"},
      {"step of one", text_error<Actions>, R"([{"name": "A", "steps": [["layer.flatten"]]}])",
       "invalid length 1, expected a tuple of size 2"},
      {"step of none", text_error<Actions>, R"([{"name": "A", "steps": [[]]}])",
       "invalid length 0, expected a tuple of size 2"},
      {"step of three", text_error<Actions>,
       R"([{"name": "A", "steps": [["layer.flatten", {}, 1]]}])", "trailing characters"},
      {"steps as object", text_error<Actions>, R"([{"name": "A", "steps": {}}])",
       "invalid type: map, expected a sequence"},
      {"action name as number", text_error<Actions>, R"([{"name": 5}])",
       "invalid type: integer `5`, expected a string"},
      {"step id as number", text_error<Actions>, R"([["A", [[1, {}]]]])",
       "invalid type: integer `1`, expected a string"},
      {"actions as object", text_error<Actions>, R"({"name": "A"})",
       "invalid type: map, expected a sequence"},
  };
  for (const ReadErrorCase& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.what;
}

TEST(BrushPresets, ReadFromValues) {
  auto presets = brush_presets_from_json_value(J(R"([{"name": "Soft Round", "brush": {}},
      ["Hard Round", {"hardness": 1}, true, "General"], ["Bare", []]])"));
  ASSERT_TRUE(presets.ok()) << presets.error().message();
  BrushSettings read;  // a brush read from JSON without a smoothing amount
  read.smoothing.amount = 0.0f;
  EXPECT_EQ(presets.value(), (BrushPresets{{"Soft Round", read, false, ""},
                                           {"Hard Round", read, true, "General"},
                                           {"Bare", read, false, ""}}));
  EXPECT_TRUE(read_value<BrushPresets>("[]").empty());
}

TEST(StoredPresets, ReadFromText) {
  BrushSettings read;  // a brush read from JSON without a smoothing amount
  read.smoothing.amount = 0.0f;
  const StoredPreset soft{"Soft Round", read, {}};
  EXPECT_EQ(read_text<StoredPresets>(R"([{"name": "Soft Round", "brush": {}}])"),
            StoredPresets{soft});
  EXPECT_EQ(read_text<StoredPresets>(R"([["Soft Round", {}]])"), StoredPresets{soft});
  for (const char* tips : {"{}", "[]", R"({"tip": null, "dualTip": null, "texture": null})",
                           R"({"Tip": "x"})"}) {
    const std::string text = std::string(R"([{"name": "Soft Round", "brush": {}, "tips": )") +
                             tips + "}]";
    EXPECT_EQ(read_text<StoredPresets>(text), StoredPresets{soft}) << tips;
  }
  EXPECT_EQ(read_text<StoredPresets>(R"([["A", [], [null, "d"]]])").front().tips,
            (TipRefs{std::nullopt, "d", std::nullopt}));
  EXPECT_TRUE(read_text<StoredPresets>(" [ ] ").empty());
  auto dup = stored_presets_from_json_text("[{\"name\": \"A\",\n \"name\": \"B\"}]");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().text(), "duplicate field `name` at line 2 column 7");
}

TEST(StoredPresets, CompactTextInDeclaredOrder) {
  StoredPreset only_dual{"Dual", {}, {std::nullopt, "d1", std::nullopt}};
  only_dual.brush.mode = color::BlendMode::PassThrough;
  only_dual.brush.color = {1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 1.0f};
  only_dual.brush.seed = 4294967296ull;
  StoredPreset plain{"Plain \"q\"", {}, {}};
  plain.brush.mode = color::BlendMode::Color;

  std::string out = "[";
  StoredPresetsWriter w{out};
  write_stored_presets({}, w);
  EXPECT_TRUE(w.empty);
  write_stored_presets({only_dual}, w);
  write_stored_presets({plain}, w);
  out += "]";
  EXPECT_FALSE(w.empty);

  const std::string first = compact(only_dual);
  EXPECT_EQ(first.rfind(R"({"name":"Dual","brush":{"size":20.0,"hardness":1.0,)", 0), 0u) << first;
  EXPECT_NE(first.find(R"("color":[1.0,null,0.1,1.0])"), std::string::npos);
  EXPECT_NE(first.find(R"("mode":"PassThrough","tip":"round")"), std::string::npos);
  EXPECT_NE(first.find(R"("seed":4294967296},"tips":{"dualTip":"d1"}})"), std::string::npos);
  const std::string second = compact(plain);
  EXPECT_NE(second.find(R"("mode":"Color")"), std::string::npos);
  EXPECT_NE(second.find(R"(,"tips":{}})"), std::string::npos);
  EXPECT_EQ(out, "[" + first + "," + second + "]");
  EXPECT_EQ(second.rfind(R"({"name":"Plain \"q\"",)", 0), 0u);
}

TEST(StoredActions, ReadFromText) {
  auto actions = actions_from_json_text(R"([{"name": "Flatten"}, ["Flatten"],
      {"name": "A", "steps": [["layer.flatten", {}], ["x", null], ["y", 1.5], ["z", [1, {"b": 2}]]],
       "color": "red"}])");
  ASSERT_TRUE(actions.ok()) << actions.error().text();
  const Actions& a = actions.value();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], (Action{"Flatten", {}}));
  EXPECT_EQ(a[1], a[0]);
  EXPECT_EQ(a[2].steps, (std::vector<ActionStep>{{"layer.flatten", J("{}")},
                                                 {"x", json::Value()},
                                                 {"y", J("1.5")},
                                                 {"z", J(R"([1, {"b": 2}])")}}));
  auto missing = actions_from_json_text(R"([{"steps": []}])");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "missing field `name` at line 1 column 14");
}

TEST(PresetStoreFiles, PrettyTextInDeclaredOrder) {
  EXPECT_EQ(write_index_file(IndexFile{1, {}, {"Soft Round"}, {}}),
            "{\n"
            "  \"version\": 1,\n"
            "  \"groups\": [],\n"
            "  \"hiddenBuiltins\": [\n"
            "    \"Soft Round\"\n"
            "  ],\n"
            "  \"order\": []\n"
            "}");
  EXPECT_EQ(write_actions_file({}),
            "{\n"
            "  \"version\": 1,\n"
            "  \"actions\": []\n"
            "}");
  const Actions actions{{"Say \"hi\"", {}},
                        {"Run", {{"layer.flatten", J("{}")}, {"a.b", J(R"({"b": 1, "a": [true]})")}}}};
  EXPECT_EQ(write_actions_file(actions),
            "{\n"
            "  \"version\": 1,\n"
            "  \"actions\": [\n"
            "    {\n"
            "      \"name\": \"Say \\\"hi\\\"\",\n"
            "      \"steps\": []\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Run\",\n"
            "      \"steps\": [\n"
            "        [\n"
            "          \"layer.flatten\",\n"
            "          {}\n"
            "        ],\n"
            "        [\n"
            "          \"a.b\",\n"
            "          {\n"
            "            \"a\": [\n"
            "              true\n"
            "            ],\n"
            "            \"b\": 1\n"
            "          }\n"
            "        ]\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}");
  // What is written reads back.
  const std::string text = write_actions_file(actions);
  auto back = json::from_text<ActionsFile>(text);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back.value().actions, actions);
}

}  // namespace
}  // namespace av::engine
