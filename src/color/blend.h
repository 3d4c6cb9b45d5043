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
ColorTriple blend_rgb(BlendMode mode, const ColorTriple& backdrop, const ColorTriple& source) noexcept;

// The per-channel function of the separable modes. `ceiling` caps LinearDodge
// and Divide (blend_rgb passes 1). Whole-colour modes return `cs` here.
float blend_separable(BlendMode mode, float cb, float cs, float ceiling) noexcept;

// C moved to luma l (0.3, 0.59, 0.11 weights) and brought back into 0..1.
ColorTriple blend_set_lum(const ColorTriple& c, float l) noexcept;

}  // namespace av::color
