// GrabCut on a synthetic image: an object inside a rectangle of probable
// foreground is separated from its surroundings.

#include <gtest/gtest.h>

#include <random>

#include "algo/segment_grabcut.h"

namespace av::algo {
namespace {

TEST(GrabCut, ThinningKeepsEverySthSample) {
  std::vector<ColourSample> s(100001);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = {float(i), 0, 0};
  const auto t = thin_samples(s, 40000);
  ASSERT_EQ(t.size(), 33334u);
  EXPECT_EQ(t[1][0], 3.0f);
  EXPECT_EQ(thin_samples(std::span(s).first(10), 40000).size(), 10u);
}

TEST(GrabCut, SeparatesASyntheticObject) {
  // A reddish disc on a bluish textured background; the probable
  // foreground is a box around the disc, everything else certain
  // background.
  const std::size_t w = 48, h = 40;
  FeatureImage img{{}, w, h};
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> n(-0.05f, 0.05f);
  std::vector<std::uint8_t> truth(w * h), classes(w * h, 0);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const float dx = float(x) - 24.0f, dy = float(y) - 20.0f;
      const bool in = dx * dx + dy * dy < 100.0f;
      truth[y * w + x] = in;
      img.pixels.push_back(in ? ColourSample{0.8f + n(rng), 0.3f + n(rng), 0.2f + n(rng)}
                              : ColourSample{0.2f + n(rng), 0.4f + n(rng), 0.8f + n(rng)});
      if (x >= 10 && x < 38 && y >= 6 && y < 34) classes[y * w + x] = 3;
    }
  const auto models = grabcut_refine(img, classes, 6);
  ASSERT_TRUE(models);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < w * h; ++i) {
    const bool fg = classes[i] == 1 || classes[i] == 3;
    wrong += fg != (truth[i] != 0);
    if (!(i % w >= 10 && i % w < 38 && i / w >= 6 && i / w < 34)) {
      EXPECT_EQ(classes[i], 0);
    }
  }
  EXPECT_LE(wrong, 4u);
  EXPECT_GT(gmm_log_likelihood(&models->first, {0.8f, 0.3f, 0.2f}),
            gmm_log_likelihood(&models->second, {0.8f, 0.3f, 0.2f}));
}

TEST(GrabCut, NoForegroundSamplesGiveNoModels) {
  FeatureImage img{std::vector<ColourSample>(16, {0.5f, 0.5f, 0.5f}), 4, 4};
  std::vector<std::uint8_t> classes(16, 0);
  EXPECT_FALSE(grabcut_refine(img, classes, 3));
}

}  // namespace
}  // namespace av::algo
