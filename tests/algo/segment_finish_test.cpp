// Image sources read at full and reduced scale, the finishing step that
// turns coarse labels into a full-resolution mask, and object selection by
// rectangle.

#include <gtest/gtest.h>

#include <functional>

#include "algo/segment_finish.h"
#include "algo/segment_grabcut.h"

namespace av::algo {
namespace {

using color::Rect;

// A source of a pixel function over the whole plane.
struct FunctionSource final : ImageSource {
  std::function<std::array<float, 4>(int, int)> pixel;
  std::vector<std::array<float, 4>> read_rgba(Rect r) const override {
    std::vector<std::array<float, 4>> out;
    if (r.is_empty()) return out;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) out.push_back(pixel(x, y));
    return out;
  }
};

// A disc of warm colour on a cool background.
FunctionSource disc(float cx, float cy, float r) {
  FunctionSource s;
  s.pixel = [=](int x, int y) {
    const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
    const float t = float((x * 7 + y * 13) % 11) / 200.0f;
    return dx * dx + dy * dy < r * r ? std::array<float, 4>{0.85f + t, 0.35f, 0.2f, 1.0f}
                                     : std::array<float, 4>{0.15f, 0.35f + t, 0.8f, 1.0f};
  };
  return s;
}

TEST(ImageSourceReads, FlattenedAndReducedInBands) {
  FunctionSource s;
  s.pixel = [](int x, int y) {
    return std::array<float, 4>{float(x % 7) / 7.0f, float(y % 5) / 5.0f, 0.25f,
                                (x + y + 300) % 3 == 2 ? 0.0f : 1.0f};
  };
  const Rect r{-3, 2, 47, 203};
  const FeatureImage full = s.read_features(r);
  ASSERT_EQ(full.pixels.size(), 50u * 201u);
  EXPECT_EQ(full.pixels[0], (std::array<float, 3>{0.5f, 0.5f, 0.5f}));  // transparent: mid-grey
  for (std::uint64_t f : {2u, 3u, 70u}) {
    const FeatureImage small = s.read_features_at_scale(r, f);
    const FeatureImage want = feature_image_downscale(full, f);
    EXPECT_EQ(small.width, (50 + f - 1) / f);
    EXPECT_EQ(small.height, (201 + f - 1) / f);
    EXPECT_EQ(small.pixels, want.pixels) << f;
  }
  EXPECT_EQ(s.read_features_at_scale(r, 1).pixels, full.pixels);
  const FeatureImage two{{{0, 0, 0}, {1, 1, 1}, {0.5f, 0, 0}}, 3, 1};
  const FeatureImage d = feature_image_downscale(two, 2);
  ASSERT_EQ(d.pixels.size(), 2u);
  EXPECT_EQ(d.pixels[0], (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(d.pixels[1], (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
}

TEST(SegmentFinish, UnreducedLabels) {
  const FunctionSource s = disc(0, 0, 1);
  const Rect r{10, 10, 14, 13};
  const std::vector<std::uint8_t> none(12, 0), all(12, 1);
  EXPECT_FALSE(segment_finish_mask(s, r, CoarseSegmentation{1, none, 4, 3}));
  const auto whole = segment_finish_mask(s, r, CoarseSegmentation{1, all, 4, 3});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rect, r);
  EXPECT_EQ(whole->data, std::vector<std::uint8_t>(12, 255));
  const std::vector<std::uint8_t> one{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const auto soft = segment_finish_mask(s, r, CoarseSegmentation{1, one, 4, 3});
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->rect, (Rect{10, 10, 13, 13}));
  EXPECT_EQ(soft->data[4], 142);
}

TEST(SegmentFinish, RefinesBoundaryTilesAtFullResolution) {
  // A vertical colour edge at x = 101 seen through 8x reduced labels whose
  // boundary sits at cell 12 (x = 96): the graph cut moves it to the edge.
  FunctionSource s;
  s.pixel = [](int x, int) {
    return x < 101 ? std::array<float, 4>{0.9f, 0.2f, 0.1f, 1} : std::array<float, 4>{0.1f, 0.3f, 0.9f, 1};
  };
  const Rect r{0, 0, 400, 40};
  const std::size_t cw = 50, ch = 5;
  std::vector<std::uint8_t> labels(cw * ch);
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = i % cw < 12 ? 1 : 0;
  const std::vector<ColourSample> warm(20, {0.9f, 0.2f, 0.1f}), cool(20, {0.1f, 0.3f, 0.9f});
  const auto fg = gmm_fit(warm, 1, 1e-3f, 3), bg = gmm_fit(cool, 1, 1e-3f, 3);
  ASSERT_TRUE(fg && bg);
  const auto m = segment_finish_mask(s, r, CoarseSegmentation{8, labels, cw, ch, &*fg, &*bg});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->rect.x0, 0);
  EXPECT_EQ(m->rect.x1, 102);  // softened one pixel beyond the edge
  const std::size_t w = m->rect.width();
  EXPECT_EQ(m->data[20 * w + 99], 255);
  EXPECT_GE(m->data[20 * w + 100], 128);
  EXPECT_LT(m->data[20 * w + 101], 128);
  // Without models the enlarged coarse labels stay.
  const auto coarse = segment_finish_mask(s, r, CoarseSegmentation{8, labels, cw, ch, nullptr, &*bg});
  ASSERT_TRUE(coarse);
  EXPECT_EQ(coarse->rect.x1, 97);
}

TEST(GrabCutSelectRect, SeparatesAnObjectInsideARectangle) {
  const FunctionSource s = disc(60, 50, 20);
  const Rect bounds{0, 0, 120, 100};
  EXPECT_FALSE(grabcut_select_rect(s, bounds, Rect{30, 30, 31, 80}, 160000));
  EXPECT_FALSE(grabcut_select_rect(s, bounds, Rect{200, 200, 300, 300}, 160000));
  for (std::uint64_t budget : {160000u, 3000u}) {
    const auto m = grabcut_select_rect(s, bounds, Rect{32, 22, 88, 78}, budget);
    ASSERT_TRUE(m) << budget;
    EXPECT_NEAR(m->rect.x0, 40, 1) << budget;
    EXPECT_NEAR(m->rect.x1, 80, 1) << budget;
    EXPECT_NEAR(m->rect.y0, 30, 1) << budget;
    EXPECT_NEAR(m->rect.y1, 70, 1) << budget;
    const std::size_t w = m->rect.width();
    const std::size_t cx = static_cast<std::size_t>(60 - m->rect.x0);
    const std::size_t cy = static_cast<std::size_t>(50 - m->rect.y0);
    EXPECT_EQ(m->data[cy * w + cx], 255);
  }
  // A rectangle covering the whole image: a background frame is forced.
  EXPECT_TRUE(grabcut_select_rect(s, bounds, bounds, 160000));
  // Cancelled before or during the work: nothing.
  EXPECT_FALSE(grabcut_select_rect(s, bounds, Rect{32, 22, 88, 78}, 160000, [] { return true; }));
  int checks = 0;
  EXPECT_FALSE(grabcut_select_rect(s, bounds, Rect{32, 22, 88, 78}, 160000, [&] { return ++checks > 2; }));
}

}  // namespace
}  // namespace av::algo
