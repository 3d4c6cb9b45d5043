#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"

using namespace av::core;

TEST(SaturatingCast, HandlesNanInfinityAndRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(saturating_cast<int>(nan), 0);
  EXPECT_EQ(saturating_cast<int>(inf), std::numeric_limits<int>::max());
  EXPECT_EQ(saturating_cast<int>(-inf), std::numeric_limits<int>::min());
  EXPECT_EQ(saturating_cast<std::uint8_t>(300.0f), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-3.0f), 0);
  EXPECT_EQ(saturating_cast<int>(-2.7f), -2);
  EXPECT_EQ(saturating_cast<int>(2.7), 2);
  // 2^31 as a float is out of range for int32 and must not wrap.
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483648.0f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
}

TEST(SaturatingInt, ClampsToTheInt32Range) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(clamp_i32(0), 0);
  EXPECT_EQ(clamp_i32(-7), -7);
  EXPECT_EQ(clamp_i32(std::int64_t{hi}), hi);
  EXPECT_EQ(clamp_i32(std::int64_t{hi} + 1), hi);
  EXPECT_EQ(clamp_i32(std::int64_t{lo}), lo);
  EXPECT_EQ(clamp_i32(std::int64_t{lo} - 1), lo);
  EXPECT_EQ(clamp_i32(std::numeric_limits<std::int64_t>::max()), hi);
  EXPECT_EQ(sat_add(hi, 1), hi);
  EXPECT_EQ(sat_add(hi - 1, 1), hi);
  EXPECT_EQ(sat_add(lo, -1), lo);
  EXPECT_EQ(sat_add(lo, std::int64_t{hi} + hi + 1), hi);  // the whole range up, exactly
  EXPECT_EQ(sat_add(-5, 3), -2);
}

TEST(Checked, DetectsOverflow) {
  EXPECT_EQ(checked_product(std::size_t(3), 4, 5), std::optional<std::size_t>(60));
  const std::size_t big = std::size_t(1) << 40;
  EXPECT_FALSE(checked_product(big, big, 20, 4).has_value());
  EXPECT_THROW(checked_size(big, big), ContractViolation);
}

TEST(Parallel, CoversEveryIndexOnceAndRethrows) {
  std::vector<std::atomic<int>> hits(1000);
  parallel_for(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
  for (auto& h : hits) EXPECT_EQ(h.load(), 1);

  std::vector<int> covered(1001, 0);
  parallel_for_chunks(covered.size(), 64, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) covered[i]++;
  });
  for (int c : covered) EXPECT_EQ(c, 1);

  EXPECT_THROW(parallel_for(100,
                            [](std::size_t i) {
                              if (i == 37) contract_violation("boom");
                            }),
               ContractViolation);
}

TEST(Parallel, LimitRestricts) {
  {
    PoolLimit one(1);
    EXPECT_EQ(pool_concurrency(), 1u);
  }
  EXPECT_GT(pool_concurrency(), 0u);
}

TEST(NarrowToF32, RoundsToNearestAtTheEndsOfTheRange) {
  const double fmax = std::numeric_limits<float>::max();
  const double halfway = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    double in;
    float out;
  } cases[] = {
      {0.1, 0.1f},
      {-2.5, -2.5f},
      {fmax, std::numeric_limits<float>::max()},
      {std::nextafter(halfway, 0.0), std::numeric_limits<float>::max()},
      {halfway, inf},
      {-halfway, -inf},
      {1e300, inf},
      {-1e300, -inf},
      {std::numeric_limits<double>::infinity(), inf},
  };
  for (const auto& c : cases) EXPECT_EQ(narrow_to_f32(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(narrow_to_f32(std::numeric_limits<double>::quiet_NaN())));
}
