// Mapping pixels onto palettes with dithering, and one-bit conversion.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/quantize_map.h"

namespace av::algo {
namespace {

std::vector<float> grey_image(std::size_t n, float v, float a = 1.0f) {
  std::vector<float> px;
  for (std::size_t i = 0; i < n; ++i) px.insert(px.end(), {v, v, v, a});
  return px;
}

const Palette kBlackWhite{{0, 0, 0}, {255, 255, 255}};

TEST(PaletteMap, PlainNearestAndTies) {
  std::vector<float> px{0.3f, 0.3f, 0.3f, 1, 0.8f, 0.7f, 0.9f, 1};
  const auto idx = palette_map_pixels(px, 2, 2, kBlackWhite, DitherKind::None, 1, std::nullopt);
  EXPECT_EQ(idx, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(px, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1}));
  // Equal distance: the lower index.
  std::vector<float> mid{0.5f, 0.5f, 0.5f, 1};
  const Palette tie{{0, 0, 127}, {0, 0, 127}};
  EXPECT_EQ(palette_map_pixels(mid, 1, 1, tie, DitherKind::None, 1, std::nullopt)[0], 0);
  // A big palette goes through the tree and still agrees.
  Palette big;
  for (int i = 0; i < 100; ++i) big.push_back({static_cast<std::uint8_t>(i * 2), 0, 0});
  std::vector<float> red{101 / 255.0f, 0, 0, 1};
  EXPECT_EQ(palette_map_pixels(red, 1, 1, big, DitherKind::None, 1, std::nullopt)[0], 50);
}

TEST(PaletteMap, TransparencyRules) {
  std::vector<float> px{0.9f, 0.9f, 0.9f, 0.3f, 0.9f, 0.9f, 0.9f, 0.0f};
  auto a = px;
  EXPECT_EQ(palette_map_pixels(a, 2, 2, kBlackWhite, DitherKind::Diffusion, 1, std::uint8_t{7}),
            (std::vector<std::uint8_t>{7, 7}));
  EXPECT_EQ(a, std::vector<float>(8, 0.0f));
  auto b = px;
  EXPECT_EQ(palette_map_pixels(b, 2, 2, kBlackWhite, DitherKind::Diffusion, 1, std::nullopt),
            (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(b[3], 0.3f);                                  // keeps its alpha
  EXPECT_EQ(std::vector<float>(b.begin() + 4, b.end()), (std::vector<float>{0.9f, 0.9f, 0.9f, 0}));
}

TEST(PaletteMap, DitherKinds) {
  // Amount 0: plain nearest everywhere.
  for (DitherKind k : {DitherKind::Pattern, DitherKind::Noise, DitherKind::Diffusion}) {
    auto px = grey_image(64, 0.45f);
    const auto idx = palette_map_pixels(px, 64, 8, kBlackWhite, k, 0, std::nullopt);
    EXPECT_EQ(idx, std::vector<std::uint8_t>(64, 0));
  }
  // A one-entry palette: index 0 for every kind.
  for (DitherKind k : {DitherKind::Pattern, DitherKind::Noise, DitherKind::Diffusion}) {
    auto px = grey_image(16, 0.7f);
    EXPECT_EQ(palette_map_pixels(px, 16, 4, Palette{{9, 9, 9}}, k, 1, std::nullopt),
              std::vector<std::uint8_t>(16, 0));
  }
  // Mid grey diffused over black and white averages out to about half.
  for (DitherKind k : {DitherKind::Diffusion, DitherKind::Pattern}) {
    auto px = grey_image(256, 0.5f);
    const auto idx = palette_map_pixels(px, 256, 16, kBlackWhite, k, 1, std::nullopt);
    int ones = 0;
    for (auto i : idx) ones += i;
    EXPECT_NEAR(ones, 128, 16) << static_cast<int>(k);
  }
  // Noise is a function of the position only: the same result twice.
  auto n1 = grey_image(100, 0.5f), n2 = grey_image(100, 0.5f);
  EXPECT_EQ(palette_map_pixels(n1, 100, 10, kBlackWhite, DitherKind::Noise, 1, std::nullopt),
            palette_map_pixels(n2, 100, 10, kBlackWhite, DitherKind::Noise, 1, std::nullopt));
}

TEST(Bitmap, ThresholdPatternDiffusion) {
  std::vector<float> t{0.5f, 0.49999f, std::nanf("")};
  bitmap_convert_values(t, 3, 3, BitmapMethod::Threshold);
  EXPECT_EQ(t, (std::vector<float>{1, 0, 0}));
  std::vector<float> half(64, 0.5f);
  bitmap_convert_values(half, 64, 8, BitmapMethod::Pattern);
  int ones = 0;
  for (float v : half) ones += v == 1.0f;
  EXPECT_EQ(ones, 32);
  EXPECT_EQ(half[0], 1.0f);  // matrix value 0
  EXPECT_EQ(half[1], 0.0f);  // 32
  std::vector<float> zeros(16, 0.0f), ones16(16, 1.0f);
  bitmap_convert_values(zeros, 16, 4, BitmapMethod::Pattern);
  bitmap_convert_values(ones16, 16, 4, BitmapMethod::Pattern);
  EXPECT_EQ(zeros, std::vector<float>(16, 0.0f));
  EXPECT_EQ(ones16, std::vector<float>(16, 1.0f));
  std::vector<float> row(4, 0.5f);
  bitmap_convert_values(row, 4, 4, BitmapMethod::Diffusion);
  EXPECT_EQ(row[0], 1.0f);
  EXPECT_EQ(row[1], 0.0f);  // 0.5 - 0.5 x 7/16 = 0.28125
}

TEST(Bitmap, HalftoneCentreTurnsLast) {
  // Cell 8, angle 0, round: the pixel nearest a cell's centre has the
  // highest rank, so it is the last to turn white as grey rises.
  HalftoneScreen s{8.0f, 0.0f, HalftoneShape::Round};
  int turned_centre = -1, turned_corner = -1;
  for (int level = 0; level <= 100; ++level) {
    std::vector<float> v(64, level / 100.0f);
    bitmap_convert_values(v, 64, 8, BitmapMethod::Halftone, s);
    if (turned_centre < 0 && v[3 * 8 + 3] == 1.0f) turned_centre = level;
    if (turned_corner < 0 && v[0] == 1.0f) turned_corner = level;
  }
  EXPECT_GT(turned_centre, turned_corner);
  // A cell of 1 counts as 2: the same as asking for 2.
  std::vector<float> a(16, 0.4f), b(16, 0.4f);
  bitmap_convert_values(a, 16, 4, BitmapMethod::Halftone, HalftoneScreen{1.0f, 45.0f, HalftoneShape::Round});
  bitmap_convert_values(b, 16, 4, BitmapMethod::Halftone, HalftoneScreen{2.0f, 45.0f, HalftoneShape::Round});
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace av::algo
