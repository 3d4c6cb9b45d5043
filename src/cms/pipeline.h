#pragma once
// Transform pipelines: an ordered list of stages from input channel values
// to output channel values, evaluated one colour at a time in single
// precision (matrix rows accumulate in double precision).
//
// Inside a pipeline the connection space travels in float form: Lab with L in
// 0..100, or XYZ relative to the D50 white with Y = 1 for white. The decode
// and encode stages convert between that and the 0..1 unit encodings of
// lookup-table tags.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cms/clut.h"
#include "cms/tone_curve.h"

namespace av::cms {

enum class StageKind : std::uint8_t {
  Curves = 0,
  InverseCurves = 1,
  Matrix = 2,
  Clut = 3,
  LabToXyz = 4,
  XyzToLab = 5,
  DecodeLab = 6,
  EncodeLab = 7,
  DecodeLabV2 = 8,
  EncodeLabV2 = 9,
  DecodeXyz = 10,
  EncodeXyz = 11,
  Clamp = 12,
};

// One stage. Only the payload of its kind is used: `curves` for Curves and
// InverseCurves; `coefficients` (rows x cols, row-major), `offsets` (one per
// row), `rows` and `cols` for Matrix; `clut` for Clut. Stages own their
// payloads, so copying a stage copies them.
struct Stage {
  StageKind kind = StageKind::Clamp;
  std::vector<ToneCurve> curves;
  std::vector<double> coefficients;
  std::vector<double> offsets;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  Clut clut;

  friend bool operator==(const Stage&, const Stage&) = default;
};

using StageList = std::vector<Stage>;

// Stage builders.
Stage stage_curves(std::vector<ToneCurve> curves);
Stage stage_inverse_curves(std::vector<ToneCurve> curves);
Stage stage_matrix(std::vector<double> coefficients, std::vector<double> offsets,
                   std::uint64_t rows, std::uint64_t cols);
Stage stage_clut(Clut clut);
// A stage without payload (the conversion stages and Clamp).
Stage stage_of(StageKind kind);

inline constexpr std::size_t kPipelineMaxChannels = 16;

struct Pipeline {
  StageList stages;
  std::uint64_t in_channels = 0;   // at most 16
  std::uint64_t out_channels = 0;  // at most 16
};

// Runs one colour through the pipeline: reads the first in_channels inputs,
// writes the first out_channels outputs. Out-of-range counts or payloads are
// fatal ("index out of range"). Allocates nothing.
void cms_pipeline_eval(const Pipeline& pipeline, std::span<const float> input,
                       std::span<float> output);

// Simplifies a stage list in place: drops identity curve sets and identity
// 3x3 matrices, cancels inverse conversion pairs and multiplies adjacent 3x3
// matrices.
void pipeline_optimize(StageList& stages);

// Whether a curve counts as the identity for simplification.
bool curve_is_identity(const ToneCurve& curve);

// The CIE 1976 colour difference of two pipelines (whose first three
// outputs are unit-encoded Lab) at every node of a grid with the given
// points per input, as a one-output table.
Clut clut_delta_e_from_pipelines(std::span<const std::uint64_t> grid_points, const Pipeline& a,
                                 const Pipeline& b);

}  // namespace av::cms
