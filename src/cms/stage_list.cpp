#include "cms/stage_list.h"

#include <cmath>

#include <fmt/format.h>

namespace av::cms {

namespace {

// Intent to tag index: perceptual 0, relative 1, saturation 2, absolute 1.
constexpr std::size_t kIntentTag[4] = {0, 1, 2, 1};

const IccLut* choose_lut(const std::array<std::optional<IccLut>, 3>& luts, std::uint8_t intent) {
  const std::size_t index = kIntentTag[intent & 3];
  if (luts[index]) return &*luts[index];
  if (luts[0]) return &*luts[0];
  return nullptr;
}

std::vector<ToneCurve> trc_list(const std::array<ToneCurve, 3>& trc) {
  return {trc[0], trc[1], trc[2]};
}

}  // namespace

StageList stage_list_clone(const StageList& stages) {
  return stages;
}

core::Result<ProfileStages, IccError> device_to_pcs_stages(const IccProfile& p,
                                                           std::uint8_t intent) {
  ProfileStages out;
  if (const IccLut* lut = choose_lut(p.a2b, intent)) {
    out.stages = stage_list_clone(lut->stages);
    if (p.pcs_is_lab)
      out.stages.push_back(
          stage_of(lut->kind == LutKind::Lut16 ? StageKind::DecodeLabV2 : StageKind::DecodeLab));
    else
      out.stages.push_back(stage_of(StageKind::DecodeXyz));
    out.pcs_is_lab = p.pcs_is_lab;
    return out;
  }
  switch (p.color_space.kind()) {
    case ColorSpace::Kind::Xyz:
      out.stages.push_back(stage_of(StageKind::DecodeXyz));
      out.pcs_is_lab = false;
      return out;
    case ColorSpace::Kind::Lab:
      out.stages.push_back(stage_of(StageKind::DecodeLab));
      out.pcs_is_lab = true;
      return out;
    case ColorSpace::Kind::Rgb:
      if (!p.colorants || !p.rgb_trc)
        return core::Err{IccError::unsupported("RGB profile without matrix/TRC or AToB tags")};
      out.stages.push_back(stage_curves(trc_list(*p.rgb_trc)));
      out.stages.push_back(matrix_stage_3x3(*p.colorants));
      out.pcs_is_lab = false;
      return out;
    case ColorSpace::Kind::Gray:
      if (!p.gray_trc) return core::Err{IccError::unsupported("gray profile without kTRC")};
      out.stages.push_back(stage_curves({*p.gray_trc}));
      out.stages.push_back(stage_matrix(p.pcs_is_lab ? std::vector<double>{100.0, 0.0, 0.0}
                                                     : std::vector<double>{0.9642, 1.0, 0.8249},
                                        {0.0, 0.0, 0.0}, 3, 1));
      out.pcs_is_lab = p.pcs_is_lab;
      return out;
    default:
      return core::Err{IccError::unsupported(
          fmt::format("{} profile without AToB tags", to_string(p.color_space)))};
  }
}

core::Result<ProfileStages, IccError> pcs_to_device_stages(const IccProfile& p,
                                                           std::uint8_t intent) {
  ProfileStages out;
  if (const IccLut* lut = choose_lut(p.b2a, intent)) {
    if (p.pcs_is_lab)
      out.stages.push_back(
          stage_of(lut->kind == LutKind::Lut16 ? StageKind::EncodeLabV2 : StageKind::EncodeLab));
    else
      out.stages.push_back(stage_of(StageKind::EncodeXyz));
    StageList copy = stage_list_clone(lut->stages);
    for (Stage& s : copy) out.stages.push_back(std::move(s));
    out.pcs_is_lab = p.pcs_is_lab;
    return out;
  }
  switch (p.color_space.kind()) {
    case ColorSpace::Kind::Xyz:
      out.stages.push_back(stage_of(StageKind::EncodeXyz));
      out.pcs_is_lab = false;
      return out;
    case ColorSpace::Kind::Lab:
      out.stages.push_back(stage_of(StageKind::EncodeLab));
      out.pcs_is_lab = true;
      return out;
    case ColorSpace::Kind::Rgb: {
      if (!p.colorants || !p.rgb_trc)
        return core::Err{IccError::unsupported("RGB profile without matrix/TRC or BToA tags")};
      const auto& m = *p.colorants;
      const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                         m[2] * (m[3] * m[7] - m[4] * m[6]);
      if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return core::Err{IccError::invalid("singular colorant matrix")};
      const std::array<double, 9> inv = {
          (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
          (m[0] * m[4] - m[1] * m[3]) / det};
      out.stages.push_back(matrix_stage_3x3(inv));
      out.stages.push_back(stage_inverse_curves(trc_list(*p.rgb_trc)));
      out.pcs_is_lab = false;
      return out;
    }
    case ColorSpace::Kind::Gray:
      if (!p.gray_trc) return core::Err{IccError::unsupported("gray profile without kTRC")};
      out.stages.push_back(stage_matrix(
          p.pcs_is_lab ? std::vector<double>{0.01, 0.0, 0.0} : std::vector<double>{0.0, 1.0, 0.0},
          {0.0}, 1, 3));
      out.stages.push_back(stage_inverse_curves({*p.gray_trc}));
      out.pcs_is_lab = p.pcs_is_lab;
      return out;
    default:
      return core::Err{IccError::unsupported(
          fmt::format("{} profile without BToA tags", to_string(p.color_space)))};
  }
}

}  // namespace av::cms
