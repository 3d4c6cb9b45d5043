// Focus-area selection on a synthetic photograph: a sharp textured patch
// on a smooth background.

#include <gtest/gtest.h>

#include <functional>

#include "algo/segment_focus.h"

namespace av::algo {
namespace {

using color::Rect;

struct Source final : ImageSource {
  std::function<std::array<float, 4>(int, int)> pixel;
  std::vector<std::array<float, 4>> read_rgba(Rect r) const override {
    std::vector<std::array<float, 4>> out;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) out.push_back(pixel(x, y));
    return out;
  }
};

TEST(FocusArea, FlatImagesHaveNoFocus) {
  const FeatureImage flat{std::vector<std::array<float, 3>>(400, {0.5f, 0.5f, 0.5f}), 20, 20};
  for (float v : focus_measure_map(flat, 0.0f)) EXPECT_EQ(v, 0.0f);
  Source s;
  s.pixel = [](int, int) { return std::array<float, 4>{0.3f, 0.3f, 0.3f, 1}; };
  EXPECT_FALSE(focus_area_select(s, Rect{0, 0, 3, 100}, 0.5f, 0.0f));
  EXPECT_FALSE(focus_area_select(s, Rect{0, 0, 40, 40}, 0.5f, 0.0f));
}

TEST(FocusArea, SelectsTheSharpPatch) {
  Source s;
  s.pixel = [](int x, int y) {
    const bool sharp = x >= 60 && x < 140 && y >= 40 && y < 110;
    const float v = sharp ? ((x / 2 + y / 2) % 2 ? 0.9f : 0.1f) : 0.4f + 0.1f * float(x) / 200.0f;
    return std::array<float, 4>{v, v, v, 1};
  };
  const auto m = focus_area_select(s, Rect{0, 0, 200, 150}, 0.5f, 0.0f);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->rect.x0, 60, 6);
  EXPECT_NEAR(m->rect.x1, 140, 6);
  EXPECT_NEAR(m->rect.y0, 40, 6);
  EXPECT_NEAR(m->rect.y1, 110, 6);
  const std::size_t w = m->rect.width();
  EXPECT_EQ(m->data[static_cast<std::size_t>(75 - m->rect.y0) * w + static_cast<std::size_t>(100 - m->rect.x0)], 255);
}

}  // namespace
}  // namespace av::algo
