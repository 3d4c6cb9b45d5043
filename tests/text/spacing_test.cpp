// Spacing after shaping: manual kerning, optical kerning and the full
// justification of last lines.
#include <gtest/gtest.h>

#include <cmath>

#include "text/caret.h"
#include "text/fonts_internal.h"
#include "text/layout.h"
#include "text/layout_internal.h"
#include "text/optical.h"

namespace av::text {
namespace {

class Spacing : public ::testing::Test {
 protected:
  static FontSystem& system() {
    static FontSystem* s = [] {
      auto* sys = new FontSystem();
      sys->fonts = FontCollection::with_builtin_fonts();
      return sys;
    }();
    return *s;
  }
  static doc::TextContent content(std::string text, std::vector<doc::TextRun> runs) {
    doc::TextContent c;
    c.text = std::move(text);
    c.font_family = "JetBrains Mono";
    c.runs = std::move(runs);
    return c;
  }
  static doc::TextRun run(std::uint64_t len, float size = 20.0f, std::string family = "JetBrains Mono") {
    doc::TextRun r;
    r.len = len;
    r.style.font_family = std::move(family);
    r.style.size_pt = size;
    return r;
  }
  static TextLayout lay(const doc::TextContent& c) { return layout_text(system(), system().fonts, c, 72.0f); }
  static const OpenFace* face(const char* family) {
    return system().fonts.loaded_faces().open(*system().fonts.match_face(family, 400, false));
  }
  static std::uint32_t glyph(const OpenFace* f, char32_t c) {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(f->hb_font, c, &g);
    return g;
  }
};

TEST_F(Spacing, ManualKernAfterEveryClusterButTheLast) {
  const auto plain = lay(content("abc", {run(3)}));
  auto kerned_runs = std::vector<doc::TextRun>{run(3)};
  kerned_runs[0].style.kern = 100.0f;  // 2 px at 20 px
  const auto k = lay(content("abc", kerned_runs));
  ASSERT_EQ(k.clusters.size(), 3u);
  const float adv = plain.clusters[0].advance;
  EXPECT_NEAR(k.clusters[0].advance, adv + 2.0f, 1e-4f);
  EXPECT_NEAR(k.clusters[1].x, adv + 2.0f, 1e-4f);
  EXPECT_NEAR(k.clusters[2].x, 2 * adv + 4.0f, 1e-4f);
  EXPECT_NEAR(k.clusters[2].advance, adv, 1e-4f);
  EXPECT_NEAR(k.glyphs[2].x, 2 * adv + 4.0f, 1e-4f);
  EXPECT_NEAR(k.lines[0].x_end, 3 * adv + 4.0f, 1e-4f);
  EXPECT_NEAR(text_layout_caret_at(k, 2).x, 2 * adv + 4.0f, 1e-4f);
  // Right alignment of point text takes the extras into account.
  auto c = content("abc", kerned_runs);
  doc::ParagraphRun p;
  p.len = 3;
  p.style.align = doc::TextAlign::Right;
  c.paragraphs = {p};
  EXPECT_NEAR(lay(c).lines[0].x_end, 0.0f, 1e-4f);
}

TEST_F(Spacing, OpticalKerningOfAReferencePair) {
  const OpenFace* inter = face("Inter");
  OpticalKerningState state;
  const auto oo = optical_kern_pair(state, inter, {}, glyph(inter, 'o'), glyph(inter, 'o'));
  ASSERT_TRUE(oo);
  EXPECT_NEAR(*oo, -3.3f, 1e-3f);
  // A space has no ink, a period and an apostrophe share no row.
  EXPECT_FALSE(optical_kern_pair(state, inter, {}, glyph(inter, 'o'), glyph(inter, ' ')));
  EXPECT_FALSE(optical_kern_pair(state, inter, {}, glyph(inter, '.'), glyph(inter, '\'')));
  // A tight pair gets more room than a loose one.
  const float tight = *optical_kern_pair(state, inter, {}, glyph(inter, 'l'), glyph(inter, 'l'));
  const float loose = *optical_kern_pair(state, inter, {}, glyph(inter, 'V'), glyph(inter, 'A'));
  EXPECT_GT(tight, loose);
  // A full profile cache starts again, with the same answers.
  for (std::uint32_t i = 0; state.profiles.size() <= 50'000; ++i) {
    state.profiles.emplace(std::make_pair(std::uint64_t{7}, i), std::nullopt);
  }
  EXPECT_EQ(*optical_kern_pair(state, inter, {}, glyph(inter, 'V'), glyph(inter, 'A')), loose);
  EXPECT_LT(state.profiles.size(), 10u);
}

TEST_F(Spacing, GlyphProfileRows) {
  const OpenFace* mono = face("JetBrains Mono");
  const auto space = glyph_side_profile(*mono, {}, glyph(mono, ' '));
  ASSERT_TRUE(space);  // no ink: every row absent, but a profile
  for (std::size_t i = 0; i < kProfileRows; ++i) EXPECT_FALSE(space->left[i]);
  EXPECT_NEAR(space->advance, 0.6f, 1e-6f);
  const auto l = glyph_side_profile(*mono, {}, glyph(mono, 'l'));
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->left[0]);   // below the baseline
  EXPECT_TRUE(l->left[20]);   // x-height
  EXPECT_FALSE(l->left[47]);  // above the ascender
  EXPECT_NE(font_instance_key(1, 0, {}), font_instance_key(1, 1, {}));
  const std::int16_t c[] = {100};
  EXPECT_NE(font_instance_key(1, 0, {}), font_instance_key(1, 0, c));
}

TEST_F(Spacing, OpticalKerningInTheLayout) {
  auto runs = std::vector<doc::TextRun>{run(4, 10.0f, "Inter")};
  runs[0].style.kerning = doc::Kerning::Optical;
  auto c = content("oo o", runs);
  const auto l = lay(c);
  auto metrics = runs;
  metrics[0].style.kerning = doc::Kerning::Off;
  const auto off = lay(content("oo o", metrics));
  // o-o: (-3.3 + 11 ln(95/15)) thousandths of 10 px; nothing next to the space.
  const float z = 11.0f * std::log(95.0f / 15.0f);
  EXPECT_NEAR(l.clusters[0].advance - off.clusters[0].advance, (-3.3f + z) / 100.0f, 1e-3f);
  EXPECT_NEAR(l.clusters[1].advance, off.clusters[1].advance, 1e-5f);
  EXPECT_NEAR(l.clusters[2].advance, off.clusters[2].advance, 1e-5f);
  // A manual kern on either side leaves only the manual value.
  runs[0].style.kern = 50.0f;
  const auto manual = lay(content("oo o", runs));
  EXPECT_NEAR(manual.clusters[0].advance - off.clusters[0].advance, 0.5f, 1e-4f);
  // Different sizes: no optical kerning.
  auto split = std::vector<doc::TextRun>{run(1, 10.0f, "Inter"), run(3, 12.0f, "Inter")};
  split[0].style.kerning = split[1].style.kerning = doc::Kerning::Optical;
  auto split_off = split;
  split_off[0].style.kerning = split_off[1].style.kerning = doc::Kerning::Off;
  EXPECT_NEAR(lay(content("oo o", split)).clusters[0].advance,
              lay(content("oo o", split_off)).clusters[0].advance, 1e-5f);
}

TEST_F(Spacing, JustifyAllStretchesTheLastLineOfABox) {
  auto c = content("abc", {run(3)});
  const float adv = lay(c).clusters[0].advance;
  c.shape.frame = doc::TextShape::Box{0, 0, 3 * adv + 10.0f, 100};
  doc::ParagraphRun p;
  p.len = 3;
  p.style.align = doc::TextAlign::JustifyAll;
  c.paragraphs = {p};
  const auto l = lay(c);
  ASSERT_EQ(l.clusters.size(), 3u);
  EXPECT_NEAR(l.clusters[1].x, adv + 5.0f, 1e-3f);
  EXPECT_NEAR(l.clusters[2].x, 2 * adv + 10.0f, 1e-3f);
  EXPECT_NEAR(l.glyphs[2].x, 2 * adv + 10.0f, 1e-3f);
  EXPECT_NEAR(l.clusters[2].advance, adv, 1e-4f);
  EXPECT_NEAR(l.lines[0].x_end, 3 * adv, 1e-3f);  // the stretch leaves the line's end
  // One cluster: nothing to spread.
  auto one = content("a", {run(1)});
  one.shape.frame = c.shape.frame;
  one.paragraphs = {p};
  one.paragraphs[0].len = 1;
  EXPECT_EQ(lay(one).clusters[0].x, 0.0f);
}

}  // namespace
}  // namespace av::text
