#include "cms/transform.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"
#include "core/saturate.h"

namespace av::cms {

// ---------------------------------------------------------------------------
// Intent names

std::uint8_t rendering_intent_from_name(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') {
      key.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key.push_back(static_cast<char>(c));
    }
  }
  if (key == "0" || key == "perceptual") return 0;
  if (key == "1" || key == "relative" || key == "colorimetric" || key == "relativecolorimetric")
    return 1;
  if (key == "2" || key == "saturation") return 2;
  if (key == "3" || key == "absolute" || key == "absolutecolorimetric") return 3;
  return kNoRenderingIntent;
}

// ---------------------------------------------------------------------------
// Precomputation

std::uint64_t stage_list_output_channels(const StageList& stages, std::uint64_t in_channels) {
  std::uint64_t n = in_channels;
  for (const Stage& s : stages) {
    switch (s.kind) {
      case StageKind::Matrix:
        n = s.rows;
        break;
      case StageKind::Clut:
        n = s.clut.outputs;
        break;
      case StageKind::LabToXyz:
      case StageKind::XyzToLab:
      case StageKind::DecodeLab:
      case StageKind::EncodeLab:
      case StageKind::DecodeLabV2:
      case StageKind::EncodeLabV2:
      case StageKind::DecodeXyz:
      case StageKind::EncodeXyz:
        n = 3;
        break;
      case StageKind::Curves:
      case StageKind::InverseCurves:
      case StageKind::Clamp:
        break;
    }
  }
  return n;
}

namespace {

// Grid points per input of a sampled Table form.
std::uint64_t table_grid_points(std::uint64_t inputs) {
  switch (inputs) {
    case 1:
      return 4096;
    case 2:
    case 3:
      return 33;
    default:
      return 17;
  }
}

// Samples the stage list on the fixed grid of its input count (first input
// slowest). Returns nullopt when the list's output count cannot form a table.
std::optional<Clut> sample_table(const StageList& stages, std::uint64_t inputs) {
  const std::uint64_t outputs = stage_list_output_channels(stages, inputs);
  if (outputs < 1 || outputs > kClutMaxChannels) return std::nullopt;
  const std::uint64_t points = table_grid_points(inputs);
  std::vector<std::uint64_t> grid(inputs, points);
  std::size_t nodes = 1;
  for (std::uint64_t i = 0; i < inputs; ++i) nodes *= points;
  std::vector<float> data(nodes * outputs);

  const Pipeline sampler{stages, inputs, outputs};
  const float step = static_cast<float>(points - 1);
  float in[kPipelineMaxChannels] = {};
  float out[kPipelineMaxChannels] = {};
  std::size_t index[4] = {0, 0, 0, 0};
  for (std::size_t node = 0; node < nodes; ++node) {
    // Node coordinates: the last input varies fastest.
    std::size_t q = node;
    for (std::size_t j = inputs; j-- > 0;) {
      index[j] = q % points;
      q /= points;
    }
    for (std::size_t j = 0; j < inputs; ++j) in[j] = static_cast<float>(index[j]) / step;
    cms_pipeline_eval(sampler, std::span<const float>(in, kPipelineMaxChannels),
                      std::span<float>(out, kPipelineMaxChannels));
    std::copy(out, out + outputs, data.begin() + static_cast<std::ptrdiff_t>(node * outputs));
  }
  return clut_new(std::move(grid), outputs, std::move(data));
}

std::vector<std::array<ClutU8Index, 256>> build_u8_index(const Clut& clut) {
  std::vector<std::array<ClutU8Index, 256>> index(clut.inputs);
  for (std::size_t d = 0; d < clut.inputs; ++d) {
    const std::uint64_t p = clut.grid_points[d];
    for (std::uint32_t k = 0; k < 256; ++k) {
      ClutU8Index e;
      if (p >= 2) {
        const float t = (static_cast<float>(k) / 255.0f) * static_cast<float>(p - 1);
        std::uint64_t idx = core::saturating_cast<std::uint64_t>(t);
        idx = std::min<std::uint64_t>(idx, p - 2);
        e.offset = static_cast<std::uint32_t>(idx * clut.strides[d]);
        e.fraction = t - static_cast<float>(idx);
      }
      index[d][k] = e;
    }
  }
  return index;
}

}  // namespace

ColorTransform transform_precompute(Pipeline pipeline, std::uint32_t flags) {
  ColorTransform t;
  pipeline_optimize(pipeline.stages);
  t.in_channels = static_cast<std::uint32_t>(pipeline.in_channels);
  t.out_channels = static_cast<std::uint32_t>(pipeline.out_channels);
  t.bpc = (flags & 0xFFu) != 0;
  t.exact_float = ((flags >> 8) & 0xFFu) != 0;
  t.intent = static_cast<std::uint8_t>((flags >> 16) & 0xFFu);

  StageList rest = pipeline.stages;

  // Final inverse curves become output tables indexed by the fourth root,
  // which puts most entries near black where encoding curves are steep.
  if (!rest.empty() && rest.back().kind == StageKind::InverseCurves &&
      rest.back().curves.size() == t.out_channels) {
    const Stage& last = rest.back();
    t.output_tables.resize(last.curves.size());
    for (std::size_t k = 0; k < last.curves.size(); ++k) {
      OutputTable& table = t.output_tables[k];
      for (std::size_t j = 0; j < kOutputTableSize; ++j) {
        const double x = static_cast<double>(j) / 4095.0;
        const double y = curve_eval_inverse(last.curves[k], x * x * x * x);
        const double c = y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y);
        table[j] = static_cast<float>(c);
      }
    }
    rest.pop_back();
    if (!rest.empty() && rest.back().kind == StageKind::Clamp) rest.pop_back();
  }

  auto curves_per_input = [&](const Stage& s) {
    return s.kind == StageKind::Curves && s.curves.size() == t.in_channels;
  };
  auto shaper_matrix = [](const Stage& m) {
    return ShaperMatrixSource{m.coefficients, static_cast<std::size_t>(m.rows),
                              static_cast<std::size_t>(m.cols), m.offsets};
  };

  if (rest.empty()) {
    t.form.kind = TransformForm::Kind::Shaper;
  } else if (rest.size() == 1 && curves_per_input(rest[0])) {
    t.form.kind = TransformForm::Kind::Shaper;
    t.form.shaper = shaper_tables_build(rest[0].curves);
  } else if (rest.size() == 1 && rest[0].kind == StageKind::Matrix) {
    t.form.kind = TransformForm::Kind::Shaper;
    t.form.shaper = shaper_tables_build({}, shaper_matrix(rest[0]));
  } else if (rest.size() == 2 && curves_per_input(rest[0]) &&
             rest[1].kind == StageKind::Matrix) {
    t.form.kind = TransformForm::Kind::Shaper;
    t.form.shaper = shaper_tables_build(rest[0].curves, shaper_matrix(rest[1]));
  } else {
    const bool has_clut = std::any_of(rest.begin(), rest.end(),
                                      [](const Stage& s) { return s.kind == StageKind::Clut; });
    std::optional<Clut> table;
    if (has_clut && t.in_channels >= 1 && t.in_channels <= 4)
      table = sample_table(rest, t.in_channels);
    if (table) {
      t.form.kind = TransformForm::Kind::Table;
      t.form.table = std::move(*table);
      if (t.form.table.inputs >= 2) t.clut_u8_index = build_u8_index(t.form.table);
    } else {
      t.form.kind = TransformForm::Kind::Stages;
    }
  }

  t.pipeline = std::move(pipeline);
  return t;
}

void transform_matrix_apply(const std::optional<ShaperMatrix>& matrix,
                            std::span<const float, 16> input, std::span<float> output) {
  if (!matrix) {
    const std::size_t n = std::min<std::size_t>(16, output.size());
    for (std::size_t i = 0; i < n; ++i) output[i] = input[i];
    return;
  }
  const std::size_t rows = matrix->rows, cols = matrix->cols;
  core::require(cols <= 16 && rows <= output.size() && matrix->offsets.size() >= rows &&
                    matrix->coefficients.size() >= rows * cols,
                core::kIndexOutOfRange);
  const float* m = matrix->coefficients.data();
  for (std::size_t r = 0; r < rows; ++r) {
    float acc = 0.0f;
    for (std::size_t c = 0; c < cols; ++c) acc += m[r * cols + c] * input[c];
    output[r] = acc + matrix->offsets[r];
  }
}

}  // namespace av::cms
