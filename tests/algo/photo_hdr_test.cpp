// Response recovery and the radiance merge on synthetic brackets.

#include "algo/photo_hdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace av::algo {
namespace {

float encode(float u) {
  u = std::min(std::max(u, 0.0f), 1.0f);
  return u <= 0.0031308f ? 12.92f * u : 1.055f * std::pow(u, 1.0f / 2.4f) - 0.055f;
}

TEST(ResponseRecovery, NoSamplesGivesANearlyFlatIncreasingCurve) {
  EXPECT_TRUE(select_response_samples(4, 4, std::vector<float>(64, 0.5f), 160).empty());
  const std::vector<std::vector<std::uint8_t>> none(2);
  const std::vector<double> lt{0.0, 1.0};
  const ResponseCurve g = recover_response_curve(none, lt, 40);
  EXPECT_NEAR(g[128], 0.0, 1e-12);
  EXPECT_NEAR(g[0], -128e-4, 1e-9);
  EXPECT_NEAR(g[255], 127e-4, 1e-9);
  // A NaN exposure: the solve fails and the sRGB-based curve comes back.
  const std::vector<std::vector<std::uint8_t>> one{{10, 200}};
  const std::vector<double> bad{std::nan("")};
  const ResponseCurve f = recover_response_curve(one, bad, 40);
  EXPECT_NEAR(f[128], 0.0, 1e-6);
  for (std::size_t z = 1; z < 256; ++z) ASSERT_GT(f[z], f[z - 1]);
}

TEST(ResponseRecovery, SamplesComeFromFlatPixelsInLumaBuckets) {
  const std::size_t w = 40, h = 30;
  std::vector<float> px;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      // A gentle ramp (flat within 0.04 over 2 px) with one steep column.
      const float v = x == 20 ? 1.0f : float(x) / float(4 * w);
      px.insert(px.end(), {v, v, v, 1.0f});
    }
  const auto s = select_response_samples(w, h, px, 20);
  // Flatness looks 2 px away: columns 18, 20 and 22 see the steep one.
  for (std::size_t i : s) EXPECT_TRUE(i % w != 18 && i % w != 20 && i % w != 22) << i;
  ASSERT_FALSE(s.empty());
  EXPECT_LE(s.size(), 20u);
  for (std::size_t i = 1; i < s.size(); ++i) EXPECT_LT(s[i - 1], s[i]);
}

TEST(MergeHdr, RecoversARadianceMapUpToScale) {
  const std::size_t w = 128, h = 16;
  std::vector<float> radiance(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      radiance[y * w + x] = 0.05f * std::exp2(6.0f * float(x) / float(w - 1));
  const std::vector<double> times{0.25, 1.0, 4.0};
  std::vector<std::vector<float>> frames(3);
  for (std::size_t i = 0; i < 3; ++i)
    for (float r : radiance) {
      const float v = encode(r * float(times[i]));
      frames[i].insert(frames[i].end(), {v, v, v, 1.0f});
    }
  const std::vector<std::span<const float>> spans(frames.begin(), frames.end());
  HdrMergeOptions o;
  o.exposures = times;
  const auto res = merge_hdr(w, h, spans, o);
  ASSERT_EQ(res.pixels.size(), w * h * 4);
  // The ratio to the true radiance is one constant (the reference's time).
  const double k = res.pixels[(8 * w + 64) * 4] / radiance[8 * w + 64];
  for (std::size_t x = 0; x < w; x += 9) {
    const std::size_t p = 8 * w + x;
    EXPECT_NEAR(res.pixels[p * 4] / radiance[p], k, k * 0.12) << x;
  }
  EXPECT_NEAR(res.stops, 6.0, 0.6);
  EXPECT_EQ(res.ghost_fraction, 0.0);
}

TEST(MergeHdr, ReferenceChoiceSingleFrameAndTransparentBracket) {
  const std::vector<float> mid(4 * 16, 0.5f), dark(4 * 16, 0.02f);
  const std::vector<std::span<const float>> two{mid, dark};
  HdrMergeOptions o;
  o.exposures = {1.0, 0.1};
  EXPECT_EQ(merge_hdr(4, 4, two, o).reference, 0u);
  o.ghost_base_given = true;
  o.ghost_base = 2;  // out of range: ignored
  EXPECT_EQ(merge_hdr(4, 4, two, o).reference, 0u);
  const std::vector<std::span<const float>> same{mid, mid};
  o.ghost_base_given = false;
  EXPECT_EQ(merge_hdr(4, 4, same, o).reference, 1u);  // ties go to the later frame
  std::vector<float> clear(4 * 16, 0.0f);
  const std::vector<std::span<const float>> one{clear};
  HdrMergeOptions single;
  single.exposures = {0.0};
  single.remove_ghosts = true;
  const auto r = merge_hdr(4, 4, one, single);
  EXPECT_EQ(r.stops, 0.0);
  EXPECT_EQ(r.ghost_fraction, 0.0);
  for (std::size_t p = 0; p < 16; ++p) EXPECT_EQ(r.pixels[p * 4 + 3], 0.0f);
}

}  // namespace
}  // namespace av::algo

namespace av::algo {
namespace {

TEST(EstimateExposures, OrderRatiosAndFallbacks) {
  EXPECT_TRUE(estimate_exposures({}).empty());
  const std::vector<float> mid(4 * 70, 0.4f);
  const std::vector<std::span<const float>> one{mid};
  EXPECT_EQ(estimate_exposures(one), std::vector<double>{1.0});
  // Brightest first: linear values 4x apart in the mid-tones.
  const auto lin = [](float v) { return std::pow((v + 0.055f) / 1.055f, 2.4f); };
  const auto enc = [](float u) { return 1.055f * std::pow(u, 1.0f / 2.4f) - 0.055f; };
  const std::vector<float> dark(4 * 70, enc(lin(0.3f) * 1.0f)), bright(4 * 70, enc(lin(0.3f) * 4.0f));
  const std::vector<std::span<const float>> pair{bright, dark};
  const auto e = estimate_exposures(pair);
  EXPECT_NEAR(e[0], 4.0, 1e-3);
  EXPECT_EQ(e[1], 1.0);
  const std::vector<float> black(4 * 70, 0.0f), white(4 * 70, 1.0f);
  const std::vector<std::span<const float>> extremes{white, black};
  EXPECT_EQ(estimate_exposures(extremes), (std::vector<double>{2.0, 1.0}));
}

std::vector<float> texture(std::size_t w, std::size_t h, int sx, int sy) {
  std::vector<float> img(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const int u = int(x) - sx, v = int(y) - sy;
      const unsigned hsh = (unsigned(u / 2) * 73856093u) ^ (unsigned(v / 2) * 19349663u);
      img[y * w + x] = float(hsh % 1000) / 1000.0f;
    }
  return img;
}

TEST(MtbAlign, FindsAShiftAndHandlesSmallOrUniformImages) {
  EXPECT_EQ(mtb_align(15, 100, std::vector<float>(1500), std::vector<float>(1500), 5), (MtbShift{0, 0}));
  const auto a = texture(64, 64, 0, 0);
  EXPECT_EQ(mtb_align(64, 64, a, a, 4), (MtbShift{0, 0}));
  // second(x, y) = first(x - 3, y + 2): the shift back is (-3, 2).
  const auto b = texture(64, 64, 3, -2);
  EXPECT_EQ(mtb_align(64, 64, a, b, 4), (MtbShift{-3, 2}));
  const std::vector<float> flat(64 * 64, 0.5f);
  EXPECT_EQ(mtb_align(64, 64, flat, flat, 5), (MtbShift{-7, -7}));
  std::vector<std::uint8_t> t, e;
  mtb_bitmaps(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}, t, e);
  EXPECT_EQ(t, (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

}  // namespace
}  // namespace av::algo
