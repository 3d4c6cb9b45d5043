// Character and paragraph styles, font features and variations, text warps.

#include "engine/schema/text_records.h"

#include <gtest/gtest.h>

#include <string>

#include "doc/text_style_json.h"
#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::error_of;
using test::ErrorCase;
using test::J;
using test::text_of;

TEST(CharStyleRecord, EmptyFormsAndShortListsReadAsDefaults) {
  for (const char* text : {"{}", "[]"}) {
    auto s = char_style_from_json_value(J(text));
    ASSERT_TRUE(s.ok()) << error_of(s);
    EXPECT_EQ(s.value(), doc::CharStyle{}) << text;
  }
  auto named = char_style_from_json_value(J(R"(["Inter", "Bold"])"));
  ASSERT_TRUE(named.ok()) << error_of(named);
  doc::CharStyle expected;
  expected.font_family = "Inter";
  expected.font_style = "Bold";
  EXPECT_EQ(named.value(), expected);
  // Keys outside the record (the panel's "size") are skipped.
  auto skipped = char_style_from_json_value(J(R"({"size": 36, "leading_pt": 14})"));
  ASSERT_TRUE(skipped.ok()) << error_of(skipped);
  EXPECT_EQ(skipped->size_pt, 12.0f);
  EXPECT_EQ(skipped->leading_pt, 14.0f);
}

TEST(CharStyleRecord, FullStyleWritesEveryKeyAndReadsBack) {
  doc::CharStyle s;
  s.font_family = "Inter";
  s.postscript_name = "Inter-Bold";
  s.weight = 700;
  s.size_pt = 0.1f;
  s.color = doc::Color{doc::ColorMode::Cmyk, 0.0f, 0.5f, 1.0f, 0.25f, 0.5f};
  s.kerning = doc::Kerning::Optical;
  s.caps = doc::Caps::SmallCaps;
  s.ligatures = false;
  s.features = {{"ss01", 1}, {"liga", 0}, {"ss01", 2}};
  s.variations = {{"wght", 650.0f}};
  s.language = "en";
  s.style_sheet = 7;
  const json::Value v = doc::char_style_to_json_value(s);
  EXPECT_EQ(text_of(v),
            R"({"baseline_shift_pt":0.0,"caps":"SmallCaps",)"
            R"("color":{"alpha":0.5,"c":[0.0,0.5,1.0,0.25],"mode":"Cmyk"},)"
            R"("discretionary_ligatures":false,"faux_bold":false,"faux_italic":false,)"
            R"("features":[{"tag":"ss01","value":1},{"tag":"liga","value":0},)"
            R"({"tag":"ss01","value":2}],"font_family":"Inter","font_style":"",)"
            R"("horizontal_scale":1.0,"italic":false,"kern":0.0,"kerning":"Optical",)"
            R"("language":"en","leading_pt":null,"ligatures":false,)"
            R"("postscript_name":"Inter-Bold","size_pt":0.10000000149011612,)"
            R"("strikethrough":false,"style_sheet":7,"tracking":0.0,"underline":false,)"
            R"("variations":[{"axis":"wght","value":650.0}],"vertical_scale":1.0,"weight":700})");
  auto back = char_style_from_json_value(v);
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), s);
  // Without a style sheet the key is left out; absent optionals are null.
  const std::string plain = text_of(doc::char_style_to_json_value(doc::CharStyle{}));
  EXPECT_EQ(plain.find("style_sheet"), std::string::npos);
  EXPECT_NE(plain.find(R"("language":null)"), std::string::npos);
}

TEST(CharStyleRecord, Errors) {
  const ErrorCase cases[] = {
      {R"(["", "", null, 400, false, 12, ["Rgb", [0, 0, 0, 0], 1], 0, null, 0, 1, 1, false,)"
       R"( false, false, false, "Metrics", 0, "Normal", true, false, [], [], null, null, 1])",
       "invalid length 26, expected fewer elements in array"},
      {R"({"weight": 700.0})", "invalid type: floating point `700.0`, expected u16"},
      {R"({"weight": 70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"font_family": null})", "invalid type: null, expected a string"},
      {R"({"size_pt": null})", "invalid type: null, expected f32"},
      {R"({"kerning": "metrics"})",
       "unknown variant `metrics`, expected one of `Metrics`, `Optical`, `Off`"},
      // The parameter records name a one-key enumeration's payload "unit".
      {R"({"kerning": {"Optical": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"color": {"mode": {"Rgb": 0}, "c": [0, 0, 0, 0], "alpha": 1}})",
       "invalid type: integer `0`, expected unit"},
      {R"({"style_sheet": -1})", "invalid value: integer `-1`, expected u32"},
      {R"(5)", "invalid type: integer `5`, expected struct CharStyle"},
      {R"({"features": {"ss01": 1}})", "invalid type: map, expected a sequence"},
      {R"({"features": ["liga"]})", R"(invalid type: string "liga", expected struct FontFeature)"},
      {R"({"features": [{"tag": "liga"}]})", "missing field `value`"},
      {R"({"features": [{}]})", "missing field `tag`"},
      {R"({"features": [["ss01"]]})",
       "invalid length 1, expected struct FontFeature with 2 elements"},
      {R"({"features": [["ss01", 1, 2]]})", "invalid length 3, expected fewer elements in array"},
      {R"({"features": [{"tag": "liga", "value": true}]})",
       "invalid type: boolean `true`, expected u16"},
      {R"({"variations": [{"axis": "wght", "value": "650"}]})",
       R"(invalid type: string "650", expected f32)"},
      {R"({"variations": [[]]})",
       "invalid length 0, expected struct FontVariation with 2 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(char_style_from_json_value(J(c.json))), c.error) << c.json;
  }
  // The document's own reader keeps its wording for the same payload.
  EXPECT_EQ(error_of(doc::char_style_from_json_value(J(R"({"kerning": {"Optical": 1}})"))),
            "invalid type: integer `1`, expected unit variant");
}

TEST(ParagraphStyleRecord, DefaultWritesNineKeys) {
  EXPECT_EQ(text_of(doc::paragraph_style_to_json_value(doc::ParagraphStyle{})),
            R"({"align":"Left","auto_leading":1.2000000476837158,"direction":"Auto",)"
            R"("end_indent_pt":0.0,"first_line_indent_pt":0.0,"hyphenate":false,)"
            R"("space_after_pt":0.0,"space_before_pt":0.0,"start_indent_pt":0.0})");
  for (const char* text : {"{}", "[]", R"({"style_sheet": null})"}) {
    auto p = paragraph_style_from_json_value(J(text));
    ASSERT_TRUE(p.ok()) << error_of(p);
    EXPECT_EQ(p.value(), doc::ParagraphStyle{}) << text;
  }
  auto p = paragraph_style_from_json_value(
      J(R"(["JustifyAll", 1, 2, 3, 4, 5, 1.5, {"Rtl": null}, true, 3])"));
  ASSERT_TRUE(p.ok()) << error_of(p);
  EXPECT_EQ(p->align, doc::TextAlign::JustifyAll);
  EXPECT_EQ(p->direction, doc::TextDirection::Rtl);
  EXPECT_EQ(p->style_sheet, 3u);
  auto back = paragraph_style_from_json_value(doc::paragraph_style_to_json_value(p.value()));
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), p.value());
}

TEST(ParagraphStyleRecord, Errors) {
  const ErrorCase cases[] = {
      {R"({"align": "justifyAll"})",
       "unknown variant `justifyAll`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, `JustifyRight`, `JustifyAll`"},
      {R"({"direction": "RTL"})", "unknown variant `RTL`, expected one of `Auto`, `Ltr`, `Rtl`"},
      {R"({"direction": {"Ltr": true}})", "invalid type: boolean `true`, expected unit"},
      {R"({"direction": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"align": null})", "invalid type: null, expected string or map"},
      {R"({"align": {}})", "invalid value: map, expected map with a single key"},
      {R"({"style_sheet": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"hyphenate": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"(["Left", 0, 0, 0, 0, 0, 1.2, "Auto", false, null, 1])",
       "invalid length 11, expected fewer elements in array"},
      {R"("Left")", R"(invalid type: string "Left", expected struct ParagraphStyle)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(paragraph_style_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(TextWarpRecord, WritesNullOrAllKeysAndReadsBack) {
  EXPECT_EQ(text_of(text_warp_to_json_value(std::nullopt)), "null");
  doc::TextWarp w;
  w.style = "flag";
  w.value = -25.0f;
  w.horizontal = false;
  const json::Value v = text_warp_to_json_value(w);
  EXPECT_EQ(text_of(v),
            R"({"horizontal":false,"horizontal_distortion":0.0,"style":"flag","value":-25.0,)"
            R"("vertical_distortion":0.0})");
  auto back = text_warp_from_json_value(v);
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), w);
  auto none = text_warp_from_json_value(J("null"));
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(error_of(text_warp_from_json_value(J(R"({"style": "arc"})"))), "missing field `value`");
}

}  // namespace
}  // namespace av::engine
