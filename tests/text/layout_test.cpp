#include "text/layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text/fonts_internal.h"
#include FT_ADVANCES_H
#include "text_test_support.h"

namespace av::text {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(TextParagraphRanges, EachTerminatorEndsAParagraph) {
  const std::pair<std::string, Ranges> cases[] = {
      {"", {{0, 0}}},
      {"a\nb", {{0, 2}, {2, 3}}},
      {"a\r\nb", {{0, 3}, {3, 4}}},
      {"a\r\rb", {{0, 2}, {2, 3}, {3, 4}}},
      {"a\n", {{0, 2}, {2, 2}}},
      {"\n\r\n", {{0, 1}, {1, 3}, {3, 3}}},
      {"ab\x03" "c", {{0, 4}}},
  };
  for (const auto& [text, ranges] : cases) EXPECT_EQ(text_paragraph_ranges(text), ranges) << text;
}

class Layout : public ::testing::Test {
 protected:
  static FontSystem& system() {
    static FontSystem* s = [] {
      auto* sys = new FontSystem();
      sys->fonts = FontCollection::with_builtin_fonts();
      if (auto dejavu = testing::dejavu_sans()) sys->fonts.register_font_file(*dejavu);
      sys->fonts.refresh_defaults();
      return sys;
    }();
    return *s;
  }
  static doc::TextContent content(std::string text, std::string family = "Inter", float size = 10.0f) {
    doc::TextContent c;
    c.text = std::move(text);
    c.font_family = std::move(family);
    c.size_pt = size;
    return c;
  }
  static TextLayout lay(const doc::TextContent& c, float resolution = 72.0f) {
    return layout_text(system(), system().fonts, c, resolution);
  }
  static doc::TextRun run(std::uint64_t len, std::string family = "Inter", float size = 10.0f) {
    doc::TextRun r;
    r.len = len;
    r.style.font_family = std::move(family);
    r.style.size_pt = size;
    return r;
  }
  // The advance of a character in font units scaled to `px`, read with
  // FreeType (an oracle independent of the shaper).
  static float ft_advance(std::string_view family, char32_t c, float px) {
    const FontFace* face = system().fonts.match_face(family, 400, false);
    const OpenFace* of = system().fonts.loaded_faces().open(*face);
    FT_Fixed adv = 0;
    FT_Get_Advance(of->ft, FT_Get_Char_Index(of->ft, c), FT_LOAD_NO_SCALE, &adv);
    return static_cast<float>(adv) * px / static_cast<float>(of->upem);
  }
};

TEST_F(Layout, MonospacedAdvancesAtTheScaleOfTheResolution) {
  const auto l = lay(content("abc def", "JetBrains Mono", 12.0f), 150.0f);
  EXPECT_FLOAT_EQ(l.scale, 150.0f / 72.0f);
  const float px = 12.0f * 150.0f / 72.0f;
  const float adv = ft_advance("JetBrains Mono", 'a', px);
  ASSERT_EQ(l.glyphs.size(), 7u);
  ASSERT_EQ(l.clusters.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(l.glyphs[i].x, adv * static_cast<float>(i), 1e-3f) << i;
    EXPECT_EQ(l.glyphs[i].y, 0.0f);
    EXPECT_EQ(l.clusters[i].start, i);
    EXPECT_EQ(l.clusters[i].end, i + 1);
    EXPECT_NEAR(l.clusters[i].advance, adv, 1e-3f);
  }
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0].start, 0u);
  EXPECT_EQ(l.lines[0].end, 7u);
  EXPECT_NEAR(l.lines[0].x_end, 7 * adv, 1e-3f);
  ASSERT_EQ(l.glyph_runs.size(), 1u);
  EXPECT_FLOAT_EQ(l.glyph_runs[0].font_size_px, px);
}

TEST_F(Layout, FontKerningAppliesOnlyWithMetricsKerning) {
  doc::TextContent c = content("AV");
  const float a = ft_advance("Inter", 'A', 10.0f);
  const auto kerned = lay(c);
  ASSERT_EQ(kerned.glyphs.size(), 2u);
  EXPECT_LT(kerned.glyphs[1].x, a - 0.1f);  // A and V pull together
  c.runs = {run(2)};
  c.runs[0].style.kerning = doc::Kerning::Off;
  const auto plain = lay(c);
  EXPECT_NEAR(plain.glyphs[1].x, a, 1e-3f);
}

TEST_F(Layout, EmptyTextHasOneLineWithDefaultMetrics) {
  const auto l = lay(content("", "Inter", 20.0f));
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0].start, 0u);
  EXPECT_EQ(l.lines[0].end, 0u);
  EXPECT_FLOAT_EQ(l.lines[0].ascent, 16.0f);
  EXPECT_FLOAT_EQ(l.lines[0].descent, 4.0f);
  EXPECT_TRUE(l.glyphs.empty());
  EXPECT_TRUE(l.clusters.empty());
  ASSERT_EQ(l.styles.size(), 1u);
}

TEST_F(Layout, ParagraphsAndForcedBreaks) {
  // A letter and LF: the second, empty paragraph still gets a line.
  const auto two = lay(content("a\n"));
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[0].end, 1u);  // never the terminator
  EXPECT_EQ(two.lines[1].paragraph, 1u);
  EXPECT_EQ(two.lines[1].start, 2u);
  EXPECT_FLOAT_EQ(two.lines[1].baseline, 12.0f);  // 1.2 × 10 px automatic leading
  // U+0003 breaks the line inside one paragraph.
  const auto forced = lay(content("a\x03" "b"));
  ASSERT_EQ(forced.lines.size(), 2u);
  EXPECT_EQ(forced.lines[0].paragraph, 0u);
  EXPECT_EQ(forced.lines[1].paragraph, 0u);
  EXPECT_EQ(forced.lines[1].start, 2u);
  EXPECT_EQ(forced.lines[1].end, 3u);
  EXPECT_FLOAT_EQ(forced.lines[1].baseline, 12.0f);
  ASSERT_EQ(forced.glyphs.size(), 2u);  // the break draws nothing
  EXPECT_EQ(forced.glyphs[1].x, 0.0f);
}

TEST_F(Layout, LeadingAndParagraphSpacing) {
  doc::TextContent c = content("a\nb\nc");
  c.runs = {run(5)};
  c.runs[0].style.leading_pt = 30.0f;
  doc::ParagraphRun p0, p1, p2;
  p0.len = 2, p1.len = 2, p2.len = 1;
  p0.style.space_before_pt = 50.0f;  // before the first line: never applied
  p0.style.space_after_pt = 3.0f;
  p1.style.space_before_pt = 4.0f;
  c.paragraphs = {p0, p1, p2};
  const auto l = lay(c, 144.0f);  // 2 px per point
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_FLOAT_EQ(l.lines[0].baseline, 0.0f);
  EXPECT_FLOAT_EQ(l.lines[1].baseline, 60.0f + 14.0f);
  EXPECT_FLOAT_EQ(l.lines[2].baseline, 134.0f);
}

TEST_F(Layout, DirectionMarkIsInvisibleAndRangesStayInTheText) {
  doc::TextContent c = content("ab");
  doc::ParagraphRun p;
  p.len = 2;
  p.style.direction = doc::TextDirection::Rtl;
  c.paragraphs = {p};
  const auto l = lay(c);
  ASSERT_EQ(l.clusters.size(), 2u);
  for (const auto& cl : l.clusters) {
    EXPECT_LE(cl.end, 2u);
    EXPECT_LT(cl.start, cl.end);
  }
  EXPECT_EQ(l.lines[0].start, 0u);
  EXPECT_EQ(l.lines[0].end, 2u);
  EXPECT_EQ(l.glyphs.size(), 2u);
}

TEST_F(Layout, MixedBidiClustersInVisualOrder) {
  if (!testing::dejavu_sans()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // "abc " then Hebrew shin, lamed, vav, final mem (two bytes each).
  const auto l = lay(content("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
  ASSERT_EQ(l.clusters.size(), 8u);
  const std::uint64_t starts[] = {0, 1, 2, 3, 10, 8, 6, 4};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(l.clusters[i].start, starts[i]) << i;
    EXPECT_EQ(l.clusters[i].rtl, i >= 4) << i;
    if (i > 0) {
      EXPECT_NEAR(l.clusters[i].x, l.clusters[i - 1].x + l.clusters[i - 1].advance, 1e-4f);
    }
  }
  // The Hebrew letters come from the fallback font, in a run of their own.
  ASSERT_EQ(l.glyph_runs.size(), 2u);
  EXPECT_NE(l.glyph_runs[0].font->id(), l.glyph_runs[1].font->id());
}

TEST_F(Layout, ArabicIsJoinedRightToLeft) {
  if (!testing::dejavu_sans()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // seen, lam, alef, meem: lam and alef form one ligature cluster.
  const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
  const auto l = lay(content(salam));
  ASSERT_FALSE(l.clusters.empty());
  for (const auto& c : l.clusters) EXPECT_TRUE(c.rtl);
  EXPECT_EQ(l.clusters.front().end, 8u);  // visually first: the logical end
  EXPECT_EQ(l.clusters.back().start, 0u);
  EXPECT_LT(l.glyphs.size(), 4u);  // the lam-alef ligature
  // The same letters alone are shaped in their isolated forms.
  const auto seen = lay(content("\xD8\xB3"));
  EXPECT_NE(seen.glyphs[0].glyph_id, l.glyphs.back().glyph_id);
}

TEST_F(Layout, CapitalsKeepTheByteLength) {
  doc::TextContent c = content("stra\xC3\x9F" "e");
  c.runs = {run(7)};
  c.runs[0].style.caps = doc::Caps::AllCaps;
  const auto caps = lay(c);
  const auto plain = lay(content("STRA\xC3\x9F" "E"));
  ASSERT_EQ(caps.glyphs.size(), plain.glyphs.size());
  for (std::size_t i = 0; i < caps.glyphs.size(); ++i) {
    EXPECT_EQ(caps.glyphs[i].glyph_id, plain.glyphs[i].glyph_id) << i;
  }
  EXPECT_EQ(caps.clusters.back().end, 7u);
}

TEST_F(Layout, SyntheticSmallCapitalsShrinkLowerCaseOnly) {
  // Space Mono has no small capitals of its own.
  doc::TextContent c = content("Ab", "Space Mono", 10.0f);
  c.runs = {run(2, "Space Mono")};
  c.runs[0].style.caps = doc::Caps::SmallCaps;
  const auto l = lay(c);
  ASSERT_EQ(l.glyph_runs.size(), 2u);
  EXPECT_FLOAT_EQ(l.glyph_runs[0].font_size_px, 10.0f);
  EXPECT_FLOAT_EQ(l.glyph_runs[1].font_size_px, 7.0f);
  const auto upper = lay(content("AB", "Space Mono"));
  EXPECT_EQ(l.glyphs[1].glyph_id, upper.glyphs[1].glyph_id);
}

TEST_F(Layout, PointTextAlignment) {
  struct Case {
    doc::TextAlign align;
    float start_indent;
    float expected_start;  // in units of the visible width v
  };
  const Case cases[] = {{doc::TextAlign::Left, 5.0f, 0.0f},
                        {doc::TextAlign::Center, 5.0f, -0.5f},
                        {doc::TextAlign::Right, 0.0f, -1.0f},
                        {doc::TextAlign::JustifyCenter, 5.0f, -0.5f},
                        {doc::TextAlign::JustifyRight, 0.0f, -1.0f}};
  for (const auto& k : cases) {
    doc::TextContent c = content("Hi there \nmore");
    doc::ParagraphRun p;
    p.len = c.text.size();
    p.style.align = k.align;
    p.style.start_indent_pt = k.start_indent;
    c.paragraphs = {p};
    const auto l = lay(c);
    ASSERT_EQ(l.lines.size(), 2u);
    const auto& line = l.lines[0];
    const float v = line.x_end - line.x_start;  // trailing space excluded
    EXPECT_LT(v, l.clusters[8].x + l.clusters[8].advance - line.x_start);
    const float indent = k.align == doc::TextAlign::Left ? k.start_indent : 0.0f;
    EXPECT_NEAR(line.x_start, indent + k.expected_start * v, 1e-3f) << static_cast<int>(k.align);
  }
}

class BoxLayout : public Layout {
 protected:
  static doc::TextContent boxed(std::string text, float w, float h) {
    doc::TextContent c = content(std::move(text), "JetBrains Mono");
    c.shape.frame = doc::TextShape::Box{10.0f, 20.0f, w, h};
    return c;
  }
};

TEST_F(BoxLayout, WrapsAtWordsWithinTheWidth) {
  const float adv = ft_advance("JetBrains Mono", 'a', 10.0f);  // 6 px
  const auto l = lay(boxed("aaa bbb ccc", 7.5f * adv, 100.0f));
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[0].start, 0u);
  EXPECT_EQ(l.lines[0].end, 8u);  // the trailing space stays on the line
  EXPECT_EQ(l.lines[1].start, 8u);
  EXPECT_EQ(l.lines[1].end, 11u);
  EXPECT_FLOAT_EQ(l.lines[0].x_start, 10.0f);
  EXPECT_NEAR(l.lines[0].x_end, 10.0f + 7 * adv, 1e-3f);
  EXPECT_EQ(l.clusters[8].line, 1u);
  EXPECT_FLOAT_EQ(l.clusters[8].x, 10.0f);
  // The first baseline sits at the top of "d" below the box's top.
  EXPECT_GT(l.lines[0].baseline, 20.0f);
  EXPECT_LT(l.lines[0].baseline, 20.0f + l.lines[0].ascent);
  // A word longer than the box breaks inside the word.
  const auto narrow = lay(boxed("abcdefgh", 3.5f * adv, 100.0f));
  ASSERT_EQ(narrow.lines.size(), 3u);
  EXPECT_EQ(narrow.lines[1].start, 3u);
}

TEST_F(BoxLayout, JustifiedLinesFillTheWidthButNotTheLast) {
  const float adv = ft_advance("JetBrains Mono", 'a', 10.0f);
  doc::TextContent c = boxed("aa b cc dd", 8.5f * adv, 100.0f);
  doc::ParagraphRun p;
  p.len = c.text.size();
  p.style.align = doc::TextAlign::JustifyLeft;
  c.paragraphs = {p};
  const auto l = lay(c);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_NEAR(l.lines[0].x_end, 10.0f + 8.5f * adv, 1e-3f);
  EXPECT_NEAR(l.lines[1].x_end - l.lines[1].x_start, 2 * adv, 1e-3f);
}

TEST_F(BoxLayout, LinesBelowTheBoxAreDropped) {
  // Room for one line: the second line of the first paragraph is dropped and
  // the next paragraph does not come back at the top.
  const float adv = ft_advance("JetBrains Mono", 'a', 10.0f);
  const auto l = lay(boxed("aaa bbb\nccc", 4.5f * adv, 14.0f));
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(l.lines[0].end, 4u);
  // Not even one line fits: that paragraph has none, and the next one tries
  // again at the top.
  doc::TextContent c = boxed("A\nb", 100.0f, 14.0f);
  c.runs = {run(2, "JetBrains Mono", 40.0f), run(1, "JetBrains Mono", 10.0f)};
  const auto retry = lay(c);
  ASSERT_EQ(retry.lines.size(), 1u);
  EXPECT_EQ(retry.lines[0].paragraph, 1u);
  EXPECT_LT(retry.lines[0].baseline, 34.0f);
}

TEST_F(Layout, PostScriptNameOverridesTheFamily) {
  doc::TextContent c = content("x");
  c.runs = {run(1, "Inter")};
  c.runs[0].style.postscript_name = "SpaceMono-Bold";
  const auto l = lay(c);
  ASSERT_EQ(l.styles.size(), 1u);
  EXPECT_EQ(l.styles[0].font_family, "Space Mono");
  EXPECT_EQ(l.styles[0].weight, 700);
  // A guess is taken only when the run's own family is missing.
  c.runs[0].style.postscript_name = "Newsreader-Black";
  EXPECT_EQ(lay(c).styles[0].font_family, "Inter");
  c.runs[0].style.font_family = "Missing Family";
  const auto guessed = lay(c);
  EXPECT_EQ(guessed.styles[0].font_family, "Newsreader");
  EXPECT_EQ(guessed.styles[0].weight, 900);
}

TEST_F(Layout, DecorationsFollowTheRun) {
  doc::TextContent c = content("ab cd");
  c.runs = {run(2), run(3)};
  c.runs[0].style.underline = true;
  c.runs[1].style.strikethrough = true;
  const auto l = lay(c);
  ASSERT_EQ(l.decorations.size(), 2u);
  const auto& u = l.decorations[0];
  const auto& s = l.decorations[1];
  EXPECT_EQ(u.style, 0u);
  EXPECT_EQ(s.style, 1u);
  EXPECT_FLOAT_EQ(u.x0, 0.0f);
  EXPECT_NEAR(u.x1, l.clusters[2].x, 1e-4f);
  EXPECT_GT(u.y0, 0.0f);  // below the baseline
  EXPECT_GE(u.y1 - u.y0, 1.0f);
  EXPECT_LT(s.y0, 0.0f);  // above it
  EXPECT_NEAR(s.x1, l.lines[0].x_end, 1e-4f);
}

TEST_F(Layout, HorizontalScaleWidensClustersAndGlyphs) {
  doc::TextContent c = content("aaa", "JetBrains Mono");
  c.runs = {run(3, "JetBrains Mono")};
  c.runs[0].style.horizontal_scale = 2.0f;
  const float adv = ft_advance("JetBrains Mono", 'a', 10.0f);
  const auto l = lay(c);
  ASSERT_EQ(l.glyphs.size(), 3u);
  EXPECT_NEAR(l.glyphs[2].x, 4 * adv, 1e-3f);
  EXPECT_NEAR(l.clusters[1].x, 2 * adv, 1e-3f);
  EXPECT_NEAR(l.lines[0].x_end, 6 * adv, 1e-3f);
}

}  // namespace
}  // namespace av::text
