#pragma once
// Small helpers of the adjustment tests.

#include <gtest/gtest.h>

#include <vector>

#include "compose/adjust.h"
#include "compose/rgba_region.h"
#include "doc/adjustment.h"

namespace av::compose::testing {

// Runs the adjustment over the pixels laid out in one row from (0, 0).
inline std::vector<Rgba> run(const doc::Adjustment& adj, std::vector<Rgba> px,
                             std::uint8_t depth = kDepthNone, bool transfer = false,
                             float gamma = 1.732f) {
  RgbaRegion region{std::move(px), {0, 0, 0, 1}};
  region.rect.x1 = static_cast<std::int32_t>(region.pixels.size());
  apply_adjustment(adj, region, transfer, gamma, depth);
  return std::move(region.pixels);
}

inline Rgba run1(const doc::Adjustment& adj, Rgba px, std::uint8_t depth = kDepthNone,
                 bool transfer = false, float gamma = 1.732f) {
  return run(adj, {px}, depth, transfer, gamma)[0];
}

template <typename T>
doc::Adjustment adj(T params) {
  return doc::Adjustment{std::move(params)};
}

inline void expect_rgb(const Rgba& got, const Rgb& want, float tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "channel " << k;
}

}  // namespace av::compose::testing
