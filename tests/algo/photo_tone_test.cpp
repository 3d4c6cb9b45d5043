// Shadows/Highlights, Replace Color and Match Color on small images.

#include "algo/photo_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace av::algo {
namespace {

std::vector<float> uniform(std::size_t n, float r, float g, float b, float a = 1.0f) {
  std::vector<float> px;
  for (std::size_t i = 0; i < n; ++i) px.insert(px.end(), {r, g, b, a});
  return px;
}

TEST(ShadowsHighlights, DefaultsLiftABlackNeighbourhoodAndNeutralOnlyClamps) {
  auto px = uniform(8 * 8, 0.1f, 0.1f, 0.1f);
  px[0] = 0.0f;  // a black pixel inside a dark area
  ShadowsHighlightsParams p;
  p.black_clip = p.white_clip = 0;
  shadows_highlights(px, 8, 8, p);
  EXPECT_GT(px[4], 0.1f);
  ShadowsHighlightsParams off{0, 50, 30, 0, 50, 30, 0, 0, 0, 0};
  auto wild = uniform(4, 1.5f, -0.5f, 0.3f);
  shadows_highlights(wild, 2, 2, off);
  EXPECT_EQ(wild[0], 1.0f);
  EXPECT_EQ(wild[1], 0.0f);
  EXPECT_FLOAT_EQ(wild[2], 0.3f);
}

TEST(ShadowsHighlights, ClipStretchAndTransparentPixels) {
  std::vector<float> px;
  for (int i = 0; i < 100; ++i) {
    const float v = 0.2f + 0.6f * float(i) / 99.0f;
    px.insert(px.end(), {v, v, v, 1.0f});
  }
  px.insert(px.end(), {0.5f, 0.5f, 0.5f, 0.0f});
  ShadowsHighlightsParams p{0, 50, 0, 0, 50, 0, 0, 0, 5, 5};
  shadows_highlights(px, 101, 1, p);
  EXPECT_EQ(px[0], 0.0f);
  EXPECT_EQ(px[99 * 4], 1.0f);
  EXPECT_EQ(px[100 * 4], 0.5f);  // alpha 0: untouched
  // One luma level: black = white, nothing stretched.
  auto flat = uniform(16, 0.4f, 0.4f, 0.4f);
  shadows_highlights(flat, 4, 4, ShadowsHighlightsParams{0, 50, 0, 0, 50, 0, 0, 0, 0.01f, 0.01f});
  EXPECT_FLOAT_EQ(flat[0], 0.4f);
}

TEST(ReplaceColor, WeightsByChebyshevDistanceAndHueShift) {
  std::vector<float> px{1, 0, 0, 1, 1, 20.5f / 255.0f, 0, 1, 1, 0, 0, 0};
  const auto w = replace_color(px, 1, 0, 0, 40, 180, 0, 0);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_NEAR(w[1], 0.5f, 1e-6f);
  EXPECT_EQ(w[2], 0.0f);
  EXPECT_NEAR(px[0], 0.0f, 1e-6f);  // red turned cyan
  EXPECT_NEAR(px[1], 1.0f, 1e-6f);
  EXPECT_NEAR(px[2], 1.0f, 1e-6f);
  EXPECT_EQ(px[8], 1.0f);  // transparent: unchanged
  std::vector<float> exact{0.5f, 0.5f, 0.5f, 1, 0.5f + 1.0f / 255.0f, 0.5f, 0.5f, 1};
  const auto w0 = replace_color(exact, 0.5f, 0.5f, 0.5f, 0, 0, 0, -100);
  EXPECT_EQ(w0[0], 1.0f);
  EXPECT_NEAR(w0[1], 0.0f, 1e-5f);
  EXPECT_EQ(exact[0], 0.0f);  // lightness -100: black
}

TEST(MatchColor, StatisticsAndTransfer) {
  EXPECT_FALSE(lab_statistics(uniform(4, 0.5f, 0.5f, 0.5f, 0.0f), std::nullopt));
  const std::vector<float> zeros(4, 0.0f);
  EXPECT_FALSE(lab_statistics(uniform(4, 0.5f, 0.5f, 0.5f), std::span<const float>(zeros)));
  // Neutral transfer with no source keeps the colours (Lab round trip).
  std::vector<float> px{0.2f, 0.4f, 0.6f, 1, 0.7f, 0.3f, 0.1f, 1, 0.5f, 0.5f, 0.5f, 1};
  const auto before = px;
  const auto stats = lab_statistics(px, std::nullopt);
  ASSERT_TRUE(stats);
  match_color_apply(px, *stats, std::nullopt, {});
  for (std::size_t i = 0; i < px.size(); ++i) EXPECT_NEAR(px[i], before[i], 2e-3f);
  // Neutralize removes the cast: the new a and b means are about 0.
  auto warm = uniform(6, 0.8f, 0.5f, 0.3f);
  warm[4] = 0.7f;
  const auto ws = lab_statistics(warm, std::nullopt);
  match_color_apply(warm, *ws, std::nullopt, {100, 100, 0, true});
  const auto after = lab_statistics(warm, std::nullopt);
  EXPECT_NEAR(after->mean_a, 0.0f, 1.0f);
  EXPECT_NEAR(after->mean_b, 0.0f, 1.0f);
  // Fade 100 leaves the pixels.
  auto same = before;
  match_color_apply(same, *stats, LabStats{50, 20, 20, 5, 5, 5}, {100, 100, 100, false});
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_NEAR(same[i], before[i], 1e-6f);
}

}  // namespace
}  // namespace av::algo

namespace av::algo {
namespace {

TEST(HdrToning, NeutralKeepsColoursAndTransparentPixels) {
  HdrToningParams p{{}, 30, 0, 1, 0, 0, 0, 0, 0, 0};
  std::vector<float> px{0.2f, 0.4f, 0.6f, 1, 0.9f, 0.8f, 0.1f, 1, 0.0f, 0.0f, 0.0f, 1, 0.5f, 0.5f, 0.5f, 0};
  const auto before = px;
  hdr_toning(px, 2, 2, p);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(px[i], before[i], 2e-4f) << i;
  for (std::size_t i = 12; i < 16; ++i) EXPECT_EQ(px[i], before[i]);
  // Strength -1 acts as 0; gamma beyond its range is clamped; an unsorted
  // curve is sorted (here it maps everything to 0.5).
  p.strength = -1;
  p.gamma = 8;
  p.curve = {{1.0f, 0.5f}, {0.0f, 0.5f}};
  auto grey = before;
  hdr_toning(grey, 2, 2, p);
  EXPECT_NEAR(0.299f * grey[0] + 0.587f * grey[1] + 0.114f * grey[2], 0.5f, 1e-3f);
  EXPECT_EQ(grey[8], 0.0f);  // black stays black
}

}  // namespace
}  // namespace av::algo

namespace av::algo {
namespace {

TEST(ToneMapHdr, MethodsOnKnownPixels) {
  ToneMapMethod eg{ToneMapKind::ExposureGamma, {}, 1.0f, 1.0f};
  std::vector<float> px{0.5f, 0.25f, 2.0f, 1.0f};
  tone_map_hdr(px, 1, 1, eg);
  EXPECT_FLOAT_EQ(px[0], 1.0f);
  EXPECT_NEAR(px[1], 1.055f * std::pow(0.5f, 0.41666666f) - 0.055f, 1e-6f);
  EXPECT_EQ(px[3], 1.0f);
  // Highlight compression: a grey at the log-average maps to encode(0.18 / 1.18).
  ToneMapMethod hc{ToneMapKind::HighlightCompression, {}, 0, 1};
  std::vector<float> grey{0.7f, 0.7f, 0.7f, 1.0f};
  tone_map_hdr(grey, 1, 1, hc);
  EXPECT_NEAR(grey[0], 1.055f * std::pow(0.18f / 1.18f, 0.41666666f) - 0.055f, 1e-5f);
  // Equalisation: a single level goes white; the brightest pixel gets C = 1.
  ToneMapMethod eq{ToneMapKind::EqualizeHistogram, {}, 0, 1};
  std::vector<float> one_level{0.3f, 0.3f, 0.3f, 1.0f, 0.3f, 0.3f, 0.3f, 0.0f};
  tone_map_hdr(one_level, 2, 1, eq);
  EXPECT_NEAR(one_level[0], 1.0f, 1e-5f);
  EXPECT_NEAR(one_level[4], 1.0f, 1e-5f);  // alpha 0 is remapped too
  std::vector<float> spread{0.01f, 0.01f, 0.01f, 1, 0.1f, 0.1f, 0.1f, 1, 10, 10, 10, 1};
  tone_map_hdr(spread, 3, 1, eq);
  EXPECT_NEAR(spread[8], 1.0f, 1e-5f);
  EXPECT_LT(spread[0], spread[4]);
  // Local adaptation of a transparent image still encodes every pixel.
  ToneMapMethod la{ToneMapKind::LocalAdaptation, {}, 0, 1};
  std::vector<float> clear{2.0f, 0.5f, 0.1f, 0.0f};
  tone_map_hdr(clear, 1, 1, la);
  EXPECT_NEAR(clear[1], 1.055f * std::pow(0.09f, 0.41666666f) - 0.055f, 1e-5f);
}

}  // namespace
}  // namespace av::algo
