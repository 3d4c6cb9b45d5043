// Refine edge: tiles, the band around the binary edge, the finishing
// controls and what is read.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "algo/matting_refine.h"

namespace av::algo {
namespace {

using color::Rect;

// A flat colour, counting its reads.
struct Image final : ImageSource {
  std::function<std::array<float, 4>(int, int)> pixel = [](int, int) {
    return std::array<float, 4>{0.4f, 0.5f, 0.6f, 1.0f};
  };
  mutable std::atomic<int> reads{0};
  std::vector<std::array<float, 4>> read_rgba(Rect r) const override {
    ++reads;
    std::vector<std::array<float, 4>> out;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) out.push_back(pixel(x, y));
    return out;
  }
};

struct Mask final : MaskSource {
  std::function<float(int, int)> value;
  std::vector<float> read_coverage(Rect r) const override {
    std::vector<float> out;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) out.push_back(value(x, y));
    return out;
  }
};

// A square of coverage 1 from (40, 40) to (80, 80) with a soft column.
Mask square_mask() {
  Mask m;
  m.value = [](int x, int y) {
    if (x == 39 && y >= 40 && y < 80) return 0.6f;
    return x >= 40 && x < 80 && y >= 40 && y < 80 ? 1.0f : 0.0f;
  };
  return m;
}

TEST(RefineEdge, NothingOutsideTheBounds) {
  const Image img;
  const Mask m = square_mask();
  EXPECT_FALSE(matte_refine_edge(img, m, Rect{300, 300, 310, 310}, Rect{0, 0, 200, 200}, {}));
  Mask none;
  none.value = [](int, int) { return 0.0f; };
  EXPECT_FALSE(matte_refine_edge(img, none, Rect{0, 0, 50, 50}, Rect{0, 0, 200, 200}, {}));
}

TEST(RefineEdge, AllSettingsZeroKeepsTheCoverageOfTheArea) {
  const Image img;
  const Mask m = square_mask();
  // The area holds the right part of the square; one more pixel is kept.
  const auto out = matte_refine_edge(img, m, Rect{60, 30, 100, 90}, Rect{0, 0, 200, 200}, {});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->rect, (Rect{59, 40, 80, 80}));
  for (std::uint8_t b : out->data) EXPECT_EQ(b, 255);
  EXPECT_EQ(img.reads.load(), 0);  // radius 0 never reads the image
  const auto whole = matte_refine_edge(img, m, Rect{0, 0, 200, 200}, Rect{0, 0, 200, 200}, {});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rect, (Rect{39, 40, 80, 80}));
  EXPECT_EQ(whole->data[0], 153);  // 0.6
}

TEST(RefineEdge, MattingStaysInTheBandAroundTheEdge) {
  const Image img;
  const Mask m = square_mask();
  RefineEdgeSettings s;
  s.radius = 3.0f;
  const auto out = matte_refine_edge(img, m, Rect{0, 0, 200, 200}, Rect{0, 0, 200, 200}, s);
  ASSERT_TRUE(out);
  auto at = [&](int x, int y) {
    return out->data[static_cast<std::size_t>(y - out->rect.y0) * out->rect.width() +
                     static_cast<std::size_t>(x - out->rect.x0)];
  };
  EXPECT_EQ(at(60, 60), 255);  // far inside
  EXPECT_LT(at(79, 60), 255);  // on the edge: softened by the filter
  EXPECT_GE(out->rect.x0, 34);
  EXPECT_LE(out->rect.x1, 85);
  EXPECT_GT(img.reads.load(), 0);
  EXPECT_FALSE(matte_refine_edge(img, m, Rect{0, 0, 200, 200}, Rect{0, 0, 200, 200}, s,
                                 [] { return true; }));
}

TEST(RefineEdge, FinishingControls) {
  // Contrast 100 splits around 0.5.
  const std::vector<float> ramp{0.0f, 0.49f, 0.51f, 1.0f};
  RefineEdgeSettings c;
  c.contrast = 100.0f;
  EXPECT_EQ(refine_edge_tile(nullptr, ramp, 4, 1, c), (std::vector<float>{0, 0, 1, 1}));
  // Shift 100 % with radius 2 grows by max(2, 4) = 4 pixels along the axes.
  std::vector<float> dot(121, 0.0f);
  dot[60] = 1.0f;
  RefineEdgeSettings g;
  g.radius = 2.0f;
  g.shift_edge = 100.0f;
  const std::vector<float> grown = refine_edge_tile(nullptr, dot, 11, 11, g);
  EXPECT_EQ(grown[5 * 11 + 1], 1.0f);
  EXPECT_EQ(grown[5 * 11 + 0], 0.0f);
  // Smooth below 7.5 and feather below 0.2 do nothing.
  RefineEdgeSettings weak;
  weak.smooth = 7.4f;
  weak.feather = 0.19f;
  EXPECT_EQ(refine_edge_tile(nullptr, ramp, 4, 1, weak), ramp);
}

TEST(RefineEdge, SmartRadiusMeasuresTheTransition) {
  // A luma ramp over 8 pixels: range 1 over slope 1/8 gives about 8.
  const std::size_t w = 30, h = 3;
  FeatureImage g{{}, w, h};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const float v = std::clamp((float(x) - 10.0f) / 8.0f, 0.0f, 1.0f);
      g.pixels.push_back({v, v, v});
    }
  const std::vector<float> sr = smart_radius_map(g, 5);
  EXPECT_NEAR(sr[1 * w + 14], 8.0f, 1e-3);  // the window holds the whole ramp
  EXPECT_EQ(sr[1 * w + 0], 0.0f);
}

}  // namespace
}  // namespace av::algo
