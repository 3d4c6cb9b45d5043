#include <gtest/gtest.h>

#include <limits>

#include "doc/text.h"
#include "doc/text_style_json.h"
#include "json/reader.h"
#include "json/writer.h"

using namespace av::doc;
using av::json::Object;
using av::json::Value;

namespace {

Value parse(std::string_view text) {
  return av::json::parse(text).value();
}
Object obj(std::string_view text) {
  return parse(text).as_object();
}

CharStyle with_size(float size) {
  CharStyle s;
  s.size_pt = size;
  return s;
}

std::vector<std::uint64_t> lengths(const std::vector<TextRun>& runs) {
  std::vector<std::uint64_t> out;
  for (const auto& r : runs) out.push_back(r.len);
  return out;
}

}  // namespace

TEST(RunNormalisation, Table) {
  struct Case {
    std::string text;
    std::vector<std::uint64_t> stored;
    std::vector<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"abc", {1, 1}, {1, 2}},
      {"abc", {2, 5, 4}, {2, 1}},
      {"abc", {0, 0, 3}, {3}},
      {"abc", {0, 0}, {3}},
      {"\xC3\xA9x", {1, 1}, {2, 1}},  // a two-byte character, then one byte
      {"abc", {std::numeric_limits<std::uint64_t>::max()}, {3}},
      {"abc", {1, std::numeric_limits<std::uint64_t>::max(), 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    TextContent t;
    t.text = c.text;
    for (std::size_t i = 0; i < c.stored.size(); ++i)
      t.runs.push_back(TextRun{c.stored[i], with_size(float(i + 1))});
    EXPECT_EQ(lengths(text_runs_normalized(t)), c.expected) << c.text;
  }
  // The third stored run's style survives when the first two are empty.
  TextContent t;
  t.text = "abc";
  t.runs = {TextRun{0, with_size(1)}, TextRun{0, with_size(2)}, TextRun{3, with_size(3)}};
  EXPECT_EQ(text_runs_normalized(t)[0].style.size_pt, 3.0f);
}

TEST(RunNormalisation, EmptyTextAndFallbacks) {
  TextContent t;
  t.font_family = "Inter";
  t.size_pt = 30;
  t.color = Color{ColorMode::Rgb, 1, 0, 0, 0, 1};
  auto runs = text_runs_normalized(t);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].len, 0u);
  EXPECT_EQ(runs[0].style.font_family, "Inter");
  EXPECT_EQ(runs[0].style.size_pt, 30.0f);
  EXPECT_EQ(runs[0].style.color, t.color);
  EXPECT_EQ(runs[0].style.weight, 400);
  auto paras = paragraph_runs_normalized(t);
  ASSERT_EQ(paras.size(), 1u);
  EXPECT_EQ(paras[0].len, 0u);
  EXPECT_EQ(paras[0].style.auto_leading, 1.2f);

  t.runs = {TextRun{5, with_size(9)}};
  runs = text_runs_normalized(t);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].len, 0u);
  EXPECT_EQ(runs[0].style.size_pt, 9.0f);

  t.text = "hello";
  t.runs = {TextRun{0, with_size(9)}};
  runs = text_runs_normalized(t);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].len, 5u);
  EXPECT_EQ(runs[0].style.size_pt, 30.0f);  // the fallback
}

TEST(TextDefaults, FirstRunAndStyleNames) {
  TextContent t;
  text_defaults_from_first_run(t);
  EXPECT_EQ(t.size_pt, 12.0f);
  CharStyle s;
  s.font_family = "Noto";
  s.size_pt = 40;
  t.runs.push_back(TextRun{3, s});
  text_defaults_from_first_run(t);
  EXPECT_EQ(t.font_family, "Noto");
  EXPECT_EQ(t.size_pt, 40.0f);

  TextStyles styles = text_styles_default();
  EXPECT_EQ(unique_style_name(styles, StyleKind::Character, "Character Style"),
            "Character Style 1");
  styles.character.push_back(CharacterStyleDef{1, "Character Style 1", {}});
  styles.character.push_back(CharacterStyleDef{2, "Character Style 3", {}});
  EXPECT_EQ(unique_style_name(styles, StyleKind::Character, "Character Style"),
            "Character Style 2");
  EXPECT_EQ(unique_style_name(styles, StyleKind::Paragraph, "Character Style"),
            "Character Style 1");
}

TEST(StyleJson, WriterForms) {
  const Value p = paragraph_style_to_json_value(ParagraphStyle{});
  EXPECT_EQ(av::json::to_string(p),
            "{\"align\":\"Left\",\"auto_leading\":1.2000000476837158,\"direction\":\"Auto\",\"end_"
            "indent_pt\":0.0,"
            "\"first_line_indent_pt\":0.0,\"hyphenate\":false,\"space_after_pt\":0.0,\"space_"
            "before_pt\":0.0,"
            "\"start_indent_pt\":0.0}");
  CharStyle c;
  c.style_sheet = 4;
  c.features.push_back(FontFeature{"liga", 1});
  c.size_pt = std::numeric_limits<float>::quiet_NaN();
  const Value cv = char_style_to_json_value(c);
  EXPECT_EQ(cv.find("style_sheet")->as_u64(), 4u);
  EXPECT_TRUE(cv.find("size_pt")->is_null());
  EXPECT_TRUE(cv.find("postscript_name")->is_null());
  EXPECT_EQ(av::json::to_string(*cv.find("features")), "[{\"tag\":\"liga\",\"value\":1}]");
  EXPECT_EQ(av::json::to_string(*cv.find("color")),
            "{\"alpha\":1.0,\"c\":[0.0,0.0,0.0,0.0],\"mode\":\"Rgb\"}");
  EXPECT_EQ(cv.find("weight")->as_u64(), 400u);
  EXPECT_EQ(cv.as_object().size(), 25u);
}

TEST(StyleJson, RoundTripAndReaderShapes) {
  CharStyle c;
  c.font_family = "Inter";
  c.postscript_name = "Inter-Bold";
  c.leading_pt = 14.5f;
  c.kerning = Kerning::Off;
  c.variations.push_back(FontVariation{"wght", 650});
  c.style_sheet = 9;
  auto back = char_style_from_json_value(char_style_to_json_value(c));
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back.value(), c);

  EXPECT_EQ(char_style_from_json_value(parse("{}")).value(), CharStyle{});
  EXPECT_EQ(paragraph_style_from_json_value(parse("{}")).value(), ParagraphStyle{});
  auto centred = paragraph_style_from_json_value(parse("[\"Center\"]"));
  ASSERT_TRUE(centred.ok());
  EXPECT_EQ(centred.value().align, TextAlign::Center);
  EXPECT_EQ(centred.value().auto_leading, 1.2f);
  EXPECT_EQ(char_style_from_json_value(parse("{\"unknown\": [1, {}]}")).value(), CharStyle{});
}

TEST(StyleJson, ReaderErrors) {
  struct Case {
    bool paragraph;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {true, "[\"Left\",0,0,0,0,0,1.2,\"Auto\",false,null,1]",
       "invalid length 11, expected fewer elements in array"},
      {true, "5", "invalid type: integer `5`, expected struct ParagraphStyle"},
      {false, "\"x\"", "invalid type: string \"x\", expected struct CharStyle"},
      {true, "{\"align\": \"center\"}",
       "unknown variant `center`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
       "`JustifyCenter`, "
       "`JustifyRight`, `JustifyAll`"},
      {true, "{\"align\": {\"Center\": 1}}", "invalid type: integer `1`, expected unit variant"},
      {true, "{\"align\": {}}", "invalid value: map, expected map with a single key"},
      {true, "{\"align\": 3}", "invalid type: integer `3`, expected string or map"},
      {false, "{\"weight\": 700.5}", "invalid type: floating point `700.5`, expected u16"},
      {false, "{\"weight\": 70000}", "invalid value: integer `70000`, expected u16"},
      {false, "{\"weight\": -1}", "invalid value: integer `-1`, expected u16"},
      {false, "{\"style_sheet\": 4294967296}", "invalid value: integer `4294967296`, expected u32"},
      {false, "{\"size_pt\": null}", "invalid type: null, expected f32"},
      {false, "{\"italic\": 1}", "invalid type: integer `1`, expected a boolean"},
      {false, "{\"font_family\": 1}", "invalid type: integer `1`, expected a string"},
      {false, "{\"features\": {}}", "invalid type: map, expected a sequence"},
      {false, "{\"features\": [{\"tag\": \"liga\"}]}", "missing field `value`"},
      {false, "{\"features\": [[\"liga\"]]}",
       "invalid length 1, expected struct FontFeature with 2 elements"},
      {false, "{\"variations\": [{\"value\": 1}]}", "missing field `axis`"},
      {false, "{\"color\": {}}", "missing field `mode`"},
      {false, "{\"color\": {\"c\": [0,0,0,0], \"alpha\": 1}}", "missing field `mode`"},
      {false, "{\"color\": {\"mode\": \"Rgb\", \"c\": [1,0,0], \"alpha\": 1}}",
       "invalid length 3, expected an array of length 4"},
      {false, "{\"color\": {\"mode\": \"Rgb\", \"c\": [1,0,0,0,0], \"alpha\": 1}}",
       "invalid length 5, expected fewer elements in array"},
      {false, "{\"color\": [\"Rgb\", [0,0,0,0]]}",
       "invalid length 2, expected struct Color with 3 elements"},
      {false, "{\"color\": \"#ff0000\"}",
       "invalid type: string \"#ff0000\", expected struct Color"},
      // Keys are visited in order: "color" sorts before "weight".
      {false, "{\"weight\": -1, \"color\": 5}", "invalid type: integer `5`, expected struct Color"},
  };
  for (const Case& c : cases) {
    std::string err = c.paragraph ? paragraph_style_from_json_value(parse(c.json)).error().message()
                                  : char_style_from_json_value(parse(c.json)).error().message();
    EXPECT_EQ(err, c.error) << c.json;
  }
  EXPECT_EQ(color_from_json_value(parse("{}")).error().message(), "missing field `mode`");
  auto cmyk = color_from_json_value(
      parse("{\"mode\": {\"Cmyk\": null}, \"c\": [0, 0, 0, 1], \"alpha\": 0.5, \"x\": 1}"));
  ASSERT_TRUE(cmyk.ok());
  EXPECT_EQ(cmyk.value(), (Color{ColorMode::Cmyk, 0, 0, 0, 1, 0.5f}));
}

TEST(StylePatch, Rules) {
  ParagraphStyle base;
  EXPECT_EQ(patch_paragraph_style(base, obj("{\"align\": \"center\"}")).error().message(),
            "unknown variant `center`, expected one of `Left`, `Center`, `Right`, `JustifyLeft`, "
            "`JustifyCenter`, `JustifyRight`, `JustifyAll`");
  EXPECT_EQ(patch_paragraph_style(base, obj("{\"align\": {\"Center\": null}}")).value().align,
            TextAlign::Center);
  EXPECT_EQ(patch_paragraph_style(base, obj("{\"size_pt\": 3}")).error().message(),
            "unknown style attribute \"size_pt\"");

  CharStyle c;
  c.leading_pt = 20;
  c.postscript_name = "X";
  c.language = "en";
  c.style_sheet = 3;
  auto r = patch_char_style(
      c, obj("{\"leading_pt\": null, \"postscript_name\": null, \"language\": null, "
             "\"weight\": 700, \"style_sheet\": 99}"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_FALSE(r.value().leading_pt.has_value());
  EXPECT_FALSE(r.value().postscript_name.has_value());
  EXPECT_FALSE(r.value().language.has_value());
  EXPECT_EQ(r.value().weight, 700);
  EXPECT_EQ(r.value().style_sheet, 3u);  // a patch never changes the sheet
  EXPECT_EQ(patch_char_style(c, obj("{\"style_sheet\": null}")).value(), c);
  EXPECT_EQ(patch_char_style(c, obj("{\"align\": \"Left\"}")).error().message(),
            "unknown style attribute \"align\"");
  EXPECT_EQ(patch_char_style(c, obj("{\"sz\\n\\\"\\u0001\": 1}")).error().message(),
            "unknown style attribute \"sz\\n\\\"\\u{1}\"");
  EXPECT_EQ(patch_char_style(c, obj("{\"weight\": 700.5}")).error().message(),
            "invalid type: floating point `700.5`, expected u16");

  // Whole replacement of nested values.
  CharStyle f = c;
  f.features = {FontFeature{"liga", 1}, FontFeature{"kern", 0}};
  EXPECT_TRUE(patch_char_style(f, obj("{\"features\": []}")).value().features.empty());
  auto red = patch_char_style(
      f, obj("{\"color\": {\"mode\": \"Rgb\", \"c\": [1, 0, 0, 0], \"alpha\": 1}}"));
  EXPECT_EQ(red.value().color, (Color{ColorMode::Rgb, 1, 0, 0, 0, 1}));
  EXPECT_EQ(patch_char_style(f, obj("{\"color\": {\"c\": [1, 0, 0, 0], \"alpha\": 1}}")).error().message(),
            "missing field `mode`");

  // A NaN in the base cannot survive the write-and-read trip.
  CharStyle nan;
  nan.tracking = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(patch_char_style(nan, Object{}).error().message(), "invalid type: null, expected f32");
  EXPECT_TRUE(patch_char_style(nan, obj("{\"tracking\": 0}")).ok());
}

TEST(StyleSheets, ResolveOverridesRebase) {
  TextStyles styles = text_styles_default();
  styles.basic.char_attrs = obj("{\"size_pt\": 10}");
  styles.paragraph.push_back(
      ParagraphStyleDef{5, "Body", obj("{\"align\": \"Right\"}"), obj("{\"italic\": true}")});
  styles.character.push_back(CharacterStyleDef{7, "Strong", obj("{\"weight\": 700}")});
  styles.character.push_back(CharacterStyleDef{8, "Broken", obj("{\"weight\": \"bold\"}")});

  CharStyle r = resolve_char_style(styles, 5, 7, "Inter");
  EXPECT_EQ(r.font_family, "Inter");
  EXPECT_EQ(r.size_pt, 10.0f);
  EXPECT_TRUE(r.italic);
  EXPECT_EQ(r.weight, 700);
  EXPECT_EQ(r.style_sheet, 7u);
  CharStyle missing = resolve_char_style(styles, 5, 42, "Inter");
  EXPECT_FALSE(missing.style_sheet.has_value());
  EXPECT_EQ(missing.weight, 400);
  // A sheet whose attributes do not read is skipped, but still chosen.
  CharStyle broken = resolve_char_style(styles, std::nullopt, 8, "Inter");
  EXPECT_EQ(broken.weight, 400);
  EXPECT_EQ(broken.style_sheet, 8u);

  ParagraphStyle p0 = resolve_paragraph_style(styles, 0);
  EXPECT_FALSE(p0.style_sheet.has_value());
  ParagraphStyle p5 = resolve_paragraph_style(styles, 5);
  EXPECT_EQ(p5.align, TextAlign::Right);
  EXPECT_EQ(p5.style_sheet, 5u);

  EXPECT_TRUE(char_style_overrides(styles, r, 5, "Inter").empty());
  CharStyle mine = r;
  mine.size_pt = 33;
  const Object ov = char_style_overrides(styles, mine, 5, "Inter");
  EXPECT_EQ(av::json::to_string(Value(ov)), "{\"size_pt\":33.0}");
  EXPECT_FALSE(ov.contains("style_sheet"));

  // Re-basing keeps the override and takes the new sheet's family.
  TextStyles newer = styles;
  newer.character[0].attrs = obj("{\"font_family\": \"Serif\"}");
  CharStyle rebased = rebase_char_style(newer, styles, mine, 5, 5, 7, "Inter");
  EXPECT_EQ(rebased.font_family, "Serif");
  EXPECT_EQ(rebased.size_pt, 33.0f);
  EXPECT_EQ(rebased.weight, 400);
  EXPECT_EQ(rebased.style_sheet, 7u);

  ParagraphStyle pmine = p5;
  pmine.space_after_pt = 4;
  EXPECT_EQ(av::json::to_string(Value(paragraph_style_overrides(styles, pmine))),
            "{\"space_after_pt\":4.0}");
  ParagraphStyle prebased = rebase_paragraph_style(styles, styles, pmine, 0);
  EXPECT_EQ(prebased.align, TextAlign::Left);
  EXPECT_EQ(prebased.space_after_pt, 4.0f);
  EXPECT_FALSE(prebased.style_sheet.has_value());
}
