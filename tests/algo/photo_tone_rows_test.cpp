// The HDR merge, HDR Toning and Shadows/Highlights pixel steps.

#include "algo/photo_tone_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parallel.h"

namespace av::algo {
namespace {

// g(z) = ln(z / 255 + 0.01): a plausible, strictly increasing response.
std::array<ResponseCurve, 3> log_curves() {
  std::array<ResponseCurve, 3> c{};
  for (auto& g : c)
    for (std::size_t z = 0; z < 256; ++z) g[z] = std::log(static_cast<double>(z) / 255.0 + 0.01);
  return c;
}

TEST(HdrMergeRows, RecoversRadianceOfSyntheticBrackets) {
  const auto curves = log_curves();
  const std::vector<double> times{0.25, 1.0, 4.0};
  std::vector<double> log_times;
  for (double t : times) log_times.push_back(std::log(t));
  // Radiance r gives the sample z with g(z) = ln r + ln t, i.e. z/255 = r t - 0.01.
  const std::vector<float> radiance{0.05f, 0.2f, 0.6f};
  std::vector<std::vector<float>> imgs(3);
  for (std::size_t i = 0; i < 3; ++i)
    for (float r : radiance) {
      const float v = std::min(1.0f, static_cast<float>(r * times[i] - 0.01));
      imgs[i].insert(imgs[i].end(), {v, v, v, 0.5f + 0.1f * static_cast<float>(i)});
    }
  std::vector<std::span<const float>> spans(imgs.begin(), imgs.end());
  std::vector<float> out(radiance.size() * 4);
  hdr_merge_radiance_rows(out, 3, spans, curves, log_times);
  for (std::size_t p = 0; p < radiance.size(); ++p) {
    EXPECT_NEAR(out[p * 4], radiance[p], radiance[p] * 0.02f) << p;
    EXPECT_FLOAT_EQ(out[p * 4 + 3], 0.7f);
  }
}

TEST(HdrMergeRows, SaturatedEverywhereUsesLongestOrShortestExposure) {
  const auto curves = log_curves();
  const std::vector<double> log_times{std::log(2.0), std::log(0.5), std::log(8.0)};
  const std::vector<float> a{0, 0, 0, 1, 1, 1, 1, 1}, b = a, c = a;
  const std::vector<std::span<const float>> spans{a, b, c};
  std::vector<float> out(8);
  hdr_merge_radiance_rows(out, 2, spans, curves, log_times);
  EXPECT_NEAR(out[0], std::exp(curves[0][0] - std::log(8.0)), 1e-6);    // dark: longest
  EXPECT_NEAR(out[4], std::exp(curves[0][255] - std::log(0.5)), 1e-6);  // bright: shortest
}

TEST(HdrMergeRows, NanAlphaIsPassedOverAndTiesKeepTheEarlierImage) {
  const auto curves = log_curves();
  const std::vector<double> log_times{0.0, 0.0};
  const std::vector<float> a{1, 1, 1, std::nanf("")}, b{1, 1, 1, -2};
  const std::vector<std::span<const float>> spans{a, b};
  std::vector<float> out(4, 9.0f);
  hdr_merge_radiance_rows(out, 1, spans, curves, log_times);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_NEAR(out[0], std::exp(curves[0][255]), 1e-6);
}

HdrToningRowInputs neutral_toning(const std::vector<float>& px, std::vector<float>& logl) {
  HdrToningRowInputs in;
  for (std::size_t i = 0; i < px.size() / 4; ++i)
    logl.push_back(std::log(std::max(0.299f * px[i * 4] + 0.587f * px[i * 4 + 1] +
                                         0.114f * px[i * 4 + 2],
                                     0.0f) +
                            1e-4f));
  in.log_luma = logl;
  in.blurred = logl;
  return in;
}

TEST(HdrToningRows, NeutralSettingsKeepLuminanceAndSkipTransparent) {
  std::vector<float> px{0.2f, 0.4f, 0.6f, 1.0f, 0.9f, 0.1f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, -1.0f};
  const auto before = px;
  std::vector<float> logl;
  HdrToningRowInputs in = neutral_toning(px, logl);
  hdr_toning_rows(px, 3, in);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], before[c], 1e-4f);
  for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(px[i], before[i]);
}

TEST(HdrToningRows, CurveEndsAndSharedInputs) {
  struct Case {
    std::vector<std::array<float, 2>> curve;
    float grey, expected;
  };
  const Case cases[] = {
      {{{0.3f, 0.1f}, {0.8f, 0.9f}}, 0.2f, 0.1f},   // below the first input
      {{{0.3f, 0.1f}, {0.8f, 0.9f}}, 0.9f, 0.9f},   // above the last
      {{{0.3f, 0.1f}, {0.8f, 0.9f}}, 0.55f, 0.5f},  // halfway
      {{{0.5f, 0.7f}}, 0.4f, 0.4f},                 // one point: ignored
  };
  for (const Case& c : cases) {
    std::vector<float> px{c.grey, c.grey, c.grey, 1.0f};
    std::vector<float> logl;
    HdrToningRowInputs in = neutral_toning(px, logl);
    in.curve = c.curve;
    hdr_toning_rows(px, 1, in);
    EXPECT_NEAR(px[0], c.expected, 2e-4f) << c.grey;
  }
}

TEST(ShadowsHighlightsRows, NeutralOnlyClampsAndWeightsFollowTheMaps) {
  std::vector<float> px{1.5f, -0.5f, 0.3f, 1.0f, 0.3f, 0.3f, 0.3f, 0.0f};
  const std::vector<float> map{0.5f, 0.5f};
  ShadowsHighlightsRowInputs in{0.5f, map, 0.5f, map, 0, 0, 0, 0};
  hdr_toning_rows(px, 2, {});  // maps missing: left alone
  shadows_highlights_rows(px, 2, in);
  EXPECT_EQ(px[0], 1.0f);
  EXPECT_EQ(px[1], 0.0f);
  EXPECT_EQ(px[2], 0.3f);
  EXPECT_EQ(px[4], 0.3f);  // transparent: untouched

  std::vector<float> dark{0.25f, 0.25f, 0.25f, 1.0f, 0.25f, 0.25f, 0.25f, 1.0f};
  const std::vector<float> smap{0.0f, 0.5f};
  ShadowsHighlightsRowInputs lift{0.5f, smap, 0.01f, smap, 1.0f, 0.0f, 0.0f, 0.0f};
  shadows_highlights_rows(dark, 2, lift);
  EXPECT_NEAR(dark[0], std::pow(0.25f, 1.0f / 3.0f), 1e-6f);  // full shadow weight
  EXPECT_NEAR(dark[4], 0.25f, 1e-6f);                         // map at the tone: weight 0

  std::vector<float> bright{0.75f, 0.75f, 0.75f, 1.0f};
  const std::vector<float> hmap{1.0f};
  ShadowsHighlightsRowInputs darken{0.01f, hmap, 0.5f, hmap, 0.0f, 1.0f, 0.0f, 0.0f};
  shadows_highlights_rows(bright, 1, darken);
  EXPECT_NEAR(bright[0], 1.0f - std::pow(0.25f, 1.0f / 3.0f), 1e-6f);
}

TEST(ToneRows, SameOnOneThread) {
  std::vector<float> px;
  for (int i = 0; i < 50 * 30; ++i)
    px.insert(px.end(), {float(i % 50) / 50.0f, float(i % 7) / 7.0f, 0.4f, 1.0f});
  std::vector<float> map(50 * 30);
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = float(i % 13) / 13.0f;
  ShadowsHighlightsRowInputs in{0.3f, map, 0.4f, map, 0.5f, 0.5f, 0.3f, 0.2f};
  auto many = px;
  shadows_highlights_rows(many, 50, in);
  auto one = px;
  {
    core::PoolLimit limit(1);
    shadows_highlights_rows(one, 50, in);
  }
  EXPECT_EQ(many, one);
}

}  // namespace
}  // namespace av::algo
