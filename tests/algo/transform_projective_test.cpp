// The projective surface transform: identity, half-pixel shifts, degenerate
// matrices, formats and reductions.

#include <gtest/gtest.h>

#include <random>

#include "algo/transform_projective.h"
#include "raster/region.h"

namespace av::algo {
namespace {

using color::Rect;

constexpr color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
constexpr ProjectiveMatrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

raster::Surface noisy(Rect r, color::PixelFormat f = kRgba8) {
  raster::Surface s(f);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> u(0, 255);
  std::vector<float> v(r.area() * color::sample_count(f));
  for (float& x : v) x = float(u(rng)) / 255.0f;
  if (f.alpha)
    for (std::size_t i = color::sample_count(f) - 1; i < v.size(); i += color::sample_count(f)) v[i] = 1.0f;
  raster::surface_write_region_f32(s, r, v);
  return s;
}

TEST(ProjectiveTransform, IdentityReproducesTheArea) {
  const Rect area{10, 20, 50, 45};
  const raster::Surface s = noisy(Rect{0, 0, 60, 60});
  const raster::Surface t = transform_surface_projective(s, area, kIdentity, 1);
  EXPECT_EQ(raster::surface_read_region_bytes(t, area), raster::surface_read_region_bytes(s, area));
  EXPECT_EQ(raster::surface_read_region_f32(t, Rect{9, 20, 10, 21}), std::vector<float>(4, 0.0f));
  EXPECT_EQ(raster::surface_content_bounds(t), area);
}

TEST(ProjectiveTransform, HalfPixelShiftAverages) {
  raster::Surface s(kRgba8);
  raster::surface_write_region_f32(s, Rect{0, 0, 2, 1}, std::vector<float>{1, 0, 0, 1, 0, 0, 1, 1});
  const ProjectiveMatrix shift{1, 0, 0.5, 0, 1, 0, 0, 0, 1};
  const raster::Surface t = transform_surface_projective(s, Rect{0, 0, 2, 1}, shift, 1);
  const auto px = raster::surface_read_region_f32(t, Rect{0, 0, 3, 1});
  // Left edge: red at half alpha; middle: the average; right edge: blue.
  EXPECT_NEAR(px[0], 1.0f, 1e-2);
  EXPECT_NEAR(px[3], 0.5f, 1e-2);
  EXPECT_NEAR(px[4], 0.5f, 1e-2);
  EXPECT_NEAR(px[6], 0.5f, 1e-2);
  EXPECT_NEAR(px[7], 1.0f, 1e-2);
  EXPECT_NEAR(px[10], 1.0f, 1e-2);
  EXPECT_NEAR(px[11], 0.5f, 1e-2);
}

TEST(ProjectiveTransform, DegenerateInputsGiveNothing) {
  const raster::Surface s = noisy(Rect{0, 0, 8, 8});
  EXPECT_EQ(transform_surface_projective(s, Rect{0, 0, 8, 8}, ProjectiveMatrix{}, 1).tile_count(), 0u);
  EXPECT_EQ(transform_surface_projective(s, Rect{}, kIdentity, 1).tile_count(), 0u);
  const raster::Surface opaque = raster::surface_new_with_default(kRgba8, std::array<float, 4>{1, 1, 1, 1});
  const raster::Surface t = transform_surface_projective(opaque, Rect{0, 0, 8, 8}, kIdentity, 2);
  EXPECT_EQ(t.tile_count(), 0u);
  EXPECT_EQ(raster::surface_default_pixel_f32(t), std::vector<float>(4, 0.0f));
}

TEST(ProjectiveTransform, FormatsAndClamping) {
  const color::PixelFormat gray_f32{color::ColorMode::Grayscale, color::SampleDepth::F32, false};
  raster::Surface g(gray_f32);
  raster::surface_write_region_f32(g, Rect{0, 0, 2, 2}, std::vector<float>{2.0f, 0.5f, 0.25f, 3.0f});
  const raster::Surface t = transform_surface_projective(g, Rect{0, 0, 2, 2}, kIdentity, 0);
  EXPECT_TRUE(t.format().alpha);
  EXPECT_EQ(raster::surface_read_region_f32(t, Rect{0, 0, 2, 1}), (std::vector<float>{1.0f, 1.0f, 0.5f, 1.0f}));
}

TEST(ProjectiveTransform, StrongReductionsArePrefiltered) {
  // A flat colour reduced to a fifth keeps its colour inside.
  raster::Surface s(kRgba8);
  std::vector<float> v;
  for (int i = 0; i < 200 * 200; ++i) v.insert(v.end(), {0.2f, 0.6f, 0.4f, 1.0f});
  raster::surface_write_region_f32(s, Rect{0, 0, 200, 200}, v);
  const ProjectiveMatrix fifth{0.2, 0, 0, 0, 0.2, 0, 0, 0, 1};
  for (std::uint8_t interp : {0, 2}) {
    const raster::Surface t = transform_surface_projective(s, Rect{0, 0, 200, 200}, fifth, interp);
    const auto px = raster::surface_read_region_f32(t, Rect{20, 20, 21, 21});
    EXPECT_NEAR(px[0], 0.2f, 0.01f);
    EXPECT_NEAR(px[1], 0.6f, 0.01f);
    EXPECT_NEAR(px[3], 1.0f, 0.01f);
    EXPECT_LE(raster::surface_content_bounds(t).x1, 42);
  }
}

}  // namespace
}  // namespace av::algo
