// The segmentation framework's masks and the graph cut: components,
// clean-up, seeds, cropping, softening; max-flow against a brute-force
// minimum cut; graph-cut segmentation on hand-made images.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "algo/segment_masks.h"
#include "algo/segment_maxflow.h"

namespace av::algo {
namespace {

std::vector<std::uint8_t> grid(const std::vector<const char*>& rows) {
  std::vector<std::uint8_t> m;
  for (const char* r : rows)
    for (const char* c = r; *c; ++c) m.push_back(*c == '#' ? 1 : 0);
  return m;
}

TEST(SegmentMasks, ComponentsAreEightConnected) {
  const auto m = grid({"#..#", ".#..", "...#"});
  const Components c = label_components(m, 4, 3);
  EXPECT_EQ(c.labels, (std::vector<std::uint32_t>{1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(c.sizes, (std::vector<std::uint64_t>{0, 2, 1, 1}));
  EXPECT_ANY_THROW((void)label_components(m, 4, 4));
}

TEST(SegmentMasks, CleanupRemovesIslandsAndFillsEnclosedHoles) {
  EXPECT_EQ(mask_cleanup_components(std::vector<std::uint8_t>(12, 0), 4, 3, 0.1f, 0.1f),
            std::vector<std::uint8_t>(12, 0));
  // A 10 x 10 block with a one-pixel hole and a two-pixel hole (97
  // pixels), and islands of 9 and 10 pixels.
  const std::size_t w = 30, h = 14;
  std::vector<std::uint8_t> m(w * h, 0);
  for (std::size_t y = 1; y < 11; ++y)
    for (std::size_t x = 1; x < 11; ++x) m[y * w + x] = 1;
  m[3 * w + 3] = 0;                       // one-pixel hole
  m[6 * w + 6] = m[6 * w + 7] = 0;        // two-pixel hole
  for (std::size_t x = 14; x < 23; ++x) m[2 * w + x] = 1;   // island of 9
  for (std::size_t x = 14; x < 24; ++x) m[8 * w + x] = 1;   // island of 10
  // Largest 97: T = ceil(9.7) = 10. Kept 97 + 10 = 107; H = 0.015 x 107 = 1.
  const auto out = mask_cleanup_components(m, w, h, 0.1f, 0.015f);
  EXPECT_EQ(out[3 * w + 3], 1);
  EXPECT_EQ(out[6 * w + 6], 0);
  EXPECT_EQ(out[2 * w + 15], 0);
  EXPECT_EQ(out[8 * w + 15], 1);
  // A pocket open to the border is never filled.
  const auto pocket = grid({"##.#", "#..#", "####"});
  EXPECT_EQ(mask_cleanup_components(pocket, 4, 3, 0.0f, 1.0f)[5], 0);
  // Background touching only diagonally: two separate holes.
  const auto diag = grid({"#####", "#.###", "##.##", "#####"});
  const auto filled = mask_cleanup_components(diag, 5, 4, 0.0f, 0.06f);  // H = 1
  EXPECT_EQ(filled[6], 1);
  EXPECT_EQ(filled[12], 1);
}

TEST(SegmentMasks, SeedsCropAndSoften) {
  const auto m = grid({"##..#", "....#", "#...."});
  const std::vector<std::uint8_t> seeds{0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  EXPECT_EQ(keep_seeded_components(m, seeds, 5, 3), grid({"....#", "....#", "....."}));

  const ByteMask last{{0, 0, 0, 0, 0, 9}, color::Rect{10, 20, 13, 22}};
  const auto crop = byte_mask_crop_to_content(last);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->rect, (color::Rect{12, 21, 13, 22}));
  EXPECT_EQ(crop->data, std::vector<std::uint8_t>{9});
  EXPECT_FALSE(byte_mask_crop_to_content(ByteMask{{0, 0}, color::Rect{0, 0, 2, 1}}));
  const ByteMask full{{1, 2}, color::Rect{0, 0, 2, 1}};
  EXPECT_EQ(byte_mask_crop_to_content(full)->data, full.data);

  std::vector<std::uint8_t> step{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  mask_soften_edges(step, 4, 3);
  // The middle row sees whole neighbourhoods; outside the image a
  // neighbour takes the centre's value.
  EXPECT_EQ(std::vector<std::uint8_t>(step.begin() + 4, step.begin() + 8),
            (std::vector<std::uint8_t>{0, 43, 213, 255}));
  EXPECT_EQ(step[1], 28);
  EXPECT_EQ(step[2], 227);
}

// The minimum cut by trying every partition.
double brute_min_cut(std::size_t n, const std::vector<std::array<float, 2>>& t,
                     const std::vector<std::tuple<int, int, float, float>>& edges) {
  double best = 1e30;
  for (std::uint32_t s = 0; s < (1u << n); ++s) {
    double cost = 0.0;
    for (std::size_t i = 0; i < n; ++i) cost += (s >> i & 1) ? t[i][1] : t[i][0];
    for (const auto& [i, j, c, r] : edges) {
      const bool si = s >> i & 1, sj = s >> j & 1;
      if (si && !sj) cost += c;
      if (sj && !si) cost += r;
    }
    best = std::min(best, cost);
  }
  return best;
}

TEST(MaxFlow, EqualsTheBruteForceMinimumCut) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> cap(0.0f, 5.0f);
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = 2 + rng() % 8;
    MaxFlowGraph g(static_cast<std::uint32_t>(n), 8);
    std::vector<std::array<float, 2>> t(n, {0.0f, 0.0f});
    std::vector<std::tuple<int, int, float, float>> edges;
    for (std::size_t i = 0; i < n; ++i) {
      const float a = rng() % 3 ? cap(rng) : 0.0f, b = rng() % 3 ? cap(rng) : 0.0f;
      g.add_tweights(static_cast<std::uint32_t>(i), a, b);
      t[i] = {a, b};
    }
    const std::size_t m = rng() % (2 * n + 1);
    for (std::size_t k = 0; k < m; ++k) {
      const int i = static_cast<int>(rng() % n), j = static_cast<int>(rng() % n);
      if (i == j) continue;
      const float c = cap(rng), r = rng() % 2 ? cap(rng) : 0.0f;
      g.add_edge(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), c, r);
      edges.emplace_back(i, j, c, r);
    }
    const double flow = g.solve();
    const double cut = brute_min_cut(n, t, edges);
    ASSERT_NEAR(flow, cut, 1e-3) << round;
    // The partition the solver leaves is a minimum cut.
    double cost = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      cost += g.is_source_side(static_cast<std::uint32_t>(i)) ? t[i][1] : t[i][0];
    for (const auto& [i, j, c, r] : edges) {
      const bool si = g.is_source_side(static_cast<std::uint32_t>(i));
      const bool sj = g.is_source_side(static_cast<std::uint32_t>(j));
      if (si && !sj) cost += c;
      if (sj && !si) cost += r;
    }
    ASSERT_NEAR(cost, cut, 1e-3) << round;
  }
}

FeatureImage flat_image(std::size_t w, std::size_t h) {
  return FeatureImage{std::vector<std::array<float, 3>>(w * h, {0.3f, 0.3f, 0.3f}), w, h};
}

TEST(GraphCut, BetaAndDegenerateMaps) {
  EXPECT_EQ(graph_cut_beta(flat_image(5, 4)), 0.0f);
  EXPECT_EQ(graph_cut_beta(flat_image(1, 1)), 0.0f);
  FeatureImage two{{{0, 0, 0}, {1, 0, 0}}, 2, 1};
  EXPECT_FLOAT_EQ(graph_cut_beta(two), 0.5f);  // one pair, distance 1
  const std::vector<float> zero(4, 0.0f);
  const std::vector<std::uint8_t> fixed{1, 2, 1, 0};
  const std::vector<std::uint8_t> all_fixed{1, 2, 1, 9};
  EXPECT_EQ(graph_cut_segment(flat_image(2, 2), zero, zero, all_fixed, 50, 0),
            (std::vector<std::uint8_t>{1, 0, 1, 0}));
  // Equal costs, no neighbour weight: an open pixel falls on the sink side.
  EXPECT_EQ(graph_cut_segment(flat_image(1, 1), std::vector<float>{2}, std::vector<float>{2},
                              std::vector<std::uint8_t>{0}, 0, 0),
            std::vector<std::uint8_t>{0});
}

TEST(GraphCut, FixedNeighboursPullAnOpenPixel) {
  // The centre of 3 x 3, every neighbour fixed foreground, flat image:
  // source capacity bg + 4 x 50 + 4 x 35.355339.
  const FeatureImage img = flat_image(3, 3);
  std::vector<std::uint8_t> fixed(9, 1);
  fixed[4] = 0;
  const float pull = 4 * 50.0f + 4 * (50.0f / 1.4142135f);
  for (float extra : {-1.0f, 1.0f}) {
    std::vector<float> fg(9, 0.0f), bg(9, 0.0f);
    fg[4] = pull + extra;
    const auto out = graph_cut_segment(img, fg, bg, fixed, 50, graph_cut_beta(img));
    ASSERT_TRUE(out);
    EXPECT_EQ((*out)[4], extra < 0 ? 1 : 0) << extra;
  }
}

TEST(GraphCut, SeparatesTwoColoursAlongTheirEdge) {
  // Left half dark, right half light; the far left column fixed foreground,
  // the far right fixed background, no unary preference: the cut follows
  // the colour edge, where the neighbour weights are small.
  const std::size_t w = 12, h = 8;
  FeatureImage img{{}, w, h};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      img.pixels.push_back(x < 7 ? std::array<float, 3>{0.1f, 0.1f, 0.2f}
                                 : std::array<float, 3>{0.9f, 0.8f, 0.7f});
  std::vector<std::uint8_t> fixed(w * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    fixed[y * w] = 1;
    fixed[y * w + w - 1] = 2;
  }
  const std::vector<float> zero(w * h, 0.0f);
  const auto out = graph_cut_segment(img, zero, zero, fixed, 50, graph_cut_beta(img));
  ASSERT_TRUE(out);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) EXPECT_EQ((*out)[y * w + x], x < 7 ? 1 : 0) << x << "," << y;
  // A cancelled cut gives nothing.
  EXPECT_FALSE(graph_cut_segment(img, zero, zero, fixed, 50, graph_cut_beta(img), [] { return true; }));
}

}  // namespace
}  // namespace av::algo
