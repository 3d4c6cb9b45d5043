#include "cms/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace av::cms {
namespace {

const std::array<double, 7> kSrgb = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};

TEST(ToneCurve, TableRuleEdges) {
  EXPECT_EQ(curve_eval(ToneCurve::table({}), 0.1), static_cast<double>(0.1f));
  EXPECT_EQ(curve_eval(ToneCurve::table({0.25f}), 0.9), 0.25);
  EXPECT_EQ(curve_eval(ToneCurve::table({0.25f}), -3.0), 0.25);
  const auto t = ToneCurve::table({0.0f, 0.5f, 1.0f});
  EXPECT_EQ(curve_eval(t, -0.2), 0.0);
  EXPECT_EQ(curve_eval(t, 1.3), 1.0);
  EXPECT_EQ(curve_eval(t, 0.25), 0.25);
  EXPECT_EQ(curve_eval(t, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(curve_eval(t, std::nan(""))));
}

TEST(ToneCurve, GammaIsOddSymmetric) {
  const auto g = ToneCurve::make_gamma(2.2);
  EXPECT_EQ(curve_eval(g, -0.5), -std::pow(0.5, 2.2));
  EXPECT_EQ(curve_eval_inverse(g, -0.5), -std::pow(0.5, 1 / 2.2));
  EXPECT_EQ(curve_eval_inverse(ToneCurve::make_gamma(1e-13), 0.37), 0.37);
}

TEST(ToneCurve, ParametricBranches) {
  EXPECT_EQ(parametric_eval(3, kSrgb, 0.04045), std::pow(0.04045 / 1.055 + 0.055 / 1.055, 2.4));
  EXPECT_EQ(parametric_eval(3, kSrgb, 0.04), 0.04 / 12.92);
  EXPECT_EQ(parametric_eval(3, kSrgb, -0.5), -0.5 / 12.92);  // b, d non-zero: no mirroring
  std::array<double, 7> mirrored = {2.0, 1.0, 0.0, 0.5, 0.0, 0, 0};
  EXPECT_EQ(parametric_eval(3, mirrored, -0.5), -parametric_eval(3, mirrored, 0.5));
  std::array<double, 7> zero_a = {2.0, 0.0, 0.3, 0.7, 0, 0, 0};
  EXPECT_EQ(parametric_eval(1, zero_a, 0.5), 0.0);
  EXPECT_EQ(parametric_eval(2, zero_a, 0.5), 0.7);
  // Types above 4 evaluate as type 4.
  std::array<double, 7> t4 = {2.0, 1.0, 0.0, 0.5, 0.2, 0.1, 0.05};
  EXPECT_EQ(parametric_eval(9, t4, 0.1), parametric_eval(4, t4, 0.1));
  EXPECT_EQ(parametric_eval(4, t4, 0.1), 0.5 * 0.1 + 0.05);
  EXPECT_EQ(parametric_eval(4, t4, 0.5), 0.25 + 0.1);
}

TEST(ToneCurve, ParametricInverse) {
  // Closed forms round-trip.
  for (double x : {0.0, 0.01, 0.04045, 0.2, 0.5, 1.0}) {
    const double y = parametric_eval(3, kSrgb, x);
    EXPECT_NEAR(*parametric_inverse(3, kSrgb, y), x, 1e-12) << x;
  }
  // a = 0 has no closed form; the bisection result stays in 0..1.
  std::array<double, 7> zero_a = {2.0, 0.0, 0.3, 0, 0, 0, 0};
  EXPECT_FALSE(parametric_inverse(1, zero_a, 0.5).has_value());
  const double r = curve_eval_inverse(ToneCurve::parametric(1, zero_a), 0.5);
  EXPECT_GE(r, 0.0);
  EXPECT_LE(r, 1.0);
  // Type 4 below the break with c = 0 gives 0.
  std::array<double, 7> t4 = {2.0, 1.0, 0.0, 0.0, 0.5, 0.1, 0.0};
  EXPECT_EQ(*parametric_inverse(4, t4, 0.2), 0.0);
  EXPECT_FALSE(parametric_inverse(0, {1e-13, 0, 0, 0, 0, 0, 0}, 0.5).has_value());
}

TEST(ToneCurve, BisectionFollowsFallingCurves) {
  // g = 0 has no closed form. This curve falls from 0.8 at 0 to 0 at 1:
  // 0.8 - X below d = 0.5, (X)^0 - 1 = 0 above.
  const auto falling = ToneCurve::parametric(4, {0.0, 1.0, 0.0, -1.0, 0.5, -1.0, 0.8});
  EXPECT_NEAR(curve_eval_inverse(falling, 0.5), 0.3, 1e-12);
  // A rising curve without closed form (a = 0 gives the constant 0): values
  // above it push the search to 1, values below to 0.
  const auto flat = ToneCurve::parametric(1, {1.0, 0.0, 0.0, 0, 0, 0, 0});
  EXPECT_LT(curve_eval_inverse(flat, -1.0), 1e-15);
  EXPECT_GT(curve_eval_inverse(flat, 1.0), 1.0 - 1e-15);
}

TEST(ToneCurve, TableInverse) {
  const std::vector<float> lead = {0, 0, 0, 0.5f, 1};
  EXPECT_EQ(curve_table_inverse(lead, 0.0f), 0.5f);
  const std::vector<float> trail = {0, 0.5f, 1, 1, 1};
  EXPECT_EQ(curve_table_inverse(trail, 1.0f), 0.5f);
  const std::vector<float> flat = {0.3f, 0.3f, 0.3f};
  EXPECT_EQ(curve_table_inverse(flat, 0.3f), 1.0f);
  EXPECT_EQ(curve_table_inverse(flat, 0.1f), 1.0f);
  EXPECT_EQ(curve_table_inverse(flat, 0.5f), 0.0f);
  const std::vector<float> falling = {1, 0.5f, 0};
  EXPECT_EQ(curve_table_inverse(falling, 0.75f), 0.25f);
  EXPECT_EQ(curve_table_inverse(falling, 1.5f), 0.0f);
  // A segment whose ends are equal within 1e-12 gives its middle.
  const std::vector<float> tiny = {0, 1e-13f, 1};
  EXPECT_EQ(curve_table_inverse(tiny, 5e-14f), 0.5f / 2);
  const std::vector<float> step = {0, 0.5f, 0.5f, 1};
  EXPECT_EQ(curve_table_inverse(step, 0.5f), 1.0f / 3);
  EXPECT_EQ(curve_table_inverse(std::vector<float>{0.2f}, 0.7f), 0.7f);
  // Inverse of a sampled gamma is close to the analytic inverse.
  std::vector<float> g(1024);
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<float>(std::pow(i / 1023.0, 2.2));
  EXPECT_NEAR(curve_table_inverse(g, 0.2f), std::pow(0.2, 1 / 2.2), 1e-3);
}

TEST(ToneCurve, ShaperTables) {
  std::vector<ToneCurve> curves = {ToneCurve::identity(), ToneCurve::make_gamma(2.2),
                                   ToneCurve::parametric(3, kSrgb),
                                   ToneCurve::table({0.0f, 0.25f, 1.0f})};
  const std::vector<double> m = {1, 2, 3, 4, 5, 6, 7, 8, 9.1};
  const std::vector<double> o = {0.5, 0.25, 0.1};
  const Shaper s = shaper_tables_build(curves, ShaperMatrixSource{m, 3, 3, o});
  ASSERT_EQ(s.input_u8_tables.size(), 4u);
  ASSERT_EQ(s.input_curve_tables.size(), 4u);
  for (std::size_t c = 0; c < curves.size(); ++c) {
    EXPECT_EQ(s.input_curve_tables[c][4096], static_cast<float>(curve_eval(curves[c], 1.0)));
    EXPECT_EQ(s.input_u8_tables[c][128], static_cast<float>(curve_eval(curves[c], 128 / 255.0)));
    EXPECT_EQ(s.input_curve_tables[c][1000],
              static_cast<float>(curve_eval(curves[c], 1000 / 4096.0)));
  }
  ASSERT_TRUE(s.matrix.has_value());
  EXPECT_EQ(s.matrix->rows, 3u);
  EXPECT_EQ(s.matrix->coefficients[8], 9.1f);
  EXPECT_EQ(s.matrix->offsets[2], 0.1f);
  const Shaper empty = shaper_tables_build({});
  EXPECT_TRUE(empty.input_u8_tables.empty());
  EXPECT_FALSE(empty.matrix.has_value());
}

#ifdef AV_HAVE_LCMS2
// Little CMS evaluates the same ICC parametric formulas (its type numbers
// are one above the ICC function types).
TEST(ToneCurve, ParametricMatchesLittleCms) {
  struct Case {
    int type;
    std::array<double, 7> p;
  } cases[] = {
      {1, {2.2, 1.0, 0.0, 0, 0, 0, 0}},
      {2, {2.2, 0.9, 0.1, 0.05, 0, 0, 0}},
      {3, kSrgb},
      {4, {2.4, 0.95, 0.05, 0.077, 0.04, 0.01, 0.02}},
  };
  for (const auto& c : cases) {
    cmsToneCurve* lc = cmsBuildParametricToneCurve(nullptr, c.type + 1, c.p.data());
    ASSERT_NE(lc, nullptr);
    for (int i = 0; i <= 20; ++i) {
      const double x = i / 20.0;
      EXPECT_NEAR(parametric_eval(static_cast<std::uint16_t>(c.type), c.p, x),
                  cmsEvalToneCurveFloat(lc, static_cast<float>(x)), 2e-6)
          << "type " << c.type << " x " << x;
    }
    cmsFreeToneCurve(lc);
  }
}
#endif

}  // namespace
}  // namespace av::cms
