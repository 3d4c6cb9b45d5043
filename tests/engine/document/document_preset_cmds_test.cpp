// document.presets.list, .get, .save and .delete, and a preset used by
// file.new; the JSON forms of saved presets.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "core_cmds_util.h"
#include "engine/document/document_presets.h"
#include "engine/settings_revisions.h"
#include "json/error.h"

namespace av::engine {
namespace {

using test::J;
using test::run_err;
using test::run_ok;

const char* kSave = "document.presets.save";

std::string save_params(std::string_view name, std::string_view settings) {
  return fmt::format(R"({{"name":{},"settings":{}}})", name, settings);
}

TEST(DocumentPresetCmds, SaveFillsDefaultsAndGetAnswersFileNewParams) {
  Session s;
  EXPECT_EQ(run_ok(s, "document.presets.list"), J(R"({"presets":[]})"));
  EXPECT_EQ(run_ok(s, kSave, save_params(R"(" A4 Print ")", R"({"width":800,"height":600})")),
            J(R"({"preset":{"name":"A4 Print","settings":{"width":800,"height":600,
                 "resolution":72.0,"mode":"rgb","depth":8,"background":"white","unit":"px",
                 "resolutionUnit":"in"}}})"));
  EXPECT_EQ(s.state<SettingsRevisions>().prefs, 1u);
  EXPECT_EQ(s.state<SettingsRevisions>().presets, 1u);
  // Found with ASCII case folding; the stored spelling answers.
  const json::Value got = run_ok(s, "document.presets.get", R"({"name":"a4 print"})");
  EXPECT_EQ(got.find("preset")->find("name")->as_string(), "A4 Print");
  EXPECT_EQ(*got.find("params"), J(R"({"width":800,"height":600,"resolution":72.0,"mode":"rgb",
                                       "depth":8,"background":"white"})"));
  // The caller makes the document with those parameters.
  run_ok(s, "file.new", json::to_string(*got.find("params")));
  EXPECT_EQ(test::active_doc(s).size, (doc::Size{800, 600}));
}

TEST(DocumentPresetCmds, BackgroundColourComesFromTheSettingsOrTheSession) {
  Session s;
  s.background = {0.0f, 0.5f, 1.0f, 1.0f};
  run_ok(s, kSave,
         save_params(R"("Session")",
                     R"({"width":10,"height":10,"background":"backgroundColor","mode":"grayscale"})"));
  run_ok(s, kSave,
         save_params(R"("Red")",
                     R"({"width":10,"height":10,"background":"backgroundColor","backgroundColor":[1,0,0]})"));
  const json::Value list = run_ok(s, "document.presets.list");
  const json::Array& presets = list.find("presets")->as_array();
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(*presets[0].find("settings")->find("backgroundColor"), J("[0.0,0.5,1.0]"));
  EXPECT_EQ(*presets[0].find("settings")->find("mode"), J(R"("gray")"));
  EXPECT_EQ(*presets[1].find("settings")->find("backgroundColor"), J("[1.0,0.0,0.0]"));
  // The preset's colour reaches file.new, and the new document is filled with it.
  const json::Value got = run_ok(s, "document.presets.get", R"({"name":"red"})");
  EXPECT_EQ(*got.find("params")->find("backgroundColor"), J("[1.0,0.0,0.0]"));
  EXPECT_EQ(got.find("params")->find("unit"), nullptr);
  run_ok(s, "file.new", json::to_string(*got.find("params")));
  EXPECT_EQ(test::composite_at(test::active_doc(s), 0, 0), (compose::Rgba{1, 0, 0, 1}));
}

TEST(DocumentPresetCmds, SaveRefusals) {
  const std::string taken = R"(A preset named "a4 print" already exists; choose another name)";
  struct Case {
    std::string params;
    std::string message;  // after "invalid parameters for `document.presets.save`: "
  } cases[] = {
      {R"({"settings":{}})", "missing `name`"},
      {R"({"name":"   ","settings":{}})", "missing `name`"},
      {R"({"name":5,"settings":{}})", "missing `name`"},
      {save_params("\"" + std::string(256, 'x') + "\"", "{}"),
       "Preset names must contain 1\u2013255 characters after trimming"},
      {save_params(R"("a4 print")", R"({"width":1,"height":1})"), taken},
      {R"({"name":"B"})", "`settings` must be an object"},
      {save_params(R"("B")", "[]"), "`settings` must be an object"},
      {save_params(R"("B")", R"({"width":0.5,"height":10})"),
       "`width` must be within 1..=300000 pixels"},
      {save_params(R"("B")", R"({"width":300000.4,"height":10})"),
       "`width` must be within 1..=300000 pixels"},
      {save_params(R"("B")", R"({"width":"100","height":10})"),
       "`width` must be within 1..=300000 pixels"},
      {save_params(R"("B")", R"({"width":10})"), "`height` must be within 1..=300000 pixels"},
      {save_params(R"("B")", R"({"width":10,"height":10,"background":"backgroundColor",
                                 "backgroundColor":[1.5,0,0]})"),
       "`backgroundColor` must be [r,g,b] in 0..1"},
      {save_params(R"("B")", R"({"width":10,"height":10,"backgroundColor":[2,0,0]})"),
       "Background colour components must be within 0..1"},
      {save_params(R"("B")", R"({"width":10,"height":10,"background":"#3366"})"),
       "Unknown background choice or invalid colour"},
      {save_params(R"("B")", R"({"width":10,"height":10,"background":"blue"})"),
       "Unknown background choice or invalid colour"},
      {save_params(R"("B")", R"({"width":10,"height":10,"mode":"Gray"})"),
       "Use RGB, Grayscale, CMYK or Lab at 8, 16 or 32 bits"},
      {save_params(R"("B")", R"({"width":10,"height":10,"depth":24})"),
       "Use RGB, Grayscale, CMYK or Lab at 8, 16 or 32 bits"},
      {save_params(R"("B")", R"({"width":10,"height":10,"unit":"inch"})"),
       "Unknown dimension or resolution display unit"},
      {save_params(R"("B")", R"({"width":10,"height":10,"resolutionUnit":"mm"})"),
       "Unknown dimension or resolution display unit"},
  };
  for (const Case& c : cases) {
    Session s;
    run_ok(s, kSave, save_params(R"("A4 Print")", R"({"width":1,"height":1})"));
    const json::Value before = run_ok(s, "document.presets.list");
    EXPECT_EQ(run_err(s, kSave, c.params),
              "invalid parameters for `document.presets.save`: " + c.message)
        << c.params;
    EXPECT_EQ(run_ok(s, "document.presets.list"), before);
    EXPECT_EQ(s.state<SettingsRevisions>().prefs, 1u) << c.params;
  }
  // Reader failures: the reader's own description follows "invalid settings: ".
  for (const char* settings : {R"({"width":10,"height":10,"resolution":null})",
                               R"({"width":10,"height":10,"depth":300})"}) {
    Session s;
    EXPECT_TRUE(run_err(s, kSave, save_params(R"("B")", settings))
                    .starts_with("invalid parameters for `document.presets.save`: invalid "
                                 "settings: "))
        << settings;
  }
}

TEST(DocumentPresetCmds, NamesLimitsAndRounding) {
  Session s;
  // 255 two-byte characters are 255 characters.
  std::string long_name;
  for (int i = 0; i < 255; ++i) long_name += "\u00e9";
  run_ok(s, kSave, save_params("\"" + long_name + "\"", R"({"width":1.4,"height":2.5})"));
  const json::Value got = run_ok(s, "document.presets.get", "{\"name\":\"" + long_name + "\"}");
  EXPECT_EQ(*got.find("params")->find("width"), J("1"));
  EXPECT_EQ(*got.find("params")->find("height"), J("3"));
  // Case folding is ASCII only: "Été" and "été" are two names.
  run_ok(s, kSave, save_params("\"\u00c9t\u00e9\"", R"({"width":1,"height":1})"));
  run_ok(s, kSave, save_params("\"\u00e9t\u00e9\"", R"({"width":1,"height":1})"));
  // At most 256 presets; a taken name is reported first.
  for (int i = 3; i < 256; ++i)
    run_ok(s, kSave, save_params(fmt::format("\"p{}\"", i), R"({"width":1,"height":1})"));
  EXPECT_EQ(run_err(s, kSave, save_params(R"("P3")", "{}")),
            "invalid parameters for `document.presets.save`: A preset named \"P3\" already "
            "exists; choose another name");
  EXPECT_EQ(run_err(s, kSave, save_params(R"("new")", "{}")),
            "invalid parameters for `document.presets.save`: At most 256 document presets can "
            "be saved");
}

TEST(DocumentPresetCmds, DeleteAndSaveAgainRenamesAtTheEnd) {
  Session s;
  run_ok(s, kSave, save_params(R"("A4 Print")", R"({"width":1,"height":1})"));
  run_ok(s, kSave, save_params(R"("Web")", R"({"width":2,"height":2})"));
  EXPECT_EQ(run_ok(s, "document.presets.delete", R"({"name":" A4 PRINT "})"),
            J(R"({"deleted":"A4 PRINT"})"));
  EXPECT_EQ(s.state<SettingsRevisions>().presets, 3u);
  run_ok(s, kSave, save_params(R"("Letter")", R"({"width":1,"height":1})"));
  const json::Value list = run_ok(s, "document.presets.list");
  const json::Array& presets = list.find("presets")->as_array();
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].find("name")->as_string(), "Web");
  EXPECT_EQ(presets[1].find("name")->as_string(), "Letter");
  for (const char* id : {"document.presets.get", "document.presets.delete"}) {
    EXPECT_EQ(run_err(s, id, R"({"name":"A4 Print"})"),
              fmt::format("invalid parameters for `{}`: No such document preset", id));
    EXPECT_EQ(run_err(s, id, "{}"), fmt::format("invalid parameters for `{}`: missing `name`", id));
  }
  EXPECT_EQ(s.state<SettingsRevisions>().presets, 4u);
}

TEST(DocumentPresetForms, SettingsReadAndWrite) {
  const char* full =
      R"({"width":800,"height":600,"resolution":72,"mode":"rgb","depth":8,"background":"white","unit":"px","resolutionUnit":"in"})";
  auto read = document_settings_from_json_value(J(full));
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->background_color);
  EXPECT_EQ(read->resolution, 72.0f);
  DocumentPreset preset{"P", *read};
  EXPECT_EQ(json::to_string(document_preset_to_json_value(preset)),
            R"({"name":"P","settings":{"background":"white","depth":8,"height":600,"mode":"rgb","resolution":72.0,"resolutionUnit":"in","unit":"px","width":800}})");
  preset.settings.background_color = {{1.0f, 0.0f, 0.5f}};
  EXPECT_EQ(document_preset_from_json_value(document_preset_to_json_value(preset)).value(), preset);
  EXPECT_EQ(document_preset_from_json_value(J(std::string(R"(["P",)") + full + "]")).value().name,
            "P");

  struct Case {
    const char* text;
    const char* error;  // nullptr: reads
  } cases[] = {
      {R"({"width":800,"height":600,"resolution":72,"mode":"rgb","depth":8,"background":"white","unit":"px"})",
       "missing field `resolutionUnit`"},
      {R"({"width":1,"height":1,"resolution":1,"mode":"rgb","depth":256,"background":"w","unit":"px","resolutionUnit":"in"})",
       "invalid value: integer `256`, expected u8"},
      {R"({"width":1,"height":1,"resolution":1,"mode":"rgb","depth":8.0,"background":"w","unit":"px","resolutionUnit":"in"})",
       "invalid type: floating point `8.0`, expected u8"},
      {R"({"width":-1,"height":1,"resolution":1,"mode":"rgb","depth":8,"background":"w","unit":"px","resolutionUnit":"in"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"width":1,"height":1,"resolution":1,"mode":"rgb","depth":8,"background":"w","backgroundColor":[1,0],"unit":"px","resolutionUnit":"in"})",
       "invalid length 2, expected an array of length 3"},
      {R"({"width":1,"height":1,"resolution":1,"mode":"rgb","depth":8,"background":"w","backgroundColor":null,"unit":"px","resolutionUnit":"in"})",
       nullptr},
      {R"([1,1,1,"rgb",8,"w",null,"px"])", "invalid length 8, expected struct DocumentSettings with 9 elements"},
      {R"([1,1,1,"rgb",8,"w"])", "invalid length 7, expected struct DocumentSettings with 9 elements"},
      {R"([1,1,1,"rgb",8,"w",[0,0,0],"px","in",5])", "invalid length 10, expected fewer elements in array"},
      {R"([1,1,1,"rgb",8,"w",null,"px","in"])", nullptr},
      {"5", "invalid type: integer `5`, expected struct DocumentSettings"},
  };
  for (const Case& c : cases) {
    auto r = document_settings_from_json_value(J(c.text));
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.text << ": " << r.error().message();
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error().message(), c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace av::engine
