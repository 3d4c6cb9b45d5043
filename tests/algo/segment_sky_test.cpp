// Sky selection on synthetic landscapes.

#include <gtest/gtest.h>

#include <functional>

#include "algo/segment_sky.h"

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

TEST(Sky, ColourLikelihood) {
  EXPECT_GT(sky_color_likelihood(0.35f, 0.55f, 0.9f), 0.9f);  // blue sky
  EXPECT_GT(sky_color_likelihood(0.9f, 0.9f, 0.92f), 0.9f);   // pale overcast
  EXPECT_LT(sky_color_likelihood(0.2f, 0.5f, 0.1f), 0.05f);   // grass
}

TEST(Sky, BlueSkyOverTexturedGround) {
  // Sky above row 40 (a gradient of blue), textured green ground below.
  Source s;
  s.pixel = [](int x, int y) {
    if (y < 40) return std::array<float, 4>{0.3f + y * 0.002f, 0.5f + y * 0.002f, 0.9f, 1};
    const float t = ((x * 7 + y * 13) % 5) / 8.0f;
    return std::array<float, 4>{0.15f + t * 0.3f, 0.45f + t * 0.2f, 0.1f, 1};
  };
  const auto m = select_sky(s, Rect{0, 0, 100, 80}, 50, 50);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->rect.y0, 0);
  EXPECT_NEAR(m->rect.y1, 40, 3);
  EXPECT_EQ(m->data[10 * m->rect.width() + 50], 255);
  EXPECT_FALSE(select_sky(s, Rect{0, 0, 3, 80}, 50, 50));
}

TEST(Sky, NoSkyAtTheTop) {
  Source ground;
  ground.pixel = [](int x, int y) {
    const float t = ((x * 7 + y * 13) % 5) / 8.0f;
    return std::array<float, 4>{0.15f + t * 0.3f, 0.45f + t * 0.2f, 0.1f, 1};
  };
  EXPECT_FALSE(select_sky(ground, Rect{0, 0, 60, 60}, 50, 50));
}

}  // namespace
}  // namespace av::algo
