#include <gtest/gtest.h>

#include <limits>

#include "test_paths.h"
#include "vector/mask.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;
using color::Rect;

namespace {

doc::VectorMask mask_of(doc::Path p, float density = 1.0f, bool enabled = true) {
  doc::VectorMask m;
  m.path = std::move(p);
  m.density = density;
  m.enabled = enabled;
  return m;
}

const Rect kRect{0, 0, 10, 10};

float at(const CoverageBuffer& c, int x, int y) {
  return c[y * 10 + x];
}

}  // namespace

TEST(VectorMaskCoverage, ConstantPlans) {
  struct Case {
    bool enabled;
    bool has_square;
    bool inverted;
    float density;
    float expected;  // everywhere
  } cases[] = {
      {false, true, false, 0.3f, 1.0f},  // disabled: whatever path and density
      {false, false, true, 0.0f, 1.0f},
      {true, false, false, 1.0f, 1.0f},   // empty path reveals everything
      {true, false, true, 1.0f, 0.0f},    // empty inverted path hides everything
      {true, false, true, 0.25f, 0.75f},  // density still applies
      {true, true, false, -2.0f, 1.0f},   // negative density acts as 0
  };
  for (const auto& c : cases) {
    doc::Path p = c.has_square ? path_of({rect_subpath(2, 2, 5, 5)}) : path_of({doc::Subpath{}});
    p.inverted = c.inverted;
    const auto v = vector_mask_to_coverage(mask_of(p, c.density, c.enabled), kRect);
    ASSERT_EQ(v.size(), 100u);
    for (float x : v) EXPECT_FLOAT_EQ(x, c.expected);
  }
}

TEST(VectorMaskCoverage, PathPlansWithDensity) {
  const auto sq = path_of({rect_subpath(2, 2, 5, 5)});
  const auto half = vector_mask_to_coverage(mask_of(sq, 0.5f), kRect);
  EXPECT_EQ(at(half, 3, 3), 1.0f);
  EXPECT_EQ(at(half, 7, 7), 0.5f);
  const auto over = vector_mask_to_coverage(mask_of(sq, 1.5f), kRect);
  EXPECT_EQ(at(over, 3, 3), 1.0f);
  EXPECT_EQ(at(over, 7, 7), 0.0f);
  const auto nan =
      vector_mask_to_coverage(mask_of(sq, std::numeric_limits<float>::quiet_NaN()), kRect);
  EXPECT_EQ(at(nan, 7, 7), 0.0f);
  auto inv = sq;
  inv.inverted = true;
  const auto i = vector_mask_to_coverage(mask_of(inv, 0.5f), kRect);
  EXPECT_EQ(at(i, 3, 3), 0.5f);
  EXPECT_EQ(at(i, 7, 7), 1.0f);
}

TEST(VectorMaskCoverage, RenderEntriesAgree) {
  const auto plan =
      coverage_plan_new(mask_of(path_of({ellipse_subpath(300, 200, 250, 150)}), 0.7f));
  const Rect big{10, 20, 600, 400};
  EXPECT_EQ(coverage_plan_render(plan, big), coverage_plan_render_rows(plan, big));
  EXPECT_TRUE(coverage_plan_render(plan, Rect{5, 5, 5, 50}).empty());
  doc::Path none;
  none.inverted = true;
  const auto all = path_fill_coverage(none, kRect);
  for (float v : all) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(path_fill_coverage(path_of({rect_subpath(2, 2, 5, 5)}), kRect),
            vector_mask_to_coverage(mask_of(path_of({rect_subpath(2, 2, 5, 5)})), kRect));
}
