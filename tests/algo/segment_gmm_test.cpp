// Gaussian mixture colour models: seeding, fits, refits and densities.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "algo/segment_gmm.h"

namespace av::algo {
namespace {

std::vector<ColourSample> two_clusters(std::size_t n) {
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.03f);
  std::vector<ColourSample> s;
  for (std::size_t i = 0; i < n; ++i) {
    const float base = i % 3 == 0 ? 0.8f : 0.2f;
    s.push_back({base + noise(rng), base + noise(rng), 0.5f + noise(rng)});
  }
  return s;
}

TEST(Gmm, OneSample) {
  const std::vector<ColourSample> one{{0.2f, 0.4f, 0.6f}};
  const auto g = gmm_fit(one, 5, 0.01f, 3);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->components.size(), 1u);
  EXPECT_FLOAT_EQ(g->components[0].cov[0], 0.01f);
  EXPECT_FLOAT_EQ(g->components[0].cov[1], 0.0f);
  EXPECT_FLOAT_EQ(g->components[0].weight, 1.0f);
  EXPECT_FALSE(gmm_fit(one, 5, 0.0f, 3));
  EXPECT_FALSE(gmm_fit({}, 2, 0.01f, 3));
  // The density at the mean of N(mean, 0.01 I): (2 pi 0.01)^-1.5.
  EXPECT_NEAR(gmm_log_likelihood(&*g, one[0]), -1.5 * std::log(2 * std::numbers::pi * 0.01), 1e-6);
  EXPECT_EQ(gmm_log_likelihood(nullptr, one[0]), -std::numeric_limits<double>::infinity());
}

TEST(Gmm, SeedingStopsAtDistinctColours) {
  std::vector<ColourSample> s;
  for (int i = 0; i < 30; ++i) s.push_back(i % 2 ? ColourSample{1, 0, 0} : ColourSample{0, 0, 1});
  const auto centres = kmeans_pp_centres(s, 6, 10);
  EXPECT_EQ(centres.size(), 2u);
  const auto g = gmm_fit(s, 6, 0.01f, 3);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->components.size(), 2u);
}

TEST(Gmm, FindsTwoClustersDeterministically) {
  const auto s = two_clusters(300);
  const auto g = gmm_fit(s, 2, 1e-4f, 3);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->components.size(), 2u);
  std::vector<float> means{g->components[0].mean[0], g->components[1].mean[0]};
  std::sort(means.begin(), means.end());
  EXPECT_NEAR(means[0], 0.2f, 0.02f);
  EXPECT_NEAR(means[1], 0.8f, 0.02f);
  const float w = g->components[0].mean[0] < 0.5f ? g->components[0].weight : g->components[1].weight;
  EXPECT_NEAR(w, 2.0f / 3.0f, 0.01f);
  EXPECT_GT(gmm_log_likelihood(&*g, {0.2f, 0.2f, 0.5f}), gmm_log_likelihood(&*g, {0.5f, 0.5f, 0.5f}));
  // The same samples give the same model.
  const auto again = gmm_fit(s, 2, 1e-4f, 3);
  ASSERT_TRUE(again);
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_EQ(again->components[j].mean, g->components[j].mean);
    EXPECT_EQ(again->components[j].log_norm, g->components[j].log_norm);
  }
  // A refit keeps the component count and regularisation.
  const auto re = gmm_refit(*g, s);
  ASSERT_TRUE(re);
  EXPECT_EQ(re->components.size(), 2u);
  EXPECT_EQ(re->regularisation, 1e-4f);
}

TEST(Gmm, AssignedFitsAndTheFirstSixteenComponents) {
  const std::vector<ColourSample> s{{0, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  const std::vector<std::uint64_t> a{0, 2, 2};
  const auto g = gmm_fit_assigned(s, a, 3, 0.1f);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->components.size(), 2u);  // component 1 is empty
  EXPECT_FLOAT_EQ(g->components[0].weight, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(g->components[1].mean[0], 0.5f);
  // Twenty equal components: only sixteen count.
  Gmm many;
  many.components.assign(20, g->components[0]);
  const double one = gmm_log_likelihood(&*g, s[0]);
  Gmm single;
  single.components = {g->components[0]};
  EXPECT_NEAR(gmm_log_likelihood(&many, s[0]) - gmm_log_likelihood(&single, s[0]), std::log(16.0),
              1e-9);
  (void)one;
}

}  // namespace
}  // namespace av::algo
