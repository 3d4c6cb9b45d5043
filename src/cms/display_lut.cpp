#include "cms/display_lut.h"

#include <cmath>

#include "cms/icc_profile.h"
#include "cms/transform.h"
#include "color/pixel_format.h"
#include "core/checked.h"
#include "core/contract.h"

namespace av::cms {

DisplayLut display_lut(const ColorTransform& transform, std::uint64_t size) {
  if (transform.in_channels != 3 || (transform.out_channels != 1 && transform.out_channels != 3))
    core::contract_violation(
        "display LUTs need a 3\u2192"
        "3 or 3\u2192"
        "1 transform");
  if (size < 2) core::contract_violation("LUT size");
  const std::size_t n = size;
  DisplayLut lut;
  lut.size = size;
  lut.entries.assign(core::checked_size(n, n, n), {0.0f, 0.0f, 0.0f, 1.0f});
  const float step = static_cast<float>(n - 1);
  const bool gray = transform.out_channels == 1;
  float in[3];
  float out[16];
  for (std::size_t b = 0; b < n; ++b) {
    in[2] = static_cast<float>(b) / step;
    for (std::size_t g = 0; g < n; ++g) {
      in[1] = static_cast<float>(g) / step;
      for (std::size_t r = 0; r < n; ++r) {
        in[0] = static_cast<float>(r) / step;
        cms_pipeline_eval(transform.pipeline, std::span<const float>(in, 3),
                          std::span<float>(out, 16));
        auto& e = lut.entries[r + n * (g + n * b)];
        e = gray ? std::array<float, 4>{out[0], out[0], out[0], 1.0f}
                 : std::array<float, 4>{out[0], out[1], out[2], 1.0f};
      }
    }
  }
  return lut;
}

std::vector<std::uint8_t> display_lut_to_rgba8(const DisplayLut& lut) {
  std::vector<std::uint8_t> bytes(core::checked_size(lut.entries.size(), 4));
  for (std::size_t i = 0; i < lut.entries.size(); ++i)
    for (std::size_t c = 0; c < 4; ++c) bytes[4 * i + c] = color::encode_u8(lut.entries[i][c]);
  return bytes;
}

float gamut_check_delta_e(const GamutCheck& check, std::span<const float> color) {
  if (check.difference_table) {
    const std::size_t n = check.channels;
    core::require(n <= 16 && color.size() >= n, core::kIndexOutOfRange);
    float in[16] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const float c = color[i] < 0.0f ? 0.0f : color[i];
      in[i] = c > 1.0f ? 1.0f : c;
    }
    float out[16] = {};
    clut_interpolate(*check.difference_table, std::span<const float>(in, 16),
                     std::span<float>(out, 16));
    return out[0];
  }
  float r[16] = {}, t[16] = {};
  cms_pipeline_eval(check.reference_stages, color, std::span<float>(r, 16));
  cms_pipeline_eval(check.round_trip_stages, color, std::span<float>(t, 16));
  return std::hypot(std::hypot((r[0] - t[0]) * 100.0f, (r[1] - t[1]) * 255.0f),
                    (r[2] - t[2]) * 255.0f);
}

std::optional<IccProfile> gray_profile_as_rgb(const IccProfile& profile) {
  if (!profile.gray_trc || profile.pcs_is_lab) return std::nullopt;
  IccProfile rgb = profile;
  rgb.color_space = ColorSpace::Rgb;
  rgb.description = profile.description + " (as RGB)";
  constexpr double x = 0.3214, y = 0.3333333333333333, z = 0.27496666666666664;
  rgb.colorants = std::array<double, 9>{x, x, x, y, y, y, z, z, z};
  rgb.rgb_trc = std::array<ToneCurve, 3>{*profile.gray_trc, *profile.gray_trc, *profile.gray_trc};
  rgb.gray_trc.reset();
  for (auto& lut : rgb.a2b) lut.reset();
  for (auto& lut : rgb.b2a) lut.reset();
  rgb.icc_bytes.reset();
  rgb.content_hash.reset();
  return rgb;
}

}  // namespace av::cms
