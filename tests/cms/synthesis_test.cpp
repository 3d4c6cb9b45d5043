#include "cms/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cms/clut.h"
#include "cms/icc_profile.h"
#include "cms/icc_tags.h"
#include "cms/pipeline.h"
#include "core/parallel.h"

using av::cms::Triple;

namespace {

const av::cms::InkModel& coated_model() {
  static const av::cms::InkModel model =
      av::cms::ink_model_new(av::cms::coated_cmyk_synthesis_params().dot_gain);
  return model;
}

void expect_near3(const Triple& got, const Triple& want, double tol, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

}  // namespace

TEST(InkModel, LabOfReferenceInkCombinations) {
  const auto& m = coated_model();
  const Triple paper = av::cms::ink_model_lab(m, 0, 0, 0, 0);
  EXPECT_EQ(paper, (Triple{100, 0, 0}));
  expect_near3(av::cms::ink_model_lab(m, 1, 0, 0, 0), {58.198, -38.667, -50.389}, 1e-3, "cyan");
  expect_near3(av::cms::ink_model_lab(m, 0, 0, 0, 1), {17.441, 0, 0.596}, 1e-3, "black");
  expect_near3(av::cms::ink_model_lab(m, 1, 1, 1, 1), {6.030, 0, 0.079}, 1e-3, "all inks");
  expect_near3(av::cms::ink_model_lab(m, 0, 0, 0, 0.5), {50.465, 0, 0.283}, 1e-3, "half black");
  // Inks outside 0..1 are clamped.
  EXPECT_EQ(av::cms::ink_model_lab(m, 2, -1, 0, 0), av::cms::ink_model_lab(m, 1, 0, 0, 0));
}

TEST(InkModel, LimitCmyTotal) {
  expect_near3(av::cms::limit_cmy_total(0.9, 0.9, 0.9, 2.0), {2.0 / 3, 2.0 / 3, 2.0 / 3}, 1e-12,
               "even");
  expect_near3(av::cms::limit_cmy_total(1.2, 0.5, -0.1, 1.0), {0.75, 0.25, 0}, 1e-12,
               "clamped first");
  EXPECT_EQ(av::cms::limit_cmy_total(0.2, 0.3, 0.4, 3.0), (Triple{0.2, 0.3, 0.4}));
  // A zero limit: four passes pull everything down; the last is not clamped.
  const Triple z = av::cms::limit_cmy_total(1, 1, 1, 0.0);
  EXPECT_LE(z[0] + z[1] + z[2], 1e-12);
}

TEST(Separation, ReferenceColours) {
  const auto& m = coated_model();
  const auto params = av::cms::coated_cmyk_synthesis_params();
  struct Case {
    Triple lab;
    double c, m, y, k, fit;
    double fit_tol;
  };
  const Case cases[] = {
      {{100, 0, 0}, 0, 0, 0, 0, 0, 1e-3},
      {{50, 0, 0}, 0.3809, 0.2580, 0.2464, 0.2080, 0, 1e-3},
      {{0, 0, 0}, 0.7794, 0.8015, 0.4805, 0.9386, 7.58, 0.01},
      {{25, 0, 0}, 0, 0, 0, 0.8999, 3.03, 0.01},
  };
  for (const Case& c : cases) {
    const auto s = av::cms::separate_lab_to_cmyk(m, params, c.lab, std::nullopt);
    EXPECT_NEAR(s.c, c.c, 2e-4) << c.lab[0];
    EXPECT_NEAR(s.m, c.m, 2e-4) << c.lab[0];
    EXPECT_NEAR(s.y, c.y, 2e-4) << c.lab[0];
    EXPECT_NEAR(s.k, c.k, 2e-4) << c.lab[0];
    EXPECT_NEAR(s.fit_error, c.fit, c.fit_tol) << c.lab[0];
  }
  // Black: C + M + Y held at the ink limit minus K.
  const auto black = av::cms::separate_lab_to_cmyk(m, params, {0, 0, 0}, std::nullopt);
  EXPECT_NEAR(black.c + black.m + black.y, 3.0 - black.k, 1e-9);
}

TEST(Separation, GcrCurve) {
  const auto p = av::cms::coated_cmyk_synthesis_params();
  auto k_of = [&](double g) {
    return g <= p.gcr_start
               ? 0.0
               : p.gcr_strength * std::pow((g - p.gcr_start) / (1 - p.gcr_start), p.gcr_exponent);
  };
  EXPECT_NEAR(k_of(0.5), 0.32297, 1e-5);
  EXPECT_NEAR(k_of(0.8), 0.69229, 1e-5);
  EXPECT_NEAR(k_of(1.0), 0.95, 1e-12);
}

TEST(GamutBoundary, CoatedModel) {
  const auto& m = coated_model();
  const auto params = av::cms::coated_cmyk_synthesis_params();
  const auto gb = av::cms::gamut_boundary_compute(m, params);
  EXPECT_NEAR(gb.min_lightness, 6.0856, 1e-4);
  ASSERT_EQ(gb.max_chroma.size(), 41u * 72u);
  for (double v : gb.max_chroma) EXPECT_GE(v, 0.0);

  // Mapping: L* 0 goes to the darkest printable lightness, 100 and above
  // to 100; neutral colours stay neutral; the paper is unchanged.
  const Triple dark = av::cms::gamut_map_lab(gb, {0, 0, 0});
  EXPECT_EQ(dark, (Triple{gb.min_lightness, 0, 0}));
  expect_near3(av::cms::gamut_map_lab(gb, {100.39, 0, 0}), {100, 0, 0}, 1e-12, "above white");
  const Triple white = av::cms::gamut_map_lab(gb, {100, 0, 0});
  expect_near3(white, {100, 0, 0}, 1e-12, "white");
  const auto s = av::cms::separate_lab_to_cmyk(m, params, white, std::nullopt);
  EXPECT_NEAR(s.c + s.m + s.y + s.k, 0.0, 1e-6);
  // A far out-of-gamut colour is pulled inside the boundary, hue kept.
  const Triple far = av::cms::gamut_map_lab(gb, {50, 127, 0});
  EXPECT_LT(std::hypot(far[1], far[2]), 127.0);
  EXPECT_NEAR(far[2], 0.0, 1e-9);
  EXPECT_GT(far[1], 0.0);
  // Chroma below the knee is unchanged.
  const Triple small = av::cms::gamut_map_lab(gb, {50, 3, 4});
  EXPECT_NEAR(std::hypot(small[1], small[2]), 5.0, 1e-9);
}

TEST(DeviceToLab, PaperNodeEncodesWhite) {
  const auto data = av::cms::a2b_table_samples(coated_model(), 11);
  ASSERT_EQ(data.size(), 14641u * 3);
  EXPECT_EQ(data[0], static_cast<float>(65280.0 / 65535.0));
  EXPECT_EQ(data[1], static_cast<float>(32768.0 / 65535.0));
  EXPECT_EQ(data[2], static_cast<float>(32768.0 / 65535.0));
  // Node 1 is the first black step (K fastest): darker, still neutral-ish.
  EXPECT_LT(data[3], data[0]);
}

TEST(LabToDevice, RowsIndependentOfThreadCount) {
  auto params = av::cms::coated_cmyk_synthesis_params();
  params.b2a_grid = 6;
  const auto& m = coated_model();
  const auto gb = av::cms::gamut_boundary_compute(m, params);
  std::vector<float> one;
  {
    av::core::PoolLimit limit(1);
    one = av::cms::b2a_table_samples(m, params, &gb);
  }
  const std::vector<float> many = av::cms::b2a_table_samples(m, params, &gb);
  ASSERT_EQ(one.size(), 6u * 6 * 6 * 4);
  EXPECT_EQ(one, many);
  // Row 7 is i = 1, j = 1; it matches the row computed alone.
  const auto row = av::cms::b2a_row_samples(7, 6, m, params, &gb);
  EXPECT_TRUE(std::equal(row.begin(), row.end(), one.begin() + 7 * 6 * 4));
}

TEST(Lut16FromClut, WrapsTableInTwoSampleCurves) {
  const auto& m = coated_model();
  auto params = av::cms::coated_cmyk_synthesis_params();
  params.a2b_grid = 3;
  const auto lut = av::cms::lut16_from_clut(av::cms::a2b_clut_build(m, params));
  EXPECT_EQ(lut.kind, av::cms::LutKind::Lut16);
  EXPECT_EQ(lut.input_channels, 4u);
  EXPECT_EQ(lut.output_channels, 3u);
  ASSERT_EQ(lut.stages.size(), 3u);
  EXPECT_EQ(lut.stages[0].kind, av::cms::StageKind::Curves);
  EXPECT_EQ(lut.stages[0].curves.size(), 4u);
  EXPECT_EQ(lut.stages[0].curves[0].samples, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(lut.stages[1].clut.grid_points, (std::vector<std::uint64_t>{3, 3, 3, 3}));
  EXPECT_EQ(lut.stages[2].curves.size(), 3u);
}

TEST(CmykProfileSynthesis, SmallGridProfileIsThreadCountIndependentAndParses) {
  auto params = av::cms::coated_cmyk_synthesis_params();
  params.description = "small";
  params.a2b_grid = 3;
  params.b2a_grid = 5;
  std::vector<std::uint8_t> one;
  {
    av::core::PoolLimit limit(1);
    one = *av::cms::cmyk_profile_synthesise(params).icc_bytes;
  }
  const av::cms::IccProfile many = av::cms::cmyk_profile_synthesise(params);
  EXPECT_EQ(one, *many.icc_bytes);

  auto back = av::cms::icc_profile_parse(one);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->description, "small");
  EXPECT_EQ(back->cprt_text,
            "No copyright: CC0-1.0 public domain dedication. Generated by ambervale-cms.");
  EXPECT_EQ(back->profile_class, av::cms::ProfileClass::Output);
  EXPECT_EQ(back->color_space, av::cms::ColorSpace::Cmyk);
  EXPECT_FALSE(back->black_point.has_value());
  EXPECT_FALSE(back->chromatic_adaptation.has_value());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(back->a2b[i].has_value());
    ASSERT_TRUE(back->b2a[i].has_value());
    EXPECT_EQ(back->a2b[i]->kind, av::cms::LutKind::Lut16);
  }
  // Perceptual (0 and 2) share one table; colorimetric (1) differs.
  EXPECT_EQ(back->b2a[0], back->b2a[2]);
  EXPECT_NE(back->b2a[0], back->b2a[1]);
  EXPECT_EQ(back->a2b[0], back->a2b[1]);
}
