#include "text/render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/region.h"
#include "text/fonts_internal.h"
#include FT_OUTLINE_H

namespace av::text {
namespace {

constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};
constexpr color::PixelFormat kRgb8{color::ColorMode::Rgb, color::SampleDepth::U8, false};

doc::CharStyle colored(float r, float g, float b, float a = 1.0f) {
  doc::CharStyle s;
  s.color = color::Color{color::ColorMode::Rgb, r, g, b, 0.0f, a};
  return s;
}

// A layout of decoration rectangles only: rendering without any font.
TextLayout rects(std::vector<doc::CharStyle> styles, std::vector<LayoutDecoration> decorations) {
  TextLayout l;
  l.styles = std::move(styles);
  l.decorations = std::move(decorations);
  return l;
}

// RGBA bytes of a pixel of the raster (transparent outside its tiles).
std::array<std::uint8_t, 4> pixel(const TextRaster& r, std::int32_t x, std::int32_t y) {
  const auto bytes = raster::surface_read_region_bytes(r.surface, {x, y, x + 1, y + 1});
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

TEST(RenderText, EmptyLayoutGivesTheEmptyRaster) {
  const TextRaster r = render_text_layout(TextLayout{}, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  EXPECT_EQ(r.bounds, (color::Rect{0, 0, 0, 0}));
  EXPECT_EQ(r.surface.tile_count(), 0u);
  EXPECT_TRUE(r.surface.format().alpha);  // always with alpha
}

TEST(RenderText, BoundsKeepAOnePixelMargin) {
  const auto l = rects({colored(0, 0, 0)}, {{10.2f, 5.0f, 20.0f, 8.5f, 0}});
  EXPECT_EQ(text_raster_bounds(l, kIdentity, nullptr), (color::Rect{9, 4, 21, 10}));
  EXPECT_EQ(text_raster_bounds(l, {2, 0, 0, 2, 1, 0}, nullptr), (color::Rect{20, 9, 42, 18}));
  // Too large: nothing.
  const auto huge = rects({colored(0, 0, 0)}, {{0, 0, 3e8f, 1, 0}});
  EXPECT_EQ(text_raster_bounds(huge, kIdentity, nullptr), (color::Rect{0, 0, 0, 0}));
  const auto area = rects({colored(0, 0, 0)}, {{0, 0, 20000, 20000, 0}});
  const TextRaster r = render_text_layout(area, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  EXPECT_EQ(r.bounds, (color::Rect{0, 0, 0, 0}));
}

TEST(RenderText, ColoursCompositeInStyleOrderAndNeverDoubleUp) {
  // Style 0 (red, half transparent) twice over itself; style 1 (blue) over
  // the right half.
  const auto l = rects({colored(1, 0, 0, 0.5f), colored(0, 0, 1)},
                       {{0, 0, 10, 4, 0}, {0, 0, 10, 4, 0}, {5, 0, 10, 4, 1}});
  const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  EXPECT_EQ(pixel(r, 2, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 128}));
  EXPECT_EQ(pixel(r, 7, 2), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(r, 12, 2)[3], 0);
}

TEST(RenderText, OpacityLimits) {
  const std::pair<float, std::uint8_t> cases[] = {{0.0f, 0}, {2.0f, 255}, {0.25f, 64}};
  for (const auto& [alpha, want] : cases) {
    const auto l = rects({colored(0, 1, 0, alpha)}, {{0, 0, 4, 4, 0}});
    const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Crisp, nullptr);
    EXPECT_EQ(pixel(r, 1, 1)[3], want) << alpha;
  }
}

TEST(RenderText, NoAntiAliasingThresholdsAtHalfCoverage) {
  // Column 1 is 0.49 covered, column 4 is 0.5 covered.
  const auto l = rects({colored(0, 0, 0, 0.8f)}, {{1.51f, 0, 4.5f, 2, 0}});
  const TextRaster none = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::None, nullptr);
  EXPECT_EQ(pixel(none, 1, 1)[3], 0);
  EXPECT_EQ(pixel(none, 4, 1)[3], 204);
  EXPECT_EQ(pixel(none, 2, 1)[3], 204);
  const TextRaster smooth = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  EXPECT_EQ(pixel(smooth, 1, 1)[3], 100);  // 0.49 × 0.8
  for (auto mode : {doc::TextAntialias::Sharp, doc::TextAntialias::Strong,
                    doc::TextAntialias::Windows, doc::TextAntialias::WindowsLcd}) {
    const TextRaster other = render_text_layout(l, kIdentity, kRgb8, mode, nullptr);
    EXPECT_EQ(raster::surface_read_region_bytes(other.surface, other.bounds),
              raster::surface_read_region_bytes(smooth.surface, smooth.bounds));
  }
}

TEST(RenderText, ColourOfAnotherModeGoesThroughDisplayRgb) {
  const auto l = rects({colored(1, 1, 1)}, {{0, 0, 4, 4, 0}});
  const color::PixelFormat gray{color::ColorMode::Grayscale, color::SampleDepth::U16, false};
  const TextRaster r = render_text_layout(l, kIdentity, gray, doc::TextAntialias::Smooth, nullptr);
  ASSERT_EQ(r.surface.format(), (color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U16, true}));
  std::vector<float> px;
  raster::surface_read_region_into(r.surface, {1, 1, 2, 2}, px);
  ASSERT_EQ(px.size(), 2u);
  EXPECT_NEAR(px[0], 1.0f, 1e-4f);
  EXPECT_NEAR(px[1], 1.0f, 1e-4f);
}

TEST(GlyphPlacement, ScalesSlantsAndShifts) {
  LayoutGlyph g;
  g.x = 10;
  g.y = 20;
  LayoutGlyphRun run;
  run.skew_deg = 33.0f;
  doc::CharStyle s;
  s.horizontal_scale = 0.0f;  // at or below 0: scale 1
  s.vertical_scale = 2.0f;
  s.faux_italic = true;
  s.baseline_shift_pt = 3.0f;
  const Matrix m = glyph_placement(g, s, run, 2.0f);
  EXPECT_EQ(m[0], 1.0);
  EXPECT_NEAR(m[2], 2.0, 1e-6);  // tan 45° × 2
  EXPECT_EQ(m[3], -2.0);
  EXPECT_EQ(m[5], 14.0);  // moved up by the shift
  g.mode = 2;             // sideways: turned a quarter clockwise
  const Matrix side = glyph_placement(g, s, run, 2.0f);
  EXPECT_EQ(side[0], 0.0);
  EXPECT_EQ(side[1], 1.0);
  EXPECT_EQ(side[2], 2.0);
  EXPECT_EQ(side[4], 16.0);
}

TEST(RenderText, OneColourGivesThePixelsOfTheCompositeOfSeveral) {
  // One colour is written straight into the surface; with several the
  // colours are composited first. A second colour far away must not change
  // the pixels of the first. Moved by whole pixels to negative coordinates
  // across tile corners, the pixels stay the same.
  const std::vector<LayoutDecoration> shapes = {{2.3f, 1.6f, 11.8f, 6.2f, 0}, {4.1f, 3.3f, 9.9f, 9.7f, 0}};
  const color::PixelFormat formats[] = {kRgb8,
                                        {color::ColorMode::Grayscale, color::SampleDepth::U16, false},
                                        {color::ColorMode::Cmyk, color::SampleDepth::F32, false},
                                        {color::ColorMode::Lab, color::SampleDepth::U8, false}};
  struct Place {
    std::int32_t dx, dy;
    std::size_t tiles;
  };
  for (const color::PixelFormat& f : formats) {
    for (const auto mode : {doc::TextAntialias::Smooth, doc::TextAntialias::None}) {
      for (const float alpha : {1.0f, 0.5f}) {
        std::vector<std::uint8_t> first;
        for (const Place& at : {Place{0, 0, 1}, Place{-261, -263, 4}}) {
          const Matrix t{1, 0, 0, 1, static_cast<double>(at.dx), static_cast<double>(at.dy)};
          const auto one = rects({colored(0.9f, 0.3f, 0.2f, alpha)}, shapes);
          auto two = rects({colored(0.9f, 0.3f, 0.2f, alpha), colored(0, 0, 1)}, shapes);
          two.decorations.push_back({300, 2, 310, 9, 1});  // the same top-left corner of the bounds
          const TextRaster a = render_text_layout(one, t, f, mode, nullptr);
          const TextRaster b = render_text_layout(two, t, f, mode, nullptr);
          SCOPED_TRACE(static_cast<int>(f.mode) * 1000 + static_cast<int>(f.sample) * 100 +
                       static_cast<int>(mode) * 10 + (at.dx != 0));
          EXPECT_EQ(a.bounds, (color::Rect{1 + at.dx, at.dy, 13 + at.dx, 11 + at.dy}));
          const auto pixels = raster::surface_read_region_bytes(a.surface, a.bounds);
          EXPECT_EQ(pixels, raster::surface_read_region_bytes(b.surface, a.bounds));
          if (first.empty()) first = pixels;
          EXPECT_EQ(pixels, first);
          EXPECT_EQ(a.surface.tile_count(), at.tiles);  // only the inked tiles
          const color::Rect ink =
              mode == doc::TextAntialias::None ? color::Rect{2, 2, 12, 10} : color::Rect{2, 1, 12, 10};
          EXPECT_EQ(raster::surface_content_bounds(a.surface),
                    (color::Rect{ink.x0 + at.dx, ink.y0 + at.dy, ink.x1 + at.dx, ink.y1 + at.dy}));
        }
      }
    }
  }
}

class RenderGlyph : public ::testing::Test {
 protected:
  FontCollection fonts = FontCollection::with_builtin_fonts();
};

TEST_F(RenderGlyph, CoverageMatchesFreeTypesRasteriser) {
  const FontFace* face = fonts.match_face("Newsreader", 400, false);
  const OpenFace* of = fonts.loaded_faces().open(*face);
  ASSERT_NE(of, nullptr);
  const float px = 37.0f;
  for (char32_t ch : {U'g', U'@', U'Q'}) {
    const FT_UInt gid = FT_Get_Char_Index(of->ft, ch);
    TextLayout l;
    l.styles = {colored(0, 0, 0)};
    LayoutGlyphRun run;
    run.font = face->data;
    run.font_size_px = px;
    l.glyph_runs = {run};
    l.glyphs = {{0, gid, 10.3f, 40.6f, 0, 0}};
    const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
    ASSERT_GT(r.bounds.x1, r.bounds.x0);
    const int w = r.bounds.x1 - r.bounds.x0, h = r.bounds.y1 - r.bounds.y0;
    const auto ours = raster::surface_read_region_bytes(r.surface, r.bounds);

    // FreeType's own rendering of the same outline at the same place.
    ASSERT_EQ(FT_Load_Glyph(of->ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_Outline* o = &of->ft->glyph->outline;
    const double k = px / of->upem * 64.0;
    const FT_Matrix m{static_cast<FT_Fixed>(std::lround(k * 65536)), 0, 0,
                      static_cast<FT_Fixed>(std::lround(k * 65536))};
    FT_Outline_Transform(o, &m);
    FT_Outline_Translate(o, std::lround((10.3 - r.bounds.x0) * 64), std::lround((h - 40.6 + r.bounds.y0) * 64));
    std::vector<unsigned char> gray(static_cast<std::size_t>(w * h), 0);
    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(h);
    bm.width = static_cast<unsigned>(w);
    bm.pitch = w;
    bm.buffer = gray.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    ASSERT_EQ(FT_Outline_Get_Bitmap(fonts.loaded_faces().library, o, &bm), 0);
    double worst = 0, total = 0, ink = 0;
    for (int i = 0; i < w * h; ++i) {
      const double a = ours[static_cast<std::size_t>(i) * 4 + 3] / 255.0;
      const double b = gray[static_cast<std::size_t>(i)] / 255.0;
      worst = std::max(worst, std::fabs(a - b));
      total += std::fabs(a - b);
      ink += b;
    }
    EXPECT_LT(worst, 0.08) << static_cast<char>(ch);
    EXPECT_LT(total / ink, 0.02) << static_cast<char>(ch);
    EXPECT_GT(ink, 20.0);
  }
}

TEST_F(RenderGlyph, PixelsWithoutInkKeepTheDefaultPixel) {
  // A line of glyphs with wide gaps: in the gaps and in the margin no
  // outline covers a pixel, and the rounding of the coverage sums leaves no
  // colour there either.
  const FontFace* face = fonts.match_face("Inter", 400, false);
  const OpenFace* of = fonts.loaded_faces().open(*face);
  TextLayout l;
  l.styles = {colored(1, 0.5f, 0.25f)};
  LayoutGlyphRun run;
  run.font = face->data;
  run.font_size_px = 31;
  l.glyph_runs = {run};
  float x = 3.37f;
  std::vector<float> gaps;
  for (char ch : std::string("Hamburgefonstiv quick WAVE lazy 0123 Hamburgefonstiv")) {
    if (ch == ' ') {
      gaps.push_back(x);
      x += 60.0f;
      continue;
    }
    l.glyphs.push_back({0, FT_Get_Char_Index(of->ft, static_cast<FT_ULong>(ch)), x, 40.6f, 0, 0});
    x += 17.13f;
  }
  const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  const auto w = static_cast<std::size_t>(r.bounds.x1 - r.bounds.x0);
  const auto bytes = raster::surface_read_region_bytes(r.surface, r.bounds);
  const std::size_t rows = bytes.size() / 4 / w;
  auto clear = [&](std::size_t px, std::size_t py) {
    const std::size_t i = (py * w + px) * 4;
    return (bytes[i] | bytes[i + 1] | bytes[i + 2] | bytes[i + 3]) == 0;
  };
  for (std::size_t px = 0; px < w; ++px) {
    EXPECT_TRUE(clear(px, 0)) << px;
    EXPECT_TRUE(clear(px, rows - 1)) << px;
  }
  for (float g : gaps) {
    for (auto px = static_cast<std::size_t>(g + 20 - static_cast<float>(r.bounds.x0)); px < g + 55 - r.bounds.x0; ++px) {
      for (std::size_t py = 0; py < rows; ++py) EXPECT_TRUE(clear(px, py)) << px << "," << py;
    }
  }
  std::size_t ink = 0;
  for (std::size_t i = 3; i < bytes.size(); i += 4) ink += bytes[i] != 0;
  EXPECT_GT(ink, 1000u);
}

TEST_F(RenderGlyph, OneGlyphInTwoStylesKeepsEachShape) {
  // The same glyph plain, twice as wide, and turned sideways in one text:
  // each copy has its own shape, and repeats of one style draw alike.
  const FontFace* face = fonts.match_face("Inter", 400, false);
  const OpenFace* of = fonts.loaded_faces().open(*face);
  TextLayout l;
  l.styles = {colored(0, 0, 0), colored(0, 0, 0)};
  l.styles[1].horizontal_scale = 2.0f;
  LayoutGlyphRun run;
  run.font = face->data;
  run.font_size_px = 40;
  l.glyph_runs = {run};
  const auto h = FT_Get_Char_Index(of->ft, 'H');
  l.glyphs = {{0, h, 10, 50, 0, 0}, {0, h, 100, 50, 1, 0}, {0, h, 200, 50, 0, 0}, {0, h, 300, 10, 0, 2}};
  const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  // Inked columns and rows within [x0, x1).
  auto extent = [&](std::int32_t x0, std::int32_t x1) {
    std::int32_t lo = x1, hi = x0, top = r.bounds.y1, bottom = r.bounds.y0;
    for (std::int32_t y = r.bounds.y0; y < r.bounds.y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) {
        if (pixel(r, x, y)[3] < 128) continue;
        lo = std::min(lo, x), hi = std::max(hi, x + 1), top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    return std::array<std::int32_t, 4>{lo - x0, hi - x0, top, bottom};
  };
  const auto plain = extent(0, 90), wide = extent(90, 190), again = extent(190, 290), sideways = extent(290, 400);
  EXPECT_EQ(again, plain);
  EXPECT_NEAR(wide[1] - wide[0], 2 * (plain[1] - plain[0]), 2);
  EXPECT_EQ(wide[2], plain[2]);
  EXPECT_NEAR(sideways[1] - sideways[0], plain[3] - plain[2], 1);  // turned: width and height swap
  EXPECT_NEAR(sideways[3] - sideways[2], plain[1] - plain[0], 1);
}

TEST_F(RenderGlyph, UnreadableFontLeavesOnlyThatGlyphOut) {
  const FontFace* face = fonts.match_face("Inter", 400, false);
  const OpenFace* of = fonts.loaded_faces().open(*face);
  static const std::uint8_t junk[32] = {};
  TextLayout l;
  l.styles = {colored(0, 0, 0)};
  LayoutGlyphRun good, bad;
  good.font = face->data;
  good.font_size_px = 20;
  bad.font = static_font_data(junk);
  bad.font_size_px = 20;
  l.glyph_runs = {good, bad};
  const FT_UInt h = FT_Get_Char_Index(of->ft, 'H');
  l.glyphs = {{0, h, 0, 20, 0, 0}, {1, h, 30, 20, 0, 0}};
  const TextRaster r = render_text_layout(l, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
  EXPECT_LT(r.bounds.x1, 30);
  EXPECT_GT(r.bounds.x1, 10);
}

TEST_F(RenderGlyph, FauxBoldWidensTheInkOnce) {
  const FontFace* face = fonts.match_face("Inter", 400, false);
  const OpenFace* of = fonts.loaded_faces().open(*face);
  TextLayout l;
  l.styles = {colored(0, 0, 0)};
  LayoutGlyphRun run;
  run.font = face->data;
  run.font_size_px = 50;
  l.glyph_runs = {run};
  l.glyphs = {{0, FT_Get_Char_Index(of->ft, 'l'), 10, 50, 0, 0}};
  auto ink = [&](const TextLayout& lay) {
    const TextRaster r = render_text_layout(lay, kIdentity, kRgb8, doc::TextAntialias::Smooth, nullptr);
    double sum = 0;
    const auto bytes = raster::surface_read_region_bytes(r.surface, r.bounds);
    for (std::size_t i = 3; i < bytes.size(); i += 4) sum += bytes[i] / 255.0;
    return sum;
  };
  const double plain = ink(l);
  l.styles[0].faux_bold = true;
  const double bold = ink(l);
  l.glyph_runs[0].embolden = true;  // both ask: still eight copies
  EXPECT_DOUBLE_EQ(ink(l), bold);
  EXPECT_GT(bold, plain * 1.1);
}

}  // namespace
}  // namespace av::text
