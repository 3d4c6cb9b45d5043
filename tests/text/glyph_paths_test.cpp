#include "text/glyph_paths.h"

#include <gtest/gtest.h>

#include "text/glyph_preview.h"
#include "text/fonts_internal.h"
#include "text_test_support.h"

namespace av::text {
namespace {

using Kind = PathElement::Kind;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

class GlyphOutlines : public ::testing::Test {
 protected:
  static FontSystem& system() {
    static FontSystem* s = [] {
      auto* sys = new FontSystem();
      sys->fonts = FontCollection::with_builtin_fonts();
      return sys;
    }();
    return *s;
  }
  static TextLayout lay(std::string text, std::string family, doc::CharStyle style = {}) {
    doc::TextContent c;
    c.text = std::move(text);
    style.font_family = std::move(family);
    style.size_pt = 20.0f;
    c.font_family = style.font_family;
    c.runs = {doc::TextRun{c.text.size(), style}};
    return layout_text(system(), system().fonts, c, 72.0f);
  }
  static std::size_t count(const GlyphPath& p, Kind k) {
    return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [k](const PathElement& e) { return e.kind == k; }));
  }
};

TEST_F(GlyphOutlines, OnePathPerInkedGlyphWithTheFontsCurveKinds) {
  EXPECT_TRUE(text_layout_glyph_paths(TextLayout{}, kIdentity, nullptr).empty());
  EXPECT_TRUE(text_layout_glyph_paths(lay("  ", "Inter"), kIdentity, nullptr).empty());
  const auto tt = text_layout_glyph_paths(lay("o o", "JetBrains Mono"), kIdentity, nullptr);
  ASSERT_EQ(tt.size(), 2u);  // the space leaves no entry
  EXPECT_GT(count(tt[0], Kind::Quad), 0u);  // TrueType: quadratic
  EXPECT_EQ(count(tt[0], Kind::Cubic), 0u);
  EXPECT_EQ(tt[0].front().kind, Kind::Move);
  EXPECT_EQ(tt[0].back().kind, Kind::Close);
  EXPECT_EQ(count(tt[0], Kind::Move), count(tt[0], Kind::Close));
  const auto cff = text_layout_glyph_paths(lay("o", "Inter"), kIdentity, nullptr);
  ASSERT_EQ(cff.size(), 1u);
  EXPECT_GT(count(cff[0], Kind::Cubic), 0u);  // CFF: cubic
  EXPECT_EQ(count(cff[0], Kind::Quad), 0u);
}

TEST_F(GlyphOutlines, PointsFollowThePlacementAndTheTransform) {
  doc::CharStyle s;
  s.vertical_scale = 2.0f;
  s.baseline_shift_pt = 3.0f;
  s.faux_bold = true;   // never in paths
  s.underline = true;
  const TextLayout l = lay("I", "Space Mono", s);
  const auto plain = text_layout_glyph_paths(lay("I", "Space Mono"), kIdentity, nullptr);
  const auto paths = text_layout_glyph_paths(l, kIdentity, nullptr);
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(paths[0].size(), plain[0].size());
  // Outline height v lands at y − v × 2 − 3.
  for (std::size_t i = 0; i < paths[0].size(); ++i) {
    for (std::size_t k = 0; k < paths[0][i].points.size(); ++k) {
      const double v = -plain[0][i].points[k][1];
      EXPECT_NEAR(paths[0][i].points[k][1], -2 * v - 3, 1e-9);
      EXPECT_NEAR(paths[0][i].points[k][0], plain[0][i].points[k][0], 1e-9);
    }
  }
  const auto moved = text_layout_glyph_paths(l, {2, 0, 0, 2, 10, 20}, nullptr);
  EXPECT_NEAR(moved[0][0].points[0][0], 2 * paths[0][0].points[0][0] + 10, 1e-9);
  EXPECT_NEAR(moved[0][0].points[0][1], 2 * paths[0][0].points[0][1] + 20, 1e-9);
}

TEST_F(GlyphOutlines, WarpMovesPointsButKeepsElements) {
  const TextLayout l = lay("IH", "Space Mono");
  TextWarpParams w;
  w.centre = {10, -7};
  w.half_size = {12, 8};
  w.bend = 0.5;
  w.style = 2;
  const auto flat = text_layout_glyph_paths(l, kIdentity, nullptr);
  const auto bent = text_layout_glyph_paths(l, kIdentity, &w);
  ASSERT_EQ(bent.size(), flat.size());
  bool moved = false;
  for (std::size_t g = 0; g < flat.size(); ++g) {
    ASSERT_EQ(bent[g].size(), flat[g].size());
    for (std::size_t i = 0; i < flat[g].size(); ++i) {
      EXPECT_EQ(bent[g][i].kind, flat[g][i].kind);
      moved = moved || bent[g][i].points != flat[g][i].points;
    }
  }
  EXPECT_TRUE(moved);
}

TEST_F(GlyphOutlines, PreviewMasks) {
  doc::CharStyle s;
  s.font_family = "Inter";
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 4}, {1, 4}, {4, 4}, {5, 5}, {600, 512}};
  for (const auto& [req, want] : sizes) {
    const GlyphMask m = glyph_preview_mask(system(), s, U'A', req);
    EXPECT_EQ(m.size, want);
    EXPECT_EQ(m.alpha.size(), std::size_t{want} * want);
  }
  const GlyphMask space = glyph_preview_mask(system(), s, U' ', 32);
  EXPECT_TRUE(std::all_of(space.alpha.begin(), space.alpha.end(), [](std::uint8_t a) { return a == 0; }));
  const GlyphMask a = glyph_preview_mask(system(), s, U'H', 40);
  // Centred: the ink's left and right margins match within a pixel.
  int first = 40, last = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (a.alpha[static_cast<std::size_t>(y * 40 + x)] > 128) first = std::min(first, x), last = std::max(last, x);
    }
  }
  EXPECT_NEAR(first, 39 - last, 2);
  // Decorations, shift and tracking are left out.
  doc::CharStyle deco = s;
  deco.underline = true;
  deco.baseline_shift_pt = 5;
  deco.tracking = 500;
  EXPECT_EQ(glyph_preview_mask(system(), deco, U'H', 40).alpha, a.alpha);
  const GlyphMask astral = glyph_preview_mask(system(), s, U'\U0001F600', 16);
  EXPECT_EQ(astral.alpha.size(), 256u);
}

TEST(GlyphCategories, Table) {
  struct Case {
    char32_t c;
    const char* category;
    bool in;
  };
  const Case cases[] = {
      {0x0663, "Numbers", true},      {0x2167, "Numbers", true},       {0x41, "Numbers", false},
      {0x24, "Punctuation", false},   {0x2B, "Punctuation", false},    {0x21, "Punctuation", true},
      {0x7E, "Symbols", true},        {0xD7, "Math Symbols", true},    {0x24, "Currency", true},
      {0x2400, "Symbols", false},     {0x2400, "Entire Font", true},   {0x41, "greek", true},
      {0x3B1, "Greek", true},         {0x1F310, "Ornaments", true},    {0x2192, "Arrows", true},
      {0x17F, "Latin Extended-A", true}, {0x180, "Latin Extended-A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyph_in_category(c.c, c.category), c.in) << std::hex << static_cast<std::uint32_t>(c.c) << " " << c.category;
  }
}

}  // namespace
}  // namespace av::text
