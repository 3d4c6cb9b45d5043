// Quick selection: the stroke's seeds, the geodesic edge distance and a
// stroke inside an object selecting that object.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "algo/segment_quick.h"

namespace av::algo {
namespace {

using color::Rect;

struct Source final : ImageSource {
  std::function<std::array<float, 4>(int, int)> pixel;
  mutable std::atomic<int> reads{0};
  std::vector<std::array<float, 4>> read_rgba(Rect r) const override {
    ++reads;
    std::vector<std::array<float, 4>> out;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) out.push_back(pixel(x, y));
    return out;
  }
};

TEST(QuickSelect, SeedMasks) {
  const std::vector<PointF> one{{5.5f, 5.5f}};
  const auto disc = brush_stroke_seed_mask(one, 2.0f, 11, 11);
  int set = 0;
  for (auto b : disc) set += b;
  EXPECT_EQ(set, 13);  // centres within 2 of (5.5, 5.5)
  EXPECT_EQ(disc[5 * 11 + 7], 1);
  EXPECT_EQ(disc[7 * 11 + 7], 0);
  const std::vector<PointF> twice{{5.5f, 5.5f}, {5.5f, 5.5f}};
  EXPECT_EQ(brush_stroke_seed_mask(twice, 2.0f, 11, 11), disc);
  // A tiny radius still marks the point's own pixel.
  const auto tiny = brush_stroke_seed_mask(std::vector<PointF>{{3.2f, 4.9f}}, 0.1f, 6, 6);
  EXPECT_EQ(tiny[4 * 6 + 3], 1);
  // A point just outside: the overlapping part of its disc only.
  const auto outside = brush_stroke_seed_mask(std::vector<PointF>{{-1.0f, 2.5f}}, 2.0f, 6, 6);
  EXPECT_EQ(outside[2 * 6 + 0], 1);
  EXPECT_EQ(outside[2 * 6 + 1], 0);
}

TEST(QuickSelect, GeodesicDistanceGrowsAcrossEdges) {
  // Left half dark, right half light; seeds on the left.
  const std::size_t w = 20, h = 6;
  FeatureImage img{{}, w, h};
  for (std::size_t i = 0; i < w * h; ++i)
    img.pixels.push_back(i % w < 10 ? std::array<float, 3>{0.1f, 0.1f, 0.1f} : std::array<float, 3>{0.9f, 0.9f, 0.9f});
  std::vector<std::uint8_t> seeds(w * h, 0);
  seeds[3 * w + 2] = 1;
  const auto d = stroke_geodesic_distance(img, seeds);
  EXPECT_EQ(d[3 * w + 2], 0.0f);
  EXPECT_LT(d[3 * w + 5], 1e-4f);  // smoothing reaches three pixels from the edge
  EXPECT_GT(d[3 * w + 15], 0.06f);
  EXPECT_EQ(uniform_color_model().components.size(), 1u);
}

TEST(QuickSelect, AStrokeInsideAnObjectSelectsIt) {
  Source src;
  src.pixel = [](int x, int y) {
    const float dx = x + 0.5f - 60, dy = y + 0.5f - 50;
    const float t = float((x * 5 + y * 3) % 7) / 100.0f;
    return dx * dx + dy * dy < 400 ? std::array<float, 4>{0.85f, 0.3f + t, 0.2f, 1}
                                   : std::array<float, 4>{0.2f, 0.4f, 0.8f + t, 1};
  };
  const Rect bounds{0, 0, 120, 100};
  EXPECT_FALSE(segment_quick_select(src, bounds, {}, 10, 160000));
  EXPECT_FALSE(segment_quick_select(src, bounds, std::vector<PointF>{{500, 500}}, 10, 160000));
  EXPECT_EQ(src.reads.load(), 0);
  const std::vector<PointF> stroke{{52, 50}, {66, 48}};
  for (std::uint64_t budget : {160000u, 2000u}) {
    const auto m = segment_quick_select(src, bounds, stroke, 6, budget);
    ASSERT_TRUE(m) << budget;
    EXPECT_NEAR(m->rect.x0, 40, 2) << budget;
    EXPECT_NEAR(m->rect.x1, 80, 2) << budget;
    EXPECT_NEAR(m->rect.y0, 30, 2) << budget;
    EXPECT_NEAR(m->rect.y1, 70, 2) << budget;
  }
  EXPECT_FALSE(segment_quick_select(src, bounds, stroke, 6, 160000, [] { return true; }));
}

}  // namespace
}  // namespace av::algo
