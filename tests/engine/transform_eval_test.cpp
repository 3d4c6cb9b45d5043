#include "engine/transform_eval.h"

#include <gtest/gtest.h>

#include "cms/clut.h"
#include "cms/transform.h"

namespace av::engine {
namespace {

// Output table sample j = j (so interpolation results are easy to read).
cms::OutputTable ramp_output() {
  cms::OutputTable t{};
  for (std::size_t j = 0; j < t.size(); ++j) t[j] = static_cast<float>(j);
  return t;
}

std::array<float, cms::kShaperCurveTableSize> ramp_input() {
  std::array<float, cms::kShaperCurveTableSize> t{};
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = static_cast<float>(k);
  return t;
}

cms::ColorTransform shaper(std::uint32_t in, std::uint32_t out) {
  cms::ColorTransform t;
  t.form.kind = cms::TransformForm::Kind::Shaper;
  t.in_channels = in;
  t.out_channels = out;
  return t;
}

TEST(TransformEvalColor, PlainShaperPassesValuesThrough) {
  cms::ColorTransform t = shaper(3, 4);
  const float in[3] = {-0.5f, 0.25f, 1.5f};
  float out[4] = {9, 9, 9, 9};
  transform_eval_color(t, in, out);
  EXPECT_EQ((std::array<float, 4>{out[0], out[1], out[2], out[3]}),
            (std::array<float, 4>{-0.5f, 0.25f, 1.5f, 0.0f}));
}

TEST(TransformEvalColor, InputTablesExtendTheirEndSegments) {
  cms::ColorTransform t = shaper(1, 1);
  t.form.shaper.input_curve_tables.push_back(ramp_input());
  float out[1];
  const float one[1] = {1.0f};
  transform_eval_color(t, one, out);
  EXPECT_EQ(out[0], 4096.0f);  // k = 4095, fraction 1: the last sample
  const float below[1] = {-0.01f};
  transform_eval_color(t, below, out);
  EXPECT_FLOAT_EQ(out[0], -0.01f * 4096.0f);  // k = 0, negative fraction
  const float above[1] = {1.25f};
  transform_eval_color(t, above, out);
  EXPECT_FLOAT_EQ(out[0], 5120.0f);  // k = 4095, fraction 1025
}

TEST(TransformEvalColor, MatrixRowsAndZeroColumns) {
  cms::ColorTransform t = shaper(2, 3);
  t.form.shaper.matrix = cms::ShaperMatrix{2, 2, {1.0f, 2.0f, -1.0f, 0.5f}, {0.25f, 0.0f}};
  const float in[2] = {1.0f, 2.0f};
  float out[3] = {9, 9, 9};
  transform_eval_color(t, in, out);
  EXPECT_EQ(out[0], 1.0f * 1.0f + 0.25f + 2.0f * 2.0f);  // beyond 0..1 reaches the caller
  EXPECT_EQ(out[1], -1.0f + 0.0f + 0.5f * 2.0f);
  EXPECT_EQ(out[2], 0.0f);  // rows beyond the matrix keep 0
  t.form.shaper.matrix = cms::ShaperMatrix{2, 0, {}, {0.5f, 0.75f}};
  transform_eval_color(t, in, out);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 0.75f);
}

TEST(TransformEvalColor, OutputTablesOnAFourthPowerGrid) {
  cms::ColorTransform t = shaper(1, 1);
  t.output_tables.push_back(ramp_output());
  float out[1];
  for (const auto& [value, expected] : std::initializer_list<std::pair<float, float>>{
           {1.0f, 4095.0f}, {2.0f, 4095.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {0.0625f, 2047.5f}}) {
    const float in[1] = {value};
    transform_eval_color(t, in, out);
    EXPECT_FLOAT_EQ(out[0], expected) << value;
  }
}

TEST(TransformEvalColor, SampledGridClampsItsInputs) {
  cms::ColorTransform t;
  t.form.kind = cms::TransformForm::Kind::Table;
  t.form.table = cms::clut_new({2, 2}, 1, {0.0f, 1.0f, 2.0f, 3.0f});
  t.in_channels = 2;
  t.out_channels = 1;
  const float in[2] = {-0.2f, 1.3f};
  float out[1];
  transform_eval_color(t, in, out);
  EXPECT_EQ(out[0], 1.0f);  // evaluated at (0, 1)
}

}  // namespace
}  // namespace av::engine
