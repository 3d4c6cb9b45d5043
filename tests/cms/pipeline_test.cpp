#include "cms/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/contract.h"

namespace av::cms {
namespace {

std::vector<float> eval(const StageList& stages, std::uint64_t in_n, std::uint64_t out_n,
                        std::vector<float> in) {
  Pipeline p{stages, in_n, out_n};
  std::vector<float> out(out_n, -99.0f);
  in.resize(16, 0.0f);
  cms_pipeline_eval(p, in, out);
  return out;
}

Stage mat3(std::vector<double> m, std::vector<double> o = {0, 0, 0}) {
  return stage_matrix(std::move(m), std::move(o), 3, 3);
}

TEST(Pipeline, EmptyPipelinePassesAndZeroFills) {
  EXPECT_EQ(eval({}, 3, 4, {0.1f, 0.2f, 0.3f}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
}

TEST(Pipeline, LabXyzConversions) {
  auto xyz = eval({stage_of(StageKind::LabToXyz)}, 3, 3, {100, 0, 0});
  EXPECT_FLOAT_EQ(xyz[0], 0.9642f);
  EXPECT_FLOAT_EQ(xyz[1], 1.0f);
  EXPECT_FLOAT_EQ(xyz[2], 0.8249f);
  auto lab = eval({stage_of(StageKind::XyzToLab)}, 3, 3, {0.9642f, 1.0f, 0.8249f});
  EXPECT_NEAR(lab[0], 100.0f, 1e-4);
  EXPECT_NEAR(lab[1], 0.0f, 1e-4);
  EXPECT_NEAR(lab[2], 0.0f, 1e-4);
  EXPECT_EQ(eval({stage_of(StageKind::XyzToLab)}, 3, 3, {-0.1f, 0, 0}),
            eval({stage_of(StageKind::XyzToLab)}, 3, 3, {0, 0, 0}));
  EXPECT_EQ(eval({stage_of(StageKind::XyzToLab)}, 3, 3, {0, 0, 0}), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(eval({stage_of(StageKind::XyzToLab)}, 3, 3, {std::nanf(""), 0, 0}),
            (std::vector<float>{0, 0, 0}));
  // A dark colour takes the linear branch both ways.
  auto back = eval({stage_of(StageKind::LabToXyz), stage_of(StageKind::XyzToLab)}, 3, 3,
                   {5.0f, 3.0f, -2.0f});
  EXPECT_NEAR(back[0], 5.0f, 1e-4);
  EXPECT_NEAR(back[1], 3.0f, 1e-3);
  EXPECT_NEAR(back[2], -2.0f, 1e-3);
}

TEST(Pipeline, EncodeDecodeStages) {
  EXPECT_EQ(eval({stage_of(StageKind::EncodeLab)}, 3, 3, {50, -128, 127}),
            (std::vector<float>{0.5f, 0.0f, 1.0f}));
  EXPECT_EQ(eval({stage_of(StageKind::EncodeLab)}, 3, 3, {-5, 300, 0}),
            (std::vector<float>{0.0f, 1.0f, 128.0f / 255.0f}));
  EXPECT_EQ(eval({stage_of(StageKind::DecodeXyz)}, 3, 3, {0.5f, 0.5f, 0.5f}),
            (std::vector<float>(3, 0.9999847412109375f)));
  EXPECT_EQ(eval({stage_of(StageKind::EncodeXyz)}, 3, 1, {2.5f}), (std::vector<float>{1.0f}));
  auto v2 = eval({stage_of(StageKind::DecodeLabV2)}, 3, 3, {1.0f, 0.5f, 0.0f});
  EXPECT_EQ(v2, (std::vector<float>{100.390625f, 0.5f * 255.99609375f - 128.0f, -128.0f}));
  auto round = eval({stage_of(StageKind::EncodeLabV2), stage_of(StageKind::DecodeLabV2)}, 3, 3,
                    {40.0f, 20.0f, -30.0f});
  EXPECT_NEAR(round[0], 40.0f, 1e-4);
  EXPECT_NEAR(round[1], 20.0f, 1e-4);
  EXPECT_NEAR(round[2], -30.0f, 1e-4);
  auto dl = eval({stage_of(StageKind::DecodeLab)}, 3, 3, {0.5f, 0.0f, 1.0f});
  EXPECT_EQ(dl, (std::vector<float>{50.0f, -128.0f, 127.0f}));
}

TEST(Pipeline, MatrixShapesAndClamp) {
  // No columns: the offsets.
  EXPECT_EQ(eval({stage_matrix({}, {0.25, 0.5}, 2, 0)}, 3, 2, {9, 9, 9}),
            (std::vector<float>{0.25f, 0.5f}));
  // Four rows turn three channels into four; Clamp then clamps all four.
  Stage four = stage_matrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0}, 4, 3);
  EXPECT_EQ(eval({four}, 3, 4, {0.5f, 0.25f, 0.5f}),
            (std::vector<float>{0.5f, 0.25f, 0.5f, 1.25f}));
  EXPECT_EQ(eval({four, stage_of(StageKind::Clamp)}, 3, 4, {0.5f, 0.25f, 0.5f}),
            (std::vector<float>{0.5f, 0.25f, 0.5f, 1.0f}));
  // After LabToXyz, Clamp touches three channels only.
  Stage widen = stage_matrix({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 7}, 4, 3);
  auto v =
      eval({widen, stage_of(StageKind::LabToXyz), stage_of(StageKind::Clamp)}, 3, 4, {0, 0, 0});
  EXPECT_EQ(v[3], 7.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  // Rows accumulate in double precision before narrowing.
  Stage precise = stage_matrix({1.0, 1e-9, 0.0}, {0.0}, 1, 3);
  EXPECT_EQ(eval({precise}, 3, 1, {1.0f, 1.0f, 0.0f})[0], static_cast<float>(1.0 + 1e-9));
}

TEST(Pipeline, CurvesAndClutStages) {
  const Clut c = clut_new({2}, 2, {0, 1, 1, 0});
  auto out = eval({stage_curves({ToneCurve::make_gamma(2.0)}), stage_clut(c)}, 1, 2, {0.5f});
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.75f);
  auto inv = eval(
      {stage_inverse_curves({ToneCurve::make_gamma(2.0), ToneCurve::table({0.0f, 0.25f, 1.0f})})},
      2, 2, {0.25f, 0.25f});
  EXPECT_FLOAT_EQ(inv[0], 0.5f);
  EXPECT_FLOAT_EQ(inv[1], 0.5f);
}

TEST(Pipeline, BadCountsAreIndexErrors) {
  Pipeline p{{}, 17, 1};
  std::vector<float> buf(20);
  EXPECT_THROW(cms_pipeline_eval(p, buf, buf), core::ContractViolation);
  Pipeline q{{}, 3, 3};
  std::vector<float> small(2);
  EXPECT_THROW(cms_pipeline_eval(q, buf, small), core::ContractViolation);
  EXPECT_THROW(cms_pipeline_eval(q, small, buf), core::ContractViolation);
  Pipeline r{{stage_matrix({1, 2}, {0, 0}, 2, 2)}, 2, 2};
  EXPECT_THROW(cms_pipeline_eval(r, buf, buf), core::ContractViolation);
}

TEST(PipelineOptimize, CancelsInversePairs) {
  StageList a = {stage_of(StageKind::XyzToLab), stage_of(StageKind::LabToXyz)};
  pipeline_optimize(a);
  EXPECT_TRUE(a.empty());
  StageList b = {stage_of(StageKind::EncodeLab), stage_of(StageKind::XyzToLab),
                 stage_of(StageKind::LabToXyz), stage_of(StageKind::DecodeLab)};
  pipeline_optimize(b);
  EXPECT_TRUE(b.empty());
  StageList c = {stage_of(StageKind::EncodeXyz),   stage_of(StageKind::DecodeXyz),
                 stage_of(StageKind::DecodeLabV2), stage_of(StageKind::EncodeLabV2),
                 stage_of(StageKind::EncodeLab),   stage_of(StageKind::DecodeLabV2)};
  pipeline_optimize(c);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].kind, StageKind::EncodeLab);
  EXPECT_EQ(c[1].kind, StageKind::DecodeLabV2);
}

TEST(PipelineOptimize, MultipliesMatrices) {
  const std::vector<double> A = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  const std::vector<double> oA = {0.1, 0.2, 0.3};
  const std::vector<double> B = {2, 0, 1, 1, 3, 0, 0, 1, 1};
  const std::vector<double> oB = {1, 2, 3};
  StageList s = {mat3(A, oA), mat3(B, oB)};
  pipeline_optimize(s);
  ASSERT_EQ(s.size(), 1u);
  // B * A and B * oA + oB.
  EXPECT_EQ(s[0].coefficients, (std::vector<double>{7, 10, 6, 1, 5, 15, 5, 7, 4}));
  EXPECT_NEAR(s[0].offsets[0], 2 * 0.1 + 0.3 + 1, 1e-15);
  EXPECT_NEAR(s[0].offsets[1], 0.1 + 3 * 0.2 + 2, 1e-15);
  EXPECT_NEAR(s[0].offsets[2], 0.2 + 0.3 + 3, 1e-15);
  // A matrix and its inverse multiply into the identity, which stays.
  StageList t = {mat3({2, 0, 0, 0, 2, 0, 0, 0, 2}), mat3({0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5})};
  pipeline_optimize(t);
  ASSERT_EQ(t.size(), 1u);
  // A curve set between two matrices keeps all three.
  StageList u = {mat3(A), stage_curves({ToneCurve::make_gamma(2.2)}), mat3(B)};
  pipeline_optimize(u);
  EXPECT_EQ(u.size(), 3u);
}

TEST(PipelineOptimize, DropsIdentities) {
  StageList s = {stage_curves({ToneCurve::make_gamma(1.0), ToneCurve::make_gamma(1.0),
                               ToneCurve::make_gamma(1.0)}),
                 stage_inverse_curves({}), mat3({1, 0, 0, 0, 1, 0, 0, 0, 1}),
                 stage_curves({ToneCurve::table({0.0f, 0.5f, 1.0f}), ToneCurve::table({0.3f}),
                               ToneCurve::parametric(0, {1.0, 0, 0, 0, 0, 0, 0})})};
  pipeline_optimize(s);
  EXPECT_TRUE(s.empty());
  // Type-3 parametric curves that happen to be the identity are kept, and
  // non-3x3 identity-like matrices too.
  StageList t = {stage_curves({ToneCurve::parametric(3, {1, 1, 0, 1, 0, 0, 0})}),
                 stage_matrix({1}, {0}, 1, 1)};
  pipeline_optimize(t);
  EXPECT_EQ(t.size(), 2u);
  // A table off the diagonal by more than 1/65535 is kept.
  StageList u = {stage_curves({ToneCurve::table({0.0f, 0.5f + 2.0f / 65535, 1.0f})})};
  pipeline_optimize(u);
  EXPECT_EQ(u.size(), 1u);
}

TEST(Pipeline, DeltaETable) {
  // A maps to unit Lab (0.5, 0.5, 0.5); B adds the last input to L.
  Pipeline a{{stage_matrix({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0.5, 0.5}, 3, 4)}, 4, 3};
  Pipeline b{{stage_matrix({0, 0, 0, 0.01, 0, 0, 0, 0, 0, 0, 0, 0}, {0.5, 0.5, 0.5}, 3, 4)}, 4, 3};
  const std::vector<std::uint64_t> grid = {17, 17, 17, 17};
  const Clut d = clut_delta_e_from_pipelines(grid, a, b);
  ASSERT_EQ(d.data.size(), 83521u);
  EXPECT_EQ(d.outputs, 1u);
  EXPECT_EQ(d.data[0], 0.0f);
  // Node 1 has the last input at index 1: coordinate 1/16.
  EXPECT_NEAR(d.data[1], 1.0f / 16.0f, 1e-5);
  EXPECT_NEAR(d.data[16], 1.0f, 1e-5);
  EXPECT_EQ(d.data[17], 0.0f);
}

}  // namespace
}  // namespace av::cms
