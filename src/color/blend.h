#pragma once
// The blend function B(backdrop, source) of every layer blend mode, on
// straight (not alpha-multiplied) colour triples. Callers mix the result with
// the two alphas themselves. The compositor, the brush engine, fills and the
// retouching tools all go through these, so a mode looks the same everywhere.

#include <array>
#include <cstdint>

namespace av::color {

// The layer blend modes, numbered as stored in documents.
enum class BlendMode : std::uint8_t {
  PassThrough = 0,
  Normal = 1,
  Dissolve = 2,
  Darken = 3,
  Multiply = 4,
  ColorBurn = 5,
  LinearBurn = 6,
  DarkerColor = 7,
  Lighten = 8,
  Screen = 9,
  ColorDodge = 10,
  LinearDodge = 11,
  LighterColor = 12,
  Overlay = 13,
  SoftLight = 14,
  HardLight = 15,
  VividLight = 16,
  LinearLight = 17,
  PinLight = 18,
  HardMix = 19,
  Difference = 20,
  Exclusion = 21,
  Subtract = 22,
  Divide = 23,
  Hue = 24,
  Saturation = 25,
  Color = 26,
  Luminosity = 27,
};
inline constexpr int kBlendModeCount = 28;

// Three channel values, nominally 0..1.
using ColorTriple = std::array<float, 3>;

// The blend of any mode, whole-colour modes included.
ColorTriple blend_rgb(BlendMode mode, const ColorTriple& backdrop,
                      const ColorTriple& source) noexcept;

namespace blend_detail {

// Minimum and maximum that ignore a NaN operand (the other value wins).
inline float min_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}
inline float max_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}

// Clamp that lets a NaN through, like every other comparison here.
inline float clamp01(float v) noexcept {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace blend_detail

// The per-channel function of the separable modes. `ceiling` caps LinearDodge
// and Divide (blend_rgb passes 1). Whole-colour modes return `cs` here.
// Inline so that per-mode pixel loops fold the mode away.
inline float blend_separable(BlendMode mode, float cb, float cs, float ceiling) noexcept {
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::Dissolve:
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return cs;
    case BlendMode::Darken:
      return blend_detail::min_num(cb, cs);
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::ColorBurn:
      if (cb >= 1.0f) return 1.0f;
      if (cs <= 0.0f) return 0.0f;
      return 1.0f - blend_detail::min_num(1.0f, (1.0f - cb) / cs);
    case BlendMode::LinearBurn:
      return blend_detail::max_num(cb + cs - 1.0f, 0.0f);
    case BlendMode::Lighten:
      return blend_detail::max_num(cb, cs);
    case BlendMode::Screen:
      return cb + cs - cb * cs;
    case BlendMode::ColorDodge:
      if (cb <= 0.0f) return 0.0f;
      if (cs >= 1.0f) return 1.0f;
      return blend_detail::min_num(1.0f, cb / (1.0f - cs));
    case BlendMode::LinearDodge:
      return blend_detail::min_num(cb + cs, ceiling);
    case BlendMode::Overlay:
      if (cb <= 0.5f) return cb * (2.0f * cs);
      {
        const float t = 2.0f * cb - 1.0f;
        return cs + t - t * cs;
      }
    case BlendMode::SoftLight:
      if (cs <= 0.5f) return (1.0f - 2.0f * cs) * (cb * cb) + 2.0f * cb * cs;
      return 2.0f * cb * (1.0f - cs) +
             (2.0f * cs - 1.0f) * __builtin_sqrtf(blend_detail::max_num(cb, 0.0f));
    case BlendMode::HardLight:
      if (cs <= 0.5f) return (2.0f * cb) * cs;
      {
        const float t = 2.0f * cs - 1.0f;
        return cb + t - t * cb;
      }
    case BlendMode::VividLight:
      if (cs <= 0.0f) return 0.0f;
      if (cs >= 1.0f) return 1.0f;
      if (cs <= 0.5f) {
        if (cb >= 1.0f) return 1.0f;
        return 1.0f - blend_detail::min_num(1.0f, (1.0f - cb) / (2.0f * cs));
      }
      if (cb <= 0.0f) return 0.0f;
      return blend_detail::min_num(1.0f, cb / (1.0f - 2.0f * (cs - 0.5f)));
    case BlendMode::LinearLight:
      return blend_detail::clamp01(cb + 2.0f * cs - 1.0f);
    case BlendMode::PinLight:
      if (cs <= 0.5f) return blend_detail::min_num(cb, 2.0f * cs);
      return blend_detail::max_num(cb, 2.0f * cs - 1.0f);
    case BlendMode::HardMix: {
      float v;
      if (cs <= 0.5f) {
        if (cb >= 0.9999f)
          v = 1.0f;
        else if (cs <= 0.0f)
          v = 0.0f;
        else
          v = 1.0f - blend_detail::min_num(1.0f, (1.0f - cb) / (2.0f * cs));
      } else {
        if (cb <= 0.0001f)
          v = 0.0f;
        else if (cs >= 1.0f)
          v = 1.0f;
        else
          v = blend_detail::min_num(1.0f, cb / (2.0f * (1.0f - cs)));
      }
      // Slightly below one half, so a value that is one half up to rounding
      // still counts as the upper side.
      return v >= 0.499999f ? 1.0f : 0.0f;
    }
    case BlendMode::Difference:
      return __builtin_fabsf(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2.0f * cb * cs;
    case BlendMode::Subtract:
      return blend_detail::max_num(cb - cs, 0.0f);
    case BlendMode::Divide:
      if (cs <= 0.0f) return cb > 0.0f ? 1.0f : 0.0f;
      return blend_detail::min_num(cb / cs, ceiling);
  }
  return cs;
}

// C moved to luma l (0.3, 0.59, 0.11 weights) and brought back into 0..1.
ColorTriple blend_set_lum(const ColorTriple& c, float l) noexcept;

}  // namespace av::color
