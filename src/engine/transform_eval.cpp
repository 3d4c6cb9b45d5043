#include "engine/transform_eval.h"

#include <cmath>

#include "cms/clut.h"
#include "cms/pipeline.h"
#include "cms/transform.h"
#include "core/contract.h"
#include "core/saturate.h"

namespace av::engine {

namespace {

constexpr std::size_t kMax = 16;

float clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : (v == v ? v : 0.0f));
}

}  // namespace

void transform_eval_color(const cms::ColorTransform& t, std::span<const float> input,
                          std::span<float> output) {
  using Kind = cms::TransformForm::Kind;
  if (t.form.kind == Kind::Stages) {
    cms::cms_pipeline_eval(t.pipeline, input, output);
    return;
  }
  const std::size_t n = t.in_channels;
  const std::size_t o = t.out_channels;
  core::require(n <= kMax && o <= kMax && input.size() >= n && output.size() >= o,
                core::kIndexOutOfRange);
  float a[kMax] = {};
  float b[kMax] = {};
  if (t.form.kind == Kind::Table) {
    const cms::Clut& grid = t.form.table;
    core::require(grid.outputs <= kMax && grid.inputs <= n, core::kIndexOutOfRange);
    for (std::size_t i = 0; i < n; ++i) a[i] = clamp01(input[i]);
    cms::clut_eval(grid, std::span<const float>(a, kMax), std::span<float>(b, kMax));
  } else {
    const cms::Shaper& shaper = t.form.shaper;
    if (shaper.input_curve_tables.empty()) {
      for (std::size_t i = 0; i < n; ++i) a[i] = input[i];
    } else {
      core::require(shaper.input_curve_tables.size() >= n, core::kIndexOutOfRange);
      for (std::size_t i = 0; i < n; ++i) {
        const auto& table = shaper.input_curve_tables[i];
        const std::size_t s = table.size();
        const float p = input[i] * static_cast<float>(s - 1);
        // Below 0 (and NaN) the first segment, above the end the last one:
        // the table is extended, not clamped.
        float k = std::floor(p);
        if (!(k >= 0.0f)) k = 0.0f;
        if (k > static_cast<float>(s - 2)) k = static_cast<float>(s - 2);
        const auto ki = core::saturating_cast<std::size_t>(k);
        a[i] = table[ki] + (table[ki + 1] - table[ki]) * (p - k);
      }
    }
    if (!shaper.matrix) {
      for (std::size_t i = 0; i < n; ++i) b[i] = a[i];
    } else {
      const cms::ShaperMatrix& m = *shaper.matrix;
      core::require(m.rows <= kMax && m.cols <= kMax && m.offsets.size() >= m.rows &&
                        m.coefficients.size() >= m.rows * m.cols,
                    core::kIndexOutOfRange);
      for (std::size_t r = 0; r < m.rows; ++r) {
        if (m.cols == 0) {
          b[r] = m.offsets[r];
          continue;
        }
        float acc = m.coefficients[r * m.cols] * a[0] + m.offsets[r];
        for (std::size_t c = 1; c < m.cols; ++c) acc += m.coefficients[r * m.cols + c] * a[c];
        b[r] = acc;
      }
    }
  }
  if (t.output_tables.empty()) {
    for (std::size_t i = 0; i < o; ++i) output[i] = b[i];
    return;
  }
  core::require(t.output_tables.size() >= o, core::kIndexOutOfRange);
  for (std::size_t i = 0; i < o; ++i) {
    const auto& table = t.output_tables[i];
    const float x = clamp01(b[i]);
    const float p = std::sqrt(std::sqrt(x)) * 4095.0f;
    float k = std::floor(p);
    if (k > 4094.0f) k = 4094.0f;
    const auto ki = core::saturating_cast<std::size_t>(k);
    output[i] = table[ki] + (table[ki + 1] - table[ki]) * (p - k);
  }
}

}  // namespace av::engine
