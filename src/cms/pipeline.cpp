#include "cms/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"

namespace av::cms {

Stage stage_curves(std::vector<ToneCurve> curves) {
  Stage s;
  s.kind = StageKind::Curves;
  s.curves = std::move(curves);
  return s;
}

Stage stage_inverse_curves(std::vector<ToneCurve> curves) {
  Stage s;
  s.kind = StageKind::InverseCurves;
  s.curves = std::move(curves);
  return s;
}

Stage stage_matrix(std::vector<double> coefficients, std::vector<double> offsets,
                   std::uint64_t rows, std::uint64_t cols) {
  Stage s;
  s.kind = StageKind::Matrix;
  s.coefficients = std::move(coefficients);
  s.offsets = std::move(offsets);
  s.rows = rows;
  s.cols = cols;
  return s;
}

Stage stage_clut(Clut clut) {
  Stage s;
  s.kind = StageKind::Clut;
  s.clut = std::move(clut);
  return s;
}

Stage stage_of(StageKind kind) {
  Stage s;
  s.kind = kind;
  return s;
}

namespace {

constexpr float kLabEpsilon = 0.008856452f;  // 216/24389
constexpr float kLabKappa = 903.2963f;       // 24389/27
constexpr float kD50X = 0.9642f;
constexpr float kD50Z = 0.8249f;
constexpr float kLabV2L = 100.390625f;
constexpr float kLabV2Ab = 255.99609375f;
constexpr float kXyzUnit = 1.999969482421875f;

inline float clamp01(float v) {
  float c = v < 0.0f ? 0.0f : v;  // NaN passes
  return c > 1.0f ? 1.0f : c;
}

inline float lab_f_inverse(float t) {
  const float t3 = t * t * t;
  return t3 > kLabEpsilon ? t3 : (116.0f * t - 16.0f) / kLabKappa;
}

inline float lab_f(float t) {
  return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0f) / 116.0f;
}

inline float non_negative(float v) {
  return v > 0.0f ? v : 0.0f;
}  // NaN counts as 0

void apply_curves(const Stage& stage, float* slot, bool inverse) {
  const std::size_t count = std::min<std::size_t>(stage.curves.size(), kPipelineMaxChannels);
  for (std::size_t i = 0; i < count; ++i) {
    const ToneCurve& c = stage.curves[i];
    switch (c.kind) {
      case ToneCurve::Kind::Identity:
        break;
      case ToneCurve::Kind::Table:
        slot[i] = inverse ? curve_table_inverse(c.samples, slot[i])
                          : curve_table_eval(c.samples, slot[i]);
        break;
      default:
        slot[i] =
            static_cast<float>(inverse ? curve_eval_inverse(c, slot[i]) : curve_eval(c, slot[i]));
        break;
    }
  }
}

}  // namespace

void cms_pipeline_eval(const Pipeline& pipeline, std::span<const float> input,
                       std::span<float> output) {
  const std::size_t in_n = pipeline.in_channels;
  core::require(in_n <= kPipelineMaxChannels && input.size() >= in_n, core::kIndexOutOfRange);
  float slot[kPipelineMaxChannels] = {};
  for (std::size_t i = 0; i < in_n; ++i) slot[i] = input[i];
  std::size_t n = in_n;

  for (const Stage& st : pipeline.stages) {
    switch (st.kind) {
      case StageKind::Curves:
        apply_curves(st, slot, false);
        break;
      case StageKind::InverseCurves:
        apply_curves(st, slot, true);
        break;
      case StageKind::Matrix: {
        const std::size_t rows = st.rows, cols = st.cols;
        core::require(rows <= kPipelineMaxChannels && cols <= kPipelineMaxChannels &&
                          st.offsets.size() >= rows && st.coefficients.size() >= rows * cols,
                      core::kIndexOutOfRange);
        float result[kPipelineMaxChannels];
        for (std::size_t r = 0; r < rows; ++r) {
          if (cols == 0) {
            result[r] = static_cast<float>(st.offsets[r]);
            continue;
          }
          const double* row = st.coefficients.data() + r * cols;
          double acc = row[0] * static_cast<double>(slot[0]) + st.offsets[r];
          for (std::size_t c = 1; c < cols; ++c) acc += row[c] * static_cast<double>(slot[c]);
          result[r] = static_cast<float>(acc);
        }
        for (std::size_t r = 0; r < rows; ++r) slot[r] = result[r];
        n = rows;
        break;
      }
      case StageKind::Clut: {
        core::require(n <= kPipelineMaxChannels && st.clut.outputs <= kPipelineMaxChannels,
                      core::kIndexOutOfRange);
        float in[kPipelineMaxChannels] = {};
        for (std::size_t i = 0; i < n; ++i) in[i] = slot[i];
        float out[kPipelineMaxChannels] = {};
        clut_interpolate(st.clut, std::span<const float>(in, kPipelineMaxChannels),
                         std::span<float>(out, kPipelineMaxChannels));
        for (std::size_t k = 0; k < st.clut.outputs; ++k) slot[k] = out[k];
        n = st.clut.outputs;
        break;
      }
      case StageKind::LabToXyz: {
        const float fy = (slot[0] + 16.0f) / 116.0f;
        const float fx = fy + slot[1] / 500.0f;
        const float fz = fy - slot[2] / 200.0f;
        slot[0] = kD50X * lab_f_inverse(fx);
        slot[1] = lab_f_inverse(fy);
        slot[2] = kD50Z * lab_f_inverse(fz);
        n = 3;
        break;
      }
      case StageKind::XyzToLab: {
        const float fx = lab_f(non_negative(slot[0]) / kD50X);
        const float fy = lab_f(non_negative(slot[1]));
        const float fz = lab_f(non_negative(slot[2]) / kD50Z);
        slot[0] = 116.0f * fy - 16.0f;
        slot[1] = 500.0f * (fx - fy);
        slot[2] = 200.0f * (fy - fz);
        n = 3;
        break;
      }
      case StageKind::DecodeLab:
        slot[0] = slot[0] * 100.0f;
        slot[1] = slot[1] * 255.0f - 128.0f;
        slot[2] = slot[2] * 255.0f - 128.0f;
        n = 3;
        break;
      case StageKind::EncodeLab:
        slot[0] = clamp01(slot[0] / 100.0f);
        slot[1] = clamp01((slot[1] + 128.0f) / 255.0f);
        slot[2] = clamp01((slot[2] + 128.0f) / 255.0f);
        n = 3;
        break;
      case StageKind::DecodeLabV2:
        slot[0] = slot[0] * kLabV2L;
        slot[1] = slot[1] * kLabV2Ab - 128.0f;
        slot[2] = slot[2] * kLabV2Ab - 128.0f;
        n = 3;
        break;
      case StageKind::EncodeLabV2:
        slot[0] = clamp01(slot[0] / kLabV2L);
        slot[1] = clamp01((slot[1] + 128.0f) / kLabV2Ab);
        slot[2] = clamp01((slot[2] + 128.0f) / kLabV2Ab);
        n = 3;
        break;
      case StageKind::DecodeXyz:
        for (int i = 0; i < 3; ++i) slot[i] = slot[i] * kXyzUnit;
        n = 3;
        break;
      case StageKind::EncodeXyz:
        for (int i = 0; i < 3; ++i) slot[i] = clamp01(slot[i] / kXyzUnit);
        n = 3;
        break;
      case StageKind::Clamp:
        for (std::size_t i = 0; i < n && i < kPipelineMaxChannels; ++i) slot[i] = clamp01(slot[i]);
        break;
    }
  }

  const std::size_t out_n = pipeline.out_channels;
  core::require(out_n <= kPipelineMaxChannels && out_n <= output.size(), core::kIndexOutOfRange);
  for (std::size_t i = 0; i < out_n; ++i) output[i] = slot[i];
}

bool curve_is_identity(const ToneCurve& c) {
  switch (c.kind) {
    case ToneCurve::Kind::Identity:
      return true;
    case ToneCurve::Kind::Gamma:
      return std::fabs(c.gamma - 1.0) < 1e-9;
    case ToneCurve::Kind::Parametric:
      return c.function_type == 0 && std::fabs(c.params[0] - 1.0) < 1e-9;
    case ToneCurve::Kind::Table: {
      const std::size_t m = c.samples.size();
      if (m < 2) return true;
      constexpr double kTolerance = 1.5259021896696422e-05;  // 1/65535
      for (std::size_t k = 0; k < m; ++k) {
        const double expected = static_cast<double>(k) / static_cast<double>(m - 1);
        if (!(std::fabs(static_cast<double>(c.samples[k]) - expected) <= kTolerance)) return false;
      }
      return true;
    }
  }
  return false;
}

namespace {

bool is_3x3(const Stage& s) {
  return s.kind == StageKind::Matrix && s.rows == 3 && s.cols == 3;
}

void require_3x3_payload(const Stage& s) {
  core::require(s.coefficients.size() >= 9 && s.offsets.size() >= 3, core::kIndexOutOfRange);
}

bool is_identity_3x3(const Stage& s) {
  require_3x3_payload(s);
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(s.offsets[i]) <= 1e-12)) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (!(std::fabs(s.coefficients[r * 3 + c] - (r == c ? 1.0 : 0.0)) <= 1e-12)) return false;
  return true;
}

bool cancels(StageKind last, StageKind next) {
  const auto pair = [&](StageKind a, StageKind b) {
    return (last == a && next == b) || (last == b && next == a);
  };
  return pair(StageKind::LabToXyz, StageKind::XyzToLab) ||
         pair(StageKind::DecodeLab, StageKind::EncodeLab) ||
         pair(StageKind::DecodeLabV2, StageKind::EncodeLabV2) ||
         pair(StageKind::DecodeXyz, StageKind::EncodeXyz);
}

}  // namespace

void pipeline_optimize(StageList& stages) {
  StageList kept;
  kept.reserve(stages.size());
  for (Stage& st : stages) {
    if (st.kind == StageKind::Curves || st.kind == StageKind::InverseCurves) {
      if (std::all_of(st.curves.begin(), st.curves.end(), curve_is_identity)) continue;
    } else if (is_3x3(st) && is_identity_3x3(st)) {
      continue;
    }
    if (!kept.empty()) {
      Stage& last = kept.back();
      if (cancels(last.kind, st.kind)) {
        kept.pop_back();
        continue;
      }
      if (is_3x3(st) && is_3x3(last)) {
        require_3x3_payload(st);
        require_3x3_payload(last);
        const double* a = last.coefficients.data();
        const double* b = st.coefficients.data();
        std::vector<double> m(9), o(3);
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) {
            double acc = b[r * 3] * a[c];
            for (int k = 1; k < 3; ++k) acc += b[r * 3 + k] * a[k * 3 + c];
            m[r * 3 + c] = acc;
          }
          double acc = b[r * 3] * last.offsets[0];
          for (int k = 1; k < 3; ++k) acc += b[r * 3 + k] * last.offsets[k];
          o[r] = acc + st.offsets[r];
        }
        last = stage_matrix(std::move(m), std::move(o), 3, 3);
        continue;
      }
    }
    kept.push_back(std::move(st));
  }
  stages = std::move(kept);
}

Clut clut_delta_e_from_pipelines(std::span<const std::uint64_t> grid_points, const Pipeline& a,
                                 const Pipeline& b) {
  const std::size_t m = grid_points.size();
  core::require(m <= kPipelineMaxChannels, core::kIndexOutOfRange);
  std::size_t total = 1;
  for (std::uint64_t g : grid_points) total = core::checked_size(total, g);
  std::vector<float> values(total);
  core::parallel_for_chunks(total, 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t node = begin; node < end; ++node) {
      float coord[kPipelineMaxChannels] = {};
      std::size_t q = node;
      for (std::size_t j = m; j-- > 0;) {
        const std::uint64_t g = grid_points[j];
        const std::size_t index = q % g;
        q /= g;
        coord[j] = g < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(g - 1);
      }
      float oa[kPipelineMaxChannels] = {};
      float ob[kPipelineMaxChannels] = {};
      cms_pipeline_eval(a, std::span<const float>(coord, kPipelineMaxChannels),
                        std::span<float>(oa, kPipelineMaxChannels));
      cms_pipeline_eval(b, std::span<const float>(coord, kPipelineMaxChannels),
                        std::span<float>(ob, kPipelineMaxChannels));
      const float dl = (oa[0] - ob[0]) * 100.0f;
      const float da = (oa[1] - ob[1]) * 255.0f;
      const float db = (oa[2] - ob[2]) * 255.0f;
      values[node] = std::sqrt(dl * dl + da * da + db * db);
    }
  });
  return clut_new(std::vector<std::uint64_t>(grid_points.begin(), grid_points.end()), 1,
                  std::move(values));
}

}  // namespace av::cms
