#include "text/text_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text_test_support.h"

namespace av::text {
namespace {

class TextLayer : public ::testing::Test {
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
  static doc::TextContent content(std::string text) {
    doc::TextContent c;
    c.text = std::move(text);
    c.font_family = "Inter";
    c.size_pt = 20.0f;
    return c;
  }
  static doc::TextRun run(std::uint64_t len) {
    doc::TextRun r;
    r.len = len;
    r.style.font_family = "Inter";
    r.style.size_pt = 20.0f;
    return r;
  }
};

constexpr std::uint32_t kRgbU8 = (3u << 16) | (0u << 8) | 0u;

TEST_F(TextLayer, UnpacksThePixelFormat) {
  const auto f = unpack_pixel_format((4u << 16) | (1u << 8) | 1u);
  EXPECT_EQ(f.mode, color::ColorMode::Cmyk);
  EXPECT_EQ(f.sample, color::SampleDepth::U16);
  EXPECT_TRUE(f.alpha);
}

TEST_F(TextLayer, RendersAndPlacesTheRasterByTheTransform) {
  doc::TextContent c = content("Hi");
  const auto [layout, raster] = layout_and_render_text(system(), c, 72.0f, kRgbU8);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_LT(raster.bounds.y0, 0);  // ink above the baseline at y 0
  c.transform.m = {1, 0, 0, 1, 100, 50};
  const auto moved = layout_and_render_text(system(), c, 72.0f, kRgbU8).second;
  EXPECT_EQ(moved.bounds.x0, raster.bounds.x0 + 100);
  EXPECT_EQ(moved.bounds.y1, raster.bounds.y1 + 50);
}

TEST_F(TextLayer, WarpBendsTheInkAndNeedsLines) {
  doc::TextContent c = content("Warped text");
  const auto flat = layout_and_render_text(system(), c, 72.0f, kRgbU8).second;
  c.warp = doc::TextWarp{"warpArc", 50.0f, 0.0f, 0.0f, true};
  const auto bent = layout_and_render_text(system(), c, 72.0f, kRgbU8).second;
  EXPECT_NE(bent.bounds, flat.bounds);
  EXPECT_GT(bent.bounds.y1 - bent.bounds.y0, flat.bounds.y1 - flat.bounds.y0);
  doc::TextContent empty = content("");
  empty.warp = c.warp;
  const auto none = layout_and_render_text(system(), empty, 72.0f, kRgbU8).second;
  EXPECT_EQ(none.bounds, (color::Rect{0, 0, 0, 0}));
}

TEST_F(TextLayer, PairAdvance) {
  const std::vector<LayoutCluster> cl = {
      {0, 1, 0, 0, 5, false}, {1, 2, 0, 5, 6, false}, {2, 3, 1, 0, 5, false}, {3, 4, 1, 9, 5, true}};
  EXPECT_EQ(pair_advance(0, 1, cl), std::optional<float>(5.0f));
  EXPECT_EQ(pair_advance(1, 2, cl), std::nullopt);  // different lines
  EXPECT_EQ(pair_advance(3, 2, cl), std::nullopt);  // right to left
  EXPECT_EQ(pair_advance(0, 7, cl), std::nullopt);
}

TEST_F(TextLayer, MeasuresFontKerningOfAPair) {
  const doc::TextContent c = content("AVA");
  const auto k = measure_pair_kerning(system(), c, 144.0f, 0);
  ASSERT_TRUE(k);
  EXPECT_LT(*k, -10.0f);  // A and V kern together
  doc::TextContent off = c;
  off.runs = {run(3)};
  off.runs[0].style.kerning = doc::Kerning::Off;
  EXPECT_NEAR(*measure_pair_kerning(system(), off, 144.0f, 0), 0.0f, 1e-3f);
}

TEST_F(TextLayer, PairKerningNeedsAPairOnOneLine) {
  const doc::TextContent c = content("ab\ncd");
  for (std::size_t at : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{9}}) {
    EXPECT_EQ(measure_pair_kerning(system(), c, 72.0f, at), std::nullopt) << at;
  }
  doc::TextContent zero = content("ab");
  zero.runs = {run(2)};
  zero.runs[0].style.size_pt = 0.0f;
  EXPECT_EQ(measure_pair_kerning(system(), zero, 72.0f, 0), std::nullopt);
  if (testing::dejavu_sans()) {
    // Hebrew: right to left.
    EXPECT_EQ(measure_pair_kerning(system(), content("\xD7\xA9\xD7\x9C"), 72.0f, 0), std::nullopt);
  }
}

}  // namespace
}  // namespace av::text
