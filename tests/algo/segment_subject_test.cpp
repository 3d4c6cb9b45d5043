// Superpixels, the saliency map, Otsu's threshold and subject selection.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "algo/segment_slic.h"
#include "algo/segment_subject.h"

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

TEST(Slic, LabelsAreConnectedAndNumberedInOrder) {
  const std::size_t w = 40, h = 30;
  std::vector<std::array<float, 3>> px;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      px.push_back((x / 10 + y / 10) % 2 ? std::array<float, 3>{80, 10, 10} : std::array<float, 3>{20, -10, 30});
  const SuperpixelMap m = slic_superpixels(px, w, h, 12, 10.0f, 8);
  EXPECT_GT(m.count, 4u);
  std::uint32_t next = 0;
  std::set<std::uint32_t> seen;
  for (std::uint32_t l : m.labels) {
    if (seen.insert(l).second) {
      EXPECT_EQ(l, next++);
    }
  }
  EXPECT_EQ(seen.size(), m.count);
  // No region crosses the colour checkerboard.
  for (std::size_t i = 0; i + 1 < px.size(); ++i)
    if (m.labels[i] == m.labels[i + 1]) {
      EXPECT_EQ(px[i], px[i + 1]) << i;
    }
  EXPECT_EQ(slic_superpixels({}, 0, 0, 4, 10, 8).count, 0u);
  // K above N: a step of one pixel.
  const std::vector<std::array<float, 3>> four{{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}};
  const SuperpixelMap fine = slic_superpixels(four, 2, 2, 10, 10, 8);
  EXPECT_EQ(fine.step, 1.0f);
  EXPECT_GE(fine.count, 1u);
}

TEST(Otsu, Thresholds) {
  EXPECT_FLOAT_EQ(otsu_threshold(std::vector<float>(10, 0.3f)), 0.5f / 255.0f);
  std::vector<float> two(50, 0.2f);
  two.insert(two.end(), 50, 0.8f);
  const float t = otsu_threshold(two);
  EXPECT_GT(t, 0.2f);
  EXPECT_LT(t, 0.8f);
}

TEST(Saliency, UniformImageIsZeroAndAnObjectStandsOut) {
  const FeatureImage flat{std::vector<std::array<float, 3>>(900, {0.4f, 0.4f, 0.4f}), 30, 30};
  for (float v : subject_saliency_map(flat)) EXPECT_EQ(v, 0.0f);
  FeatureImage obj{{}, 60, 50};
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool in = (x - 30) * (x - 30) + (y - 25) * (y - 25) < 100;
      obj.pixels.push_back(in ? std::array<float, 3>{0.9f, 0.2f, 0.1f} : std::array<float, 3>{0.3f, 0.5f, 0.7f});
    }
  const std::vector<float> s = subject_saliency_map(obj);
  EXPECT_GT(s[25 * 60 + 30], 0.8f);
  EXPECT_LT(s[2 * 60 + 2], 0.2f);
}

TEST(SubjectSelect, FindsTheObject) {
  Source src;
  src.pixel = [](int x, int y) {
    const bool in = (x - 50) * (x - 50) + (y - 40) * (y - 40) < 225;
    const float t = float((x * 3 + y * 7) % 5) / 100.0f;
    return in ? std::array<float, 4>{0.9f, 0.25f + t, 0.1f, 1} : std::array<float, 4>{0.25f, 0.5f + t, 0.75f, 1};
  };
  EXPECT_FALSE(segment_select_subject(src, Rect{0, 0, 3, 100}));
  const auto m = segment_select_subject(src, Rect{0, 0, 100, 80});
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->rect.x0, 35, 2);
  EXPECT_NEAR(m->rect.x1, 65, 2);
  EXPECT_NEAR(m->rect.y0, 25, 2);
  EXPECT_NEAR(m->rect.y1, 55, 2);
  EXPECT_FALSE(segment_select_subject(src, Rect{0, 0, 100, 80}, [] { return true; }));
}

}  // namespace
}  // namespace av::algo
