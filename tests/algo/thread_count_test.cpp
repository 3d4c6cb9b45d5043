// The parallel operations give the same bytes on one thread as on many.

#include <gtest/gtest.h>

#include <random>

#include "algo/selection_distance.h"
#include "algo/selection_flood.h"
#include "algo/selection_mask.h"
#include "algo/segment_grabcut.h"
#include "algo/selection_shape.h"
#include "core/parallel.h"
#include "raster/region.h"

namespace av::algo {
namespace {

template <typename F>
void same_on_one_thread(F&& f) {
  const auto many = f();
  decltype(many) one = [&] {
    core::PoolLimit limit(1);
    return f();
  }();
  EXPECT_TRUE(many == one);
}

TEST(ThreadCount, ResultsDoNotDependOnIt) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> u(0, 3);
  const std::size_t w = 300, h = 280;
  std::vector<std::uint32_t> px(w * h);
  for (auto& p : px) p = static_cast<std::uint32_t>(u(rng) * 40) | 0xff000000u;
  const color::Rect r{-5, 7, static_cast<std::int32_t>(w) - 5, static_cast<std::int32_t>(h) + 7};
  same_on_one_thread([&] {
    const auto m = flood_select_by_tolerance(px, r, 0, 10, 45.0f, false, true);
    return m ? m->data : std::vector<std::uint8_t>{};
  });
  std::vector<float> cov(w * h);
  for (auto& c : cov) c = float(u(rng)) / 3.0f;
  same_on_one_thread([&] { return mask_smooth(cov, w, h, 3.0f); });
  same_on_one_thread([&] {
    const raster::Surface old = mask_f32_to_surface(cov, r);
    const auto out = selection_combine_to_mask(&old, std::vector<float>(cov.rbegin(), cov.rend()), r,
                                               SelectionCombineMode::Subtract);
    return raster::surface_read_region_bytes(*out, r);
  });
  same_on_one_thread([&] {
    const std::vector<PointF> tri{{0, 0}, {250, 30}, {40, 270}};
    return polygon_coverage(tri, r, true);
  });
  FeatureImage img{{}, 64, 48};
  for (std::size_t i = 0; i < 64 * 48; ++i)
    img.pixels.push_back({float(u(rng)) / 3.0f, 0.5f, float(i % 64) / 64.0f});
  same_on_one_thread([&] {
    std::vector<std::uint8_t> classes(64 * 48, 0);
    for (std::size_t y = 8; y < 40; ++y)
      for (std::size_t x = 8; x < 56; ++x) classes[y * 64 + x] = 3;
    (void)grabcut_refine(img, classes, 3);
    return classes;
  });
}

}  // namespace
}  // namespace av::algo
