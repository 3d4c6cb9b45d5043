// The nearest-colour k-d tree and the palette kinds.

#include <gtest/gtest.h>

#include <random>

#include "algo/quantize_kdtree.h"
#include "algo/quantize_palette.h"

namespace av::algo {
namespace {

std::vector<float> image_of(const std::vector<std::array<float, 4>>& px) {
  std::vector<float> out;
  for (const auto& p : px) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(KdTree, AgreesWithALinearScan) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> c(0, 12);
  std::vector<KdNode> nodes;
  for (std::uint64_t i = 0; i < 150; ++i)
    nodes.push_back({i, 0, {float(c(rng) * 20), float(c(rng) * 20), float(c(rng) * 20)}});
  nodes.push_back({150, 0, nodes[7].point});  // a duplicate: the smaller payload wins
  const std::vector<KdNode> plain = nodes;
  kd_tree_build(nodes);
  for (int q = 0; q < 500; ++q) {
    const std::array<float, 3> query{float(c(rng) * 21), float(c(rng) * 19), float(c(rng) * 20)};
    KdNearest tree;
    kd_tree_nearest(nodes, query, tree);
    KdNearest scan;
    for (const KdNode& n : plain) {
      const float d = kd_distance2(n.point, query);
      if (d < scan.dist) scan = {d, n.payload};
    }
    ASSERT_EQ(tree.payload, scan.payload) << q;
    ASSERT_EQ(tree.dist, scan.dist);
  }
  std::vector<KdNode> few(8);
  for (std::uint64_t i = 0; i < 8; ++i) few[i] = {7 - i, 0, {float(i), 0, 0}};
  const std::vector<KdNode> before = few;
  kd_tree_build(few);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(few[i].payload, before[i].payload);
}

TEST(Palette, FixedTables) {
  const Palette web = palette_web();
  ASSERT_EQ(web.size(), 216u);
  EXPECT_EQ(web[36 * 1 + 6 * 2 + 3], (PaletteEntry{51, 102, 153}));
  const Palette mac = palette_system_mac();
  ASSERT_EQ(mac.size(), 256u);
  EXPECT_EQ(mac[216], (PaletteEntry{238, 0, 0}));
  EXPECT_EQ(mac[255], (PaletteEntry{17, 17, 17}));
  const Palette win = palette_system_windows();
  ASSERT_EQ(win.size(), 256u);
  EXPECT_EQ(win[19], (PaletteEntry{255, 255, 255}));
  EXPECT_EQ(win[20 + 208], (PaletteEntry{8, 8, 8}));
  EXPECT_EQ(win[255], (PaletteEntry{88, 88, 88}));
  EXPECT_EQ(palette_uniform(256).size(), 216u);
}

TEST(Palette, Kinds) {
  const std::vector<float> two = image_of({{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}});
  // colors 1 counts as 2; uniform for 2 is the first two corners.
  EXPECT_EQ(quantize_build_palette(two, PaletteKind::Uniform, 1, ForcedColors::None).value(),
            (Palette{{0, 0, 0}, {0, 0, 255}}));
  EXPECT_EQ(quantize_build_palette(two, PaletteKind::Uniform, 300, ForcedColors::None).value().size(),
            216u);
  // Fewer colours than room: exactly those, ascending, after the forced ones.
  for (PaletteKind k : {PaletteKind::Perceptual, PaletteKind::Selective, PaletteKind::Adaptive})
    EXPECT_EQ(quantize_build_palette(two, k, 16, ForcedColors::BlackWhite).value(),
              (Palette{{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {255, 0, 0}}));
  // Room 0: the forced primaries alone.
  EXPECT_EQ(quantize_build_palette(two, PaletteKind::Adaptive, 8, ForcedColors::Primaries).value(),
            palette_forced_colors(ForcedColors::Primaries));
  // Transparent pixels count for nothing.
  const std::vector<float> clear = image_of({{1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0.2f}});
  EXPECT_EQ(quantize_build_palette(clear, PaletteKind::Exact, 256, ForcedColors::None).value(),
            (Palette{{0, 0, 0}}));
  // Exact refuses more than 256 colours.
  std::vector<std::array<float, 4>> many;
  for (int i = 0; i < 300; ++i) many.push_back({float(i % 20) / 19.0f, float(i / 20) / 19.0f, 0, 1});
  const auto exact = quantize_build_palette(image_of(many), PaletteKind::Exact, 256, ForcedColors::None);
  ASSERT_FALSE(exact.ok());
  EXPECT_EQ(exact.error().message, "the image has 300 colours; Exact needs 256 or fewer");
  // systemWindows with forced web: the web first, then 12 system colours.
  const Palette w = quantize_build_palette(two, PaletteKind::SystemWindows, 256, ForcedColors::Web).value();
  ASSERT_EQ(w.size(), 256u);
  EXPECT_EQ(w[216], (PaletteEntry{128, 0, 0}));
}

TEST(Palette, QuantisingATwoColourImageToTwoIsExact) {
  std::vector<std::array<float, 4>> px;
  for (int i = 0; i < 100; ++i)
    px.push_back(i % 3 ? std::array<float, 4>{0.2f, 0.6f, 0.4f, 1} : std::array<float, 4>{0.9f, 0.1f, 0.3f, 1});
  for (PaletteKind k : {PaletteKind::Adaptive, PaletteKind::Perceptual}) {
    Palette p = quantize_build_palette(image_of(px), k, 2, ForcedColors::None).value();
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, (Palette{{51, 153, 102}, {230, 26, 77}})) << static_cast<int>(k);
  }
}

TEST(Palette, ReductionFindsTheClusters) {
  // Three tight clusters of many colours reduced to three entries.
  std::vector<std::array<float, 4>> px;
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> j(-6, 6);
  const int centres[3][3] = {{40, 40, 200}, {200, 60, 60}, {90, 220, 90}};
  for (int i = 0; i < 900; ++i) {
    const int* c = centres[i % 3];
    px.push_back({(c[0] + j(rng)) / 255.0f, (c[1] + j(rng)) / 255.0f, (c[2] + j(rng)) / 255.0f, 1});
  }
  const Palette p = quantize_build_palette(image_of(px), PaletteKind::Adaptive, 3, ForcedColors::None).value();
  ASSERT_EQ(p.size(), 3u);
  for (const auto& c : centres) {
    int best = 1 << 30;
    for (const PaletteEntry& e : p) {
      const int d = std::abs(e[0] - c[0]) + std::abs(e[1] - c[1]) + std::abs(e[2] - c[2]);
      best = std::min(best, d);
    }
    EXPECT_LE(best, 6);
  }
  // Selective snaps reduced entries within 10 of a web colour: three
  // colours around [200, 100, 3] reduced to two both become [204, 102, 0].
  auto trio = [](int b) {
    return image_of({{200 / 255.0f, 100 / 255.0f, b / 255.0f, 1},
                     {200 / 255.0f, 101 / 255.0f, b / 255.0f, 1},
                     {201 / 255.0f, 100 / 255.0f, b / 255.0f, 1}});
  };
  EXPECT_EQ(quantize_build_palette(trio(3), PaletteKind::Selective, 2, ForcedColors::None).value(),
            (Palette{{204, 102, 0}}));
  const auto far = quantize_build_palette(trio(20), PaletteKind::Selective, 2, ForcedColors::None);
  ASSERT_TRUE(far.ok());
  for (const PaletteEntry& e : far.value()) EXPECT_NE(e[2], 0);
}

}  // namespace
}  // namespace av::algo
