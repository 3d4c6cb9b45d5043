#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/cjk.h"
#include "text/fonts_internal.h"
#include "text/layout.h"
#include "text_test_support.h"

namespace av::text {
namespace {

TEST(CjkScript, Ranges) {
  using S = CjkScript;
  const std::pair<char32_t, std::optional<S>> cases[] = {
      {0x3042, S::Kana},   {0x30FC, S::Kana},   {0xAC00, S::Hangul}, {0x3131, S::Hangul},
      {0x3105, S::Bopomofo}, {0x4E00, S::Han},  {0x3001, S::Han},    {0xFF01, S::Han},
      {0x20000, S::Han},   {0xFFA0, S::Hangul}, {0xFF65, S::Kana},   {0xFF64, S::Han},
      {0x41, std::nullopt}, {0xFFF0, std::nullopt}, {0xE000, std::nullopt},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(cjk_script_of(c), want) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(CjkFontFiles, UnderTheWindowsFolder) {
  testing::EnvGuard env;
  env.set("WINDIR", std::string("D:\\Win"));
  EXPECT_EQ(cjk_font_files(CjkVariant::Korean),
            (std::vector<FontFileCandidate>{{"D:\\Win\\Fonts\\malgun.ttf", ""}, {"D:\\Win\\Fonts\\gulim.ttc", ""}}));
  EXPECT_EQ(cjk_font_files(CjkVariant::Japanese)[2], (FontFileCandidate{"D:\\Win\\Fonts\\meiryo.ttc", "Meiryo"}));
  env.set("WINDIR", std::nullopt);
  EXPECT_EQ(unicode_fallback_font_files(),
            (std::vector<FontFileCandidate>{{"C:\\Windows\\Fonts\\ARIALUNI.TTF", ""}}));
  env.set("WINDIR", std::string("bad\xFF"));
  EXPECT_EQ(cjk_font_files(CjkVariant::SimplifiedChinese)[0].path, "C:\\Windows\\Fonts\\msyh.ttc");
}

TEST(CjkFontFiles, FaceOfACollectionByFamily) {
  const auto path = testing::noto_cjk();
  if (!path) GTEST_SKIP() << "Noto Sans CJK is not installed";
  std::ifstream in(*path, std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  const std::uint32_t kr = ttc_face_index_for_family(data, "Noto Sans CJK KR");
  EXPECT_GT(kr, 0u);
  EXPECT_NE(ttc_face_index_for_family(data, "Noto Sans CJK SC"), kr);
  EXPECT_EQ(ttc_face_index_for_family(data, "noto sans cjk kr"), 0u);  // case matters
  const std::vector<std::uint8_t> single(data.begin() + 4, data.end());
  EXPECT_EQ(ttc_face_index_for_family(single, "Noto Sans CJK KR"), 0u);
  EXPECT_EQ(ttc_face_index_for_family({}, "x"), 0u);
}

class Vertical : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::noto_cjk()) GTEST_SKIP() << "Noto Sans CJK is not installed";
  }
  static FontSystem& system() {
    static FontSystem* s = [] {
      auto* sys = new FontSystem();
      sys->fonts = FontCollection::with_builtin_fonts();
      if (auto noto = testing::noto_cjk()) sys->fonts.register_font_file(*noto);
      sys->fonts.refresh_defaults();
      return sys;
    }();
    return *s;
  }
  static doc::TextContent content(std::string text) {
    doc::TextContent c;
    c.text = std::move(text);
    c.font_family = "Inter";
    c.size_pt = 20.0f;
    c.orientation = doc::TextOrientation::Vertical;
    return c;
  }
  static TextLayout lay(const doc::TextContent& c) { return layout_text(system(), system().fonts, c, 72.0f); }
};

TEST_F(Vertical, LatinLiesOnItsSideAndKanjiStandsUpright) {
  // "Ab" then two kanji.
  const auto l = lay(content("Ab\xE6\xBC\xA2\xE5\xAD\x97"));
  ASSERT_EQ(l.orientation, 1);
  ASSERT_EQ(l.glyphs.size(), 4u);
  EXPECT_EQ(l.glyphs[0].mode, 2);
  EXPECT_EQ(l.glyphs[1].mode, 2);
  EXPECT_EQ(l.glyphs[2].mode, 1);
  EXPECT_EQ(l.glyphs[3].mode, 1);
  // The column is centred on x 0: an upright glyph's box straddles it.
  EXPECT_NEAR(l.glyphs[2].x, -10.0f, 0.01f);  // a full-width advance of 20 px
  // Down the column: each glyph below the one before.
  EXPECT_GT(l.glyphs[3].y, l.glyphs[2].y);
  EXPECT_EQ(l.lines[0].ascent, 10.0f);
  EXPECT_EQ(l.lines[0].descent, 10.0f);
  // Sideways glyphs: x from the baseline offset, y along the column.
  EXPECT_NEAR(l.glyphs[1].y, l.clusters[1].x, 1e-4f);
}

TEST_F(Vertical, LongVowelMarkTakesItsVerticalAlternate) {
  const auto l = lay(content("\xE3\x83\xBC"));  // U+30FC
  ASSERT_EQ(l.glyphs.size(), 1u);
  EXPECT_EQ(l.glyphs[0].mode, 1);
  doc::TextContent h = content("\xE3\x83\xBC");
  h.orientation = doc::TextOrientation::Horizontal;
  EXPECT_NE(lay(h).glyphs[0].glyph_id, l.glyphs[0].glyph_id);
  // Half-width katakana lie on their side.
  EXPECT_EQ(lay(content("\xEF\xBD\xB6")).glyphs[0].mode, 2);  // U+FF76
}

TEST_F(Vertical, PunctuationIsSqueezed) {
  // Ideographic full stop, left corner bracket, hiragana a.
  const auto a = lay(content("\xE3\x80\x82\xE3\x80\x8C\xE3\x81\x82"));
  ASSERT_EQ(a.clusters.size(), 3u);
  const float stop = a.clusters[0].advance;
  EXPECT_NEAR(a.clusters[1].x, stop - 0.5f * stop, 1e-3f);
  EXPECT_NEAR(a.clusters[2].x, stop + a.clusters[1].advance - 0.5f * stop, 1e-3f);
  // Two opening brackets: the second moves by half its own advance.
  const auto b = lay(content("\xE3\x80\x8C\xE3\x80\x8C\xE3\x81\x82"));
  ASSERT_EQ(b.clusters.size(), 3u);
  EXPECT_NEAR(b.clusters[1].x, b.clusters[0].advance - 0.5f * b.clusters[1].advance, 1e-3f);
  EXPECT_NEAR(b.lines[0].x_end - b.lines[0].x_start,
              b.clusters[0].advance + b.clusters[1].advance + b.clusters[2].advance -
                  0.5f * b.clusters[1].advance,
              1e-3f);
}

TEST_F(Vertical, ColumnsRunRightToLeft) {
  const auto l = lay(content("\xE6\xBC\xA2\n\xE5\xAD\x97"));
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[0].baseline, 0.0f);
  EXPECT_FLOAT_EQ(l.lines[1].baseline, 24.0f);  // one leading further left
  EXPECT_NEAR(l.glyphs[1].x, -24.0f - 10.0f, 0.01f);
  // A box as wide as one column: the second column is dropped.
  doc::TextContent box = content("\xE6\xBC\xA2\n\xE5\xAD\x97");
  box.shape.frame = doc::TextShape::Box{0, 0, 25, 200};
  const auto b = lay(box);
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_FLOAT_EQ(b.lines[0].baseline, 10.0f - 25.0f);  // centre half a column inside the right edge
}

TEST_F(Vertical, DecorationsRunAlongTheColumn) {
  doc::TextContent c = content("\xE6\xBC\xA2\xE5\xAD\x97");
  doc::TextRun r;
  r.len = 6;
  r.style.font_family = "Inter";
  r.style.size_pt = 20.0f;
  r.style.underline = true;
  c.runs = {r};
  const auto l = lay(c);
  ASSERT_EQ(l.decorations.size(), 1u);
  EXPECT_FLOAT_EQ(l.decorations[0].x0, 10.0f);
  EXPECT_FLOAT_EQ(l.decorations[0].y0, 0.0f);
  EXPECT_NEAR(l.decorations[0].y1, l.lines[0].x_end, 1e-3f);
}

}  // namespace
}  // namespace av::text
