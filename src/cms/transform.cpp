#include "cms/transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/stage_list.h"
#include "cms/transform_internal.h"
#include "core/contract.h"
#include "core/float_text.h"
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
std::optional<Clut> sample_table(const StageList& stages, std::uint64_t inputs,
                                 std::uint64_t max_grid_points) {
  const std::uint64_t outputs = stage_list_output_channels(stages, inputs);
  if (outputs < 1 || outputs > kClutMaxChannels) return std::nullopt;
  const std::uint64_t points =
      std::min(table_grid_points(inputs), std::max<std::uint64_t>(max_grid_points, 2));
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
  return transform_precompute_on_grid(std::move(pipeline), flags, UINT64_MAX);
}

ColorTransform transform_precompute_on_grid(Pipeline pipeline, std::uint32_t flags,
                                            std::uint64_t max_grid_points) {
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
  } else if (rest.size() == 2 && curves_per_input(rest[0]) && rest[1].kind == StageKind::Matrix) {
    t.form.kind = TransformForm::Kind::Shaper;
    t.form.shaper = shaper_tables_build(rest[0].curves, shaper_matrix(rest[1]));
  } else {
    const bool has_clut = std::any_of(rest.begin(), rest.end(),
                                      [](const Stage& s) { return s.kind == StageKind::Clut; });
    std::optional<Clut> table;
    if (has_clut && t.in_channels >= 1 && t.in_channels <= 4)
      table = sample_table(rest, t.in_channels, max_grid_points);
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

// ---------------------------------------------------------------------------
// Joining two profiles

namespace {

constexpr std::array<double, 3> kD50 = {0.9642, 1.0, 0.8249};

core::Result<core::Done, IccError> check_class(const IccProfile& p) {
  const auto k = p.profile_class.kind();
  if ((k == ProfileClass::Kind::DeviceLink || k == ProfileClass::Kind::Abstract ||
       k == ProfileClass::Kind::NamedColor) &&
      p.color_space.kind() != ColorSpace::Kind::Lab) {
    return core::Err{IccError::unsupported(to_string(p.profile_class) +
                                           " profiles cannot be used as a source or destination")};
  }
  return core::Done{};
}

// Pixels are handed over as one value per channel of the data colour space; a
// space whose channel count is not known (an unrecognised signature) would
// give a transform of zero channels that turns every pixel into one colour.
core::Result<core::Done, IccError> check_channels(const IccProfile& p) {
  if (color_space_channels(p.color_space) == 0) {
    return core::Err{IccError::unsupported("color space " + to_string(p.color_space) +
                                           " has no known channel count")};
  }
  return core::Done{};
}

std::array<double, 3> adapted_white(const IccProfile& p) {
  if (p.version_major < 4 && p.profile_class.kind() == ProfileClass::Kind::Display) return kD50;
  return p.media_white;
}

Stage diagonal_matrix(const std::array<double, 3>& d, const std::array<double, 3>& offsets) {
  return stage_matrix({d[0], 0.0, 0.0, 0.0, d[1], 0.0, 0.0, 0.0, d[2]},
                      {offsets[0], offsets[1], offsets[2]}, 3, 3);
}

// Lab (0, 0, 0) through a PCS-to-device list gives the darkest device colour.
std::uint64_t clamp_channels(std::uint64_t n) {
  return std::min<std::uint64_t>(n, kPipelineMaxChannels);
}

}  // namespace

core::Result<StageList, IccError> build_transform_pipeline(const IccProfile& source,
                                                           const IccProfile& destination,
                                                           std::uint8_t intent, bool bpc) {
  AV_TRY(check_class(source));
  AV_TRY(check_class(destination));
  ProfileStages src, dst;
  AV_TRY_ASSIGN(src, device_to_pcs_stages(source, intent));
  AV_TRY_ASSIGN(dst, pcs_to_device_stages(destination, intent));

  const bool src_lab = src.pcs_is_lab;
  const bool dst_lab = dst.pcs_is_lab;
  StageList join;
  if (intent == static_cast<std::uint8_t>(RenderingIntent::AbsoluteColorimetric)) {
    const auto ws = adapted_white(source);
    const auto wd = adapted_white(destination);
    bool positive = true;
    for (int i = 0; i < 3; ++i)
      positive =
          positive && std::isfinite(ws[i]) && ws[i] > 0.0 && std::isfinite(wd[i]) && wd[i] > 0.0;
    if (!positive) {
      return core::Err{IccError::invalid(
          "absolute colorimetric needs a positive media white point (source " +
          core::float_debug_text(ws) + ", destination " + core::float_debug_text(wd) + ")")};
    }
    const std::array<double, 3> r = {ws[0] / wd[0], ws[1] / wd[1], ws[2] / wd[2]};
    if (!(std::fabs(r[0] - 1.0) < 1e-6 && std::fabs(r[1] - 1.0) < 1e-6 &&
          std::fabs(r[2] - 1.0) < 1e-6)) {
      if (src_lab) join.push_back(stage_of(StageKind::LabToXyz));
      join.push_back(diagonal_matrix(r, {0.0, 0.0, 0.0}));
      if (dst_lab) join.push_back(stage_of(StageKind::XyzToLab));
    }
  } else if (bpc) {
    double Bs = 0.0, Bd = 0.0;
    AV_TRY_ASSIGN(Bs, detect_black_point(source, intent));
    AV_TRY_ASSIGN(Bd, detect_black_point(destination, intent));
    if (!(std::fabs(Bs - Bd) < 1e-6)) {
      std::array<double, 3> scale{}, offset{};
      for (int i = 0; i < 3; ++i) {
        const double w = kD50[i];
        scale[i] = (w - Bd * w) / (w - Bs * w);
        offset[i] = (1.0 - scale[i]) * w;
      }
      if (src_lab) join.push_back(stage_of(StageKind::LabToXyz));
      join.push_back(diagonal_matrix(scale, offset));
      if (dst_lab) join.push_back(stage_of(StageKind::XyzToLab));
    }
  }
  if (join.empty()) {
    if (src_lab && !dst_lab) join.push_back(stage_of(StageKind::LabToXyz));
    if (!src_lab && dst_lab) join.push_back(stage_of(StageKind::XyzToLab));
  }

  StageList out = std::move(src.stages);
  for (Stage& s : join) out.push_back(std::move(s));
  for (Stage& s : dst.stages) out.push_back(std::move(s));
  return out;
}

double black_point_from_device(const IccProfile& profile, const StageList& device_to_pcs,
                               bool pcs_is_lab, std::span<const float> device) {
  (void)profile;
  float in[kPipelineMaxChannels] = {};
  const std::size_t n = std::min<std::size_t>(device.size(), kPipelineMaxChannels);
  for (std::size_t i = 0; i < n; ++i) in[i] = device[i];
  float out[kPipelineMaxChannels] = {};
  const Pipeline view{device_to_pcs, n, kPipelineMaxChannels};
  cms_pipeline_eval(view, std::span<const float>(in, kPipelineMaxChannels),
                    std::span<float>(out, kPipelineMaxChannels));
  double y;
  if (pcs_is_lab) {
    const double f = (static_cast<double>(out[0]) + 16.0) / 116.0;
    const double f3 = f * f * f;
    y = f3 > 0.008856451679035631 ? f3 : (116.0 * f - 16.0) / 903.2962962962963;
  } else {
    y = static_cast<double>(out[1]);
  }
  if (y < 0.0) y = 0.0;
  if (y > 0.5) y = 0.5;
  return y;
}

core::Result<double, IccError> detect_black_point(const IccProfile& profile, std::uint8_t intent) {
  const auto space = profile.color_space.kind();
  if (space == ColorSpace::Kind::Xyz || space == ColorSpace::Kind::Lab) return 0.0;
  const bool has_lut = profile.a2b[0] || profile.a2b[1] || profile.a2b[2];
  if (has_lut && profile.version_major >= 4 &&
      (intent == static_cast<std::uint8_t>(RenderingIntent::Perceptual) ||
       intent == static_cast<std::uint8_t>(RenderingIntent::Saturation))) {
    return 0.0034731;
  }
  ProfileStages d2p;
  AV_TRY_ASSIGN(d2p, device_to_pcs_stages(profile, intent));
  const std::size_t channels = clamp_channels(color_space_channels(profile.color_space));

  if (!has_lut || space == ColorSpace::Kind::Rgb || space == ColorSpace::Kind::Gray) {
    const std::vector<float> zeros(channels, 0.0f);
    return black_point_from_device(profile, d2p.stages, d2p.pcs_is_lab, zeros);
  }
  const std::uint8_t back_intent =
      intent == static_cast<std::uint8_t>(RenderingIntent::Saturation)
          ? static_cast<std::uint8_t>(RenderingIntent::Saturation)
          : static_cast<std::uint8_t>(RenderingIntent::RelativeColorimetric);
  auto p2d = pcs_to_device_stages(profile, back_intent);
  if (!p2d) {
    const std::vector<float> full(channels, 1.0f);
    return black_point_from_device(profile, d2p.stages, d2p.pcs_is_lab, full);
  }
  StageList darkest;
  if (!p2d->pcs_is_lab) darkest.push_back(stage_of(StageKind::LabToXyz));
  for (Stage& s : p2d->stages) darkest.push_back(std::move(s));
  const std::uint64_t device_channels = clamp_channels(stage_list_output_channels(darkest, 3));
  const Pipeline to_device{std::move(darkest), 3, device_channels};
  float lab[kPipelineMaxChannels] = {};
  float device[kPipelineMaxChannels] = {};
  cms_pipeline_eval(to_device, std::span<const float>(lab, kPipelineMaxChannels),
                    std::span<float>(device, kPipelineMaxChannels));
  return black_point_from_device(profile, d2p.stages, d2p.pcs_is_lab,
                                 std::span<const float>(device, channels));
}

std::optional<std::vector<float>> color_space_white(ColorSpace space) {
  switch (space.kind()) {
    case ColorSpace::Kind::Lab:
      return std::vector<float>{1.0f, 0.5f, 0.5f};
    case ColorSpace::Kind::Rgb:
      return std::vector<float>{1.0f, 1.0f, 1.0f};
    case ColorSpace::Kind::Gray:
      return std::vector<float>{1.0f};
    case ColorSpace::Kind::Cmyk:
      return std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f};
    case ColorSpace::Kind::Cmy:
      return std::vector<float>{0.0f, 0.0f, 0.0f};
    default:
      return std::nullopt;
  }
}

namespace {

// The output count of a joined list: the rows of its last matrix or the
// outputs of its last lookup table, whichever comes later.
std::uint64_t joined_output_channels(const StageList& stages, std::uint64_t in_channels) {
  std::uint64_t out = in_channels;
  for (const Stage& s : stages) {
    if (s.kind == StageKind::Matrix) out = s.rows;
    if (s.kind == StageKind::Clut) out = s.clut.outputs;
  }
  return out;
}

// Writes the destination white into the table node of the source white, so
// that white converts to white exactly.
void white_fix_up(ColorTransform& t, const IccProfile& source, const IccProfile& destination) {
  const auto ws = color_space_white(source.color_space);
  auto wd = color_space_white(destination.color_space);
  if (!ws || !wd) return;
  if (!t.output_tables.empty()) {
    const auto k = destination.color_space.kind();
    if (k != ColorSpace::Kind::Rgb && k != ColorSpace::Kind::Gray) return;
    // The value before the output tables.
    std::fill(wd->begin(), wd->end(), 1.0f);
  }
  if (t.form.kind != TransformForm::Kind::Table) return;
  Clut& clut = t.form.table;
  if (clut.inputs != ws->size() || clut.outputs != wd->size()) return;
  std::size_t offset = 0;
  std::size_t stride = clut.outputs;
  for (std::size_t d = clut.inputs; d-- > 0;) {
    const std::uint64_t points = clut.grid_points[d];
    const float v = static_cast<float>(points - 1) * (*ws)[d];
    const float w = std::nearbyint(v);
    if (std::fabs(v - w) > 1e-6f) return;
    offset += core::saturating_cast<std::size_t>(w) * stride;
    stride *= points;
  }
  if (offset + wd->size() > clut.data.size()) return;
  std::copy(wd->begin(), wd->end(), clut.data.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

core::Result<ColorTransform, IccError> transform_new(const IccProfile& source,
                                                     const IccProfile& destination,
                                                     std::uint32_t flags) {
  return transform_new_on_grid(source, destination, flags, UINT64_MAX);
}

core::Result<ColorTransform, IccError> transform_new_on_grid(const IccProfile& source,
                                                             const IccProfile& destination,
                                                             std::uint32_t flags,
                                                             std::uint64_t max_grid_points) {
  const std::uint8_t intent = static_cast<std::uint8_t>((flags >> 16) & 0xFFu);
  const bool bpc = (flags & 1u) != 0;
  AV_TRY(check_channels(source));
  AV_TRY(check_channels(destination));
  StageList stages;
  AV_TRY_ASSIGN(stages, build_transform_pipeline(source, destination, intent, bpc));

  const std::uint64_t in_channels = color_space_channels(source.color_space);
  const std::uint64_t out_channels = joined_output_channels(stages, in_channels);
  ColorTransform t = transform_precompute_on_grid(
      Pipeline{std::move(stages), in_channels, out_channels}, flags, max_grid_points);
  if (intent != static_cast<std::uint8_t>(RenderingIntent::AbsoluteColorimetric))
    white_fix_up(t, source, destination);
  return t;
}

core::Result<ColorTransform, IccError> transform_new_proofing(
    const IccProfile& source, const IccProfile& proof, const IccProfile& destination,
    RenderingIntent intent, bool black_point_compensation, bool simulate_paper) {
  const auto intent_value = static_cast<std::uint8_t>(intent);
  AV_TRY(check_channels(source));
  AV_TRY(check_channels(proof));
  AV_TRY(check_channels(destination));
  StageList stages;
  AV_TRY_ASSIGN(stages,
                build_transform_pipeline(source, proof, intent_value, black_point_compensation));
  stages.push_back(stage_of(StageKind::Clamp));
  const auto second_intent = simulate_paper ? RenderingIntent::AbsoluteColorimetric
                                            : RenderingIntent::RelativeColorimetric;
  StageList second;
  AV_TRY_ASSIGN(
      second, build_transform_pipeline(proof, destination, static_cast<std::uint8_t>(second_intent),
                                       !simulate_paper));
  for (Stage& s : second) stages.push_back(std::move(s));

  const std::uint64_t in_channels = color_space_channels(source.color_space);
  const std::uint64_t out_channels = joined_output_channels(stages, in_channels);
  const std::uint32_t flags = transform_flags(intent, black_point_compensation);
  return transform_precompute(Pipeline{std::move(stages), in_channels, out_channels}, flags);
}

// ---------------------------------------------------------------------------
// Gamut check

namespace {

// Grid points per input of the difference table, or empty for none.
std::vector<std::uint64_t> gamut_grid(ColorSpace space) {
  const std::size_t n = color_space_channels(space);
  if (space.kind() == ColorSpace::Kind::Unknown) return {};
  if (space.kind() == ColorSpace::Kind::Color && n != 1 && n != 3 && n != 4) return {};
  switch (n) {
    case 1:
      return {256};
    case 3:
      return {33, 33, 33};
    case 4:
      return {17, 17, 17, 17};
    default:
      return {};
  }
}

}  // namespace

core::Result<GamutCheck, IccError> gamut_check_new(const IccProfile& source,
                                                   const IccProfile& proof, float threshold) {
  return gamut_check_new_on_grid(source, proof, threshold, UINT64_MAX);
}

core::Result<GamutCheck, IccError> gamut_check_new_on_grid(const IccProfile& source,
                                                           const IccProfile& proof,
                                                           float threshold,
                                                           std::uint64_t max_grid_points) {
  const auto lab = builtin_profile(BuiltinProfile::LabD50);
  const auto relative = static_cast<std::uint8_t>(RenderingIntent::RelativeColorimetric);
  StageList reference, first, second;
  AV_TRY_ASSIGN(reference, build_transform_pipeline(source, *lab, relative, false));
  AV_TRY_ASSIGN(first, build_transform_pipeline(source, proof, relative, false));
  AV_TRY_ASSIGN(second, build_transform_pipeline(proof, *lab, relative, false));

  const std::uint64_t channels = color_space_channels(source.color_space);
  GamutCheck check;
  check.channels = static_cast<std::uint32_t>(channels);
  check.threshold = threshold;
  const std::uint64_t ref_out = joined_output_channels(reference, channels);
  check.reference_stages = Pipeline{std::move(reference), channels, ref_out};
  StageList round = std::move(first);
  round.push_back(stage_of(StageKind::Clamp));
  for (Stage& s : second) round.push_back(std::move(s));
  const std::uint64_t round_out = joined_output_channels(round, channels);
  check.round_trip_stages = Pipeline{std::move(round), channels, round_out};

  auto grid = gamut_grid(source.color_space);
  for (std::uint64_t& points : grid)
    points = std::min(points, std::max<std::uint64_t>(max_grid_points, 2));
  if (!grid.empty()) {
    check.difference_table =
        clut_delta_e_from_pipelines(grid, check.reference_stages, check.round_trip_stages);
  }
  return check;
}

}  // namespace av::cms
