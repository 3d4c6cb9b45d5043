#include "text/engine_styles.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

EngineValue parse(std::string_view s) {
  return engine_data_parse({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}).value();
}

const std::vector<std::string> kFonts = {"Arial-BoldMT", "MyriadPro-It"};

TEST(CharStyleFromSheet, KeysOverTheBase) {
  const EngineValue base = parse("<< /Font 1 /FontSize 40 /Tracking 25 /Underline true /FillColor << /Values [ 1 .2 .4 .6 ] >> >>");
  const EngineValue own = parse(
      "<< /Font 0 /AutoLeading false /Leading 50 /BaselineShift -10 /HorizontalScale 1.5 /FauxBold 1 "
      "/Ligatures false /DLigatures true /Swash true /Fractions 1 /Ordinals false /AutoKerning false "
      "/Kerning -50 /FontCaps 2 >>");
  const doc::CharStyle s = char_style_from_style_sheet(&base, own, kFonts, 72.0f / 144.0f);
  EXPECT_EQ(s.postscript_name, std::optional<std::string>("Arial-BoldMT"));
  EXPECT_EQ(s.font_family, "Arial");
  EXPECT_EQ(s.weight, 700);
  EXPECT_FALSE(s.italic);
  EXPECT_EQ(s.size_pt, 20.0f);  // from the base, scaled
  EXPECT_EQ(s.leading_pt, std::optional<float>(25.0f));
  EXPECT_EQ(s.tracking, 25.0f);  // not scaled
  EXPECT_EQ(s.baseline_shift_pt, -5.0f);
  EXPECT_EQ(s.horizontal_scale, 1.5f);
  EXPECT_TRUE(s.faux_bold);
  EXPECT_TRUE(s.underline);
  EXPECT_FALSE(s.ligatures);
  EXPECT_TRUE(s.discretionary_ligatures);
  EXPECT_EQ(s.features, (std::vector<doc::FontFeature>{{"swsh", 1}, {"frac", 1}}));
  EXPECT_EQ(s.kerning, doc::Kerning::Off);
  EXPECT_EQ(s.kern, -50.0f);
  EXPECT_EQ(s.caps, doc::Caps::AllCaps);
  EXPECT_EQ(s.color, (color::Color{color::ColorMode::Rgb, 0.2f, 0.4f, 0.6f, 0.0f, 1.0f}));
}

TEST(CharStyleFromSheet, WrongKindsAndMissingFontsGiveDefaults) {
  const EngineValue base = parse("<< /FontSize 40 >>");
  const EngineValue own = parse("<< /FontSize (big) /Font 2 /Leading 9 /FillColor << /Values [ 1 0 0 ] >> >>");
  const doc::CharStyle s = char_style_from_style_sheet(&base, own, kFonts, 1.0f);
  EXPECT_EQ(s.size_pt, 12.0f);  // the sheet's wrong kind wins over the base
  EXPECT_EQ(s.font_family, "");
  EXPECT_FALSE(s.postscript_name);
  EXPECT_EQ(s.weight, 400);
  EXPECT_FALSE(s.leading_pt);  // Leading only with AutoLeading false
  EXPECT_EQ(s.color, (color::Color{color::ColorMode::Rgb, 0, 0, 0, 0, 1}));
  const EngineValue gray = parse("<< /FillColor << /Values [ .5 .25 ] >> /Font 1 >>");
  const doc::CharStyle g = char_style_from_style_sheet(nullptr, gray, kFonts, 1.0f);
  EXPECT_EQ(g.color, (color::Color{color::ColorMode::Grayscale, 0.25f, 0, 0, 0, 0.5f}));
  EXPECT_TRUE(g.italic);
  EXPECT_EQ(g.font_family, "Myriad Pro");
  const EngineValue cmyk = parse("<< /FillColor << /Values [ 1 .1 .2 .3 .4 ] >> >>");
  EXPECT_EQ(char_style_from_style_sheet(nullptr, cmyk, kFonts, 1.0f).color.mode, color::ColorMode::Cmyk);
}

TEST(ParagraphStyleFromProperties, Table) {
  const std::pair<const char*, doc::TextAlign> aligns[] = {
      {"0", doc::TextAlign::Left},        {"1", doc::TextAlign::Right},
      {"2", doc::TextAlign::Center},      {"3", doc::TextAlign::JustifyLeft},
      {"4", doc::TextAlign::JustifyRight}, {"5", doc::TextAlign::JustifyCenter},
      {"6", doc::TextAlign::JustifyAll},  {"9", doc::TextAlign::Left},
      {"1.9", doc::TextAlign::Right},     {"(x)", doc::TextAlign::Left},
  };
  for (const auto& [j, want] : aligns) {
    const EngineValue v = parse(std::string("<< /Justification ") + j + " >>");
    EXPECT_EQ(paragraph_style_from_properties(nullptr, v, 1.0f).align, want) << j;
  }
  const EngineValue base = parse("<< /SpaceAfter 30 /AutoLeading 1.5 >>");
  const EngineValue own = parse("<< /FirstLineIndent 10 /StartIndent -4 /EndIndent 8 /SpaceBefore 2 /AutoHyphenate 1 >>");
  const doc::ParagraphStyle p = paragraph_style_from_properties(&base, own, 0.5f);
  EXPECT_EQ(p.first_line_indent_pt, 5.0f);
  EXPECT_EQ(p.start_indent_pt, -2.0f);
  EXPECT_EQ(p.end_indent_pt, 4.0f);
  EXPECT_EQ(p.space_before_pt, 1.0f);
  EXPECT_EQ(p.space_after_pt, 15.0f);
  EXPECT_EQ(p.auto_leading, 1.5f);  // a factor: not scaled
  EXPECT_TRUE(p.hyphenate);
  EXPECT_EQ(p.direction, doc::TextDirection::Auto);
}

}  // namespace
}  // namespace av::text
