// PatchMatch passes and votes, Liquify kernels and the lens bicubic sampler.

#include "algo/photo_retouch_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace av::algo {
namespace {

// A 32 x 20 grey image with period 8 in x: a patch matches its copy 8
// columns away exactly.
struct Scene {
  std::size_t w = 32, h = 20;
  std::vector<float> image;
  std::vector<std::uint8_t> hole, valid, matched;
  InpaintContext ctx;
  Scene() {
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) image.push_back(float((x % 8) * 10 + y));
    hole.assign(w * h, 0);
    valid.assign(w * h, 1);
    matched.assign(w * h, 1);
    for (std::size_t y = 6; y < 10; ++y)
      for (std::size_t x = 12; x < 16; ++x) {
        hole[y * w + x] = 1;
        valid[y * w + x] = 0;
      }
    ctx.image = image;
    ctx.width = w;
    ctx.height = h;
    ctx.channels = 1;
    ctx.hole = hole;
    ctx.valid_centre = valid;
    ctx.matched = matched;
    ctx.radius = 1;
  }
};

TEST(PatchDistance, ExactCopyBoundAndBorder) {
  Scene s;
  EXPECT_EQ(patch_distance(s.ctx, 5, 5, 13, 5, 1.0f), 0.0f);
  EXPECT_NEAR(patch_distance(s.ctx, 5, 5, 5, 6, 10.0f), 1.0f, 1e-6f);  // every sample off by 1
  EXPECT_TRUE(std::isinf(patch_distance(s.ctx, 5, 5, 5, 6, 0.1f)));   // over the bound
  // Target at the corner: only the in-image offsets count; a candidate at
  // the far corner never reads outside.
  EXPECT_TRUE(std::isfinite(patch_distance(s.ctx, 0, 0, 31, 19, 1e9f)));
}

TEST(PatchMatchBand, PropagationFindsTheExactCopyWithoutSearch) {
  Scene s;
  s.ctx.max_search = 0;
  // Band 0: rows 0..15. Every hole pixel starts on a poor match, except
  // the first of each row, which already has its exact copy.
  std::vector<PatchMatch> m(16 * s.w, PatchMatch{2, 2});
  std::vector<float> d(16 * s.w, std::numeric_limits<float>::infinity());
  for (std::size_t y = 6; y < 10; ++y) {
    m[y * s.w + 12] = {20, static_cast<std::uint32_t>(y)};
    d[y * s.w + 12] = 0.0f;
  }
  EXPECT_EQ(patchmatch_band_pass(s.ctx, 0, m, d), 16u);
  for (std::size_t y = 6; y < 10; ++y)
    for (std::size_t x = 12; x < 16; ++x) {
      EXPECT_EQ(d[y * s.w + x], 0.0f) << x << "," << y;
      EXPECT_EQ(m[y * s.w + x][0] % 8, x % 8);
    }
  EXPECT_EQ(m[0], (PatchMatch{2, 2}));  // not a hole pixel
}

TEST(PatchMatchBand, RandomSearchIsDeterministicAndCancelLeavesTheBand) {
  Scene s;
  s.ctx.max_search = 16;
  s.ctx.seed = 99;
  std::vector<PatchMatch> a(16 * s.w, PatchMatch{1, 1});
  std::vector<float> da(16 * s.w, std::numeric_limits<float>::infinity());
  auto b = a;
  auto db = da;
  patchmatch_band_pass(s.ctx, 0, a, da);
  patchmatch_band_pass(s.ctx, 0, b, db);
  EXPECT_EQ(a, b);
  EXPECT_EQ(da, db);
  float before = 0;
  for (std::size_t y = 6; y < 10; ++y)
    for (std::size_t x = 12; x < 16; ++x) before += da[y * s.w + x];
  s.ctx.forward = false;
  s.ctx.pass = 1;
  for (int k = 0; k < 6; ++k) patchmatch_band_pass(s.ctx, 0, a, da);
  float after = 0;
  for (std::size_t y = 6; y < 10; ++y)
    for (std::size_t x = 12; x < 16; ++x) after += da[y * s.w + x];
  EXPECT_LE(after, before);
  s.ctx.cancelled = [] { return true; };
  auto c = a;
  EXPECT_EQ(patchmatch_band_pass(s.ctx, 0, c, da), 0u);
  EXPECT_EQ(c, a);
}

TEST(PatchVote, WeightsAndPixelsWithoutVotes) {
  Scene s;
  s.ctx.sigma2 = 1.0f;
  std::vector<PatchMatch> m(s.w * s.h);
  std::vector<float> d(s.w * s.h, std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < m.size(); ++i)
    m[i] = {static_cast<std::uint32_t>(i % s.w), static_cast<std::uint32_t>(i / s.w)};
  // Row 6: the hole pixel (12, 6) gets one vote from its right neighbour.
  d[6 * s.w + 13] = 0.0f;
  m[6 * s.w + 13] = {21, 6};  // proposes pixel (20, 6) for (12, 6)
  const auto votes = patch_vote_row(s.ctx, 6, m, d);
  ASSERT_FALSE(votes.empty());
  EXPECT_EQ(votes[0].x, 12u);
  EXPECT_FLOAT_EQ(votes[0].colour[0], s.image[6 * s.w + 20]);
  for (const auto& v : votes) EXPECT_NE(v.x, 15u);  // no finite neighbour
  EXPECT_TRUE(patch_vote_row(s.ctx, 0, m, d).empty());  // no hole pixels
}

LiquifyMesh flat_mesh(std::size_t cols, std::size_t rows) {
  LiquifyMesh m;
  m.spacing = 16;
  m.columns = cols;
  m.rows = rows;
  m.displacement.assign(cols * rows, {0.0f, 0.0f});
  return m;
}

TEST(Liquify, TilesChangeOnlyNearMovedNodes) {
  LiquifyMesh m = flat_mesh(40, 40);
  const color::Rect region{0, 0, 600, 600};
  EXPECT_FALSE(liquify_tile_changed(0, 0, region, m));
  m.displacement[2 * 40 + 30] = {1.0f, 0.0f};  // node at about (480, 32)
  EXPECT_FALSE(liquify_tile_changed(0, 0, region, m));
  const auto t = liquify_tile_changed(1, 0, region, m);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (color::Rect{256, 0, 512, 256}));
  EXPECT_FALSE(liquify_tile_changed(5, 5, region, m));  // outside the region
  m.displacement[0] = {std::nanf(""), 0.0f};
  EXPECT_TRUE(liquify_tile_changed(0, 0, region, m));
}

TEST(Liquify, DisplacementLookupAndIdentityPreview) {
  LiquifyMesh m = flat_mesh(3, 3);
  m.displacement[4] = {2.0f, -4.0f};  // the centre node
  auto v = liquify_mesh_displacement_at(m, 1.0, 1.0);
  EXPECT_EQ(v[0], 2.0);
  v = liquify_mesh_displacement_at(m, 0.5, 1.0);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(liquify_mesh_displacement_at(m, -1.0, 1.0)[0], 0.0);
  EXPECT_EQ(liquify_mesh_displacement_at(m, 3.0, 1.0)[0], 0.0);
  // Zero displacement, scale 1, origin 0: the preview is the input.
  const LiquifyMesh flat = flat_mesh(4, 4);
  std::vector<float> input;
  for (int i = 0; i < 6 * 4; ++i)
    input.insert(input.end(), {float(i) / 24.0f, 0.5f, 1.5f, 1.0f});
  std::vector<std::uint32_t> row(6);
  liquify_preview_row(2, row, 1.0, 0.0, 0.0, flat, input, 6, 4);
  for (std::size_t x = 0; x < 6; ++x) {
    const float r = input[(2 * 6 + x) * 4];
    EXPECT_EQ(row[x] & 0xff, static_cast<std::uint32_t>(r * 255.0f + 0.5f)) << x;
    EXPECT_EQ((row[x] >> 16) & 0xff, 255u);  // clamped
    EXPECT_EQ(row[x] >> 24, 255u);
  }
}

TEST(LensSampler, PixelCentresAndConstantEdges) {
  std::vector<float> ramp(5 * 4);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i);
  const LensSampler s{ramp, 1, 10, 20, 15, 24, 10, 20, 15, 24};
  EXPECT_FLOAT_EQ(lens_sample_bicubic(s, 0, 12.5, 21.5), ramp[1 * 5 + 2]);
  const std::vector<float> flat(5 * 4, 0.3f);
  const LensSampler f{flat, 1, 10, 20, 15, 24, 10, 20, 15, 24};
  for (double x : {-100.0, 10.2, 12.7, 500.0})
    EXPECT_NEAR(lens_sample_bicubic(f, 0, x, 20.1), 0.3f, 1e-6f);
}

}  // namespace
}  // namespace av::algo
