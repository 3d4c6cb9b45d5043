#pragma once
// The fixed, profile-free path between the editor's sRGB working values and
// CIE L*a*b* (D50), the display colour of a document Color, and the CMYK
// conversions that per-pixel code shares. CMYK goes through the calling
// thread's CMYK slot, else the process-wide defaults, else fixed formulas.

#include <array>
#include <cmath>

#include "color/color.h"

namespace av::color {

// The sRGB transfer function (IEC 61966-2-1): encoded 0..1 to linear light
// and back; the encoding exponent is 1/2.4 as the float 0.41666666.
inline float srgb_decode(float c) noexcept {
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float srgb_encode(float v) noexcept {
  if (v <= 0.0031308f) return 12.92f * v;
  return 1.055f * std::pow(v, 0.41666666f) - 0.055f;
}

class CmykPixelTransform;

using ColorTriple = std::array<float, 3>;
using CmykQuad = std::array<float, 4>;

// Gamma-encoded sRGB (not clamped) to L* (0..100), a*, b* relative to D50.
ColorTriple srgb_to_lab(const ColorTriple& rgb) noexcept;
// Lab (D50) to gamma-encoded sRGB; out-of-gamut channels are clipped per
// channel to 0..1 before encoding.
ColorTriple lab_to_srgb(const ColorTriple& lab) noexcept;
// The sRGB triple a Color is displayed with; its alpha is ignored.
ColorTriple color_to_display_rgb(const Color& color);

// CMYK to RGB through the active transform (slot, else default), else
// R = (1 - C)(1 - K), G = (1 - M)(1 - K), B = (1 - Y)(1 - K). Unclamped.
ColorTriple cmyk_to_rgb(const CmykQuad& cmyk);
// RGB to CMYK through the active transform on the clamped triple, else the
// fixed under-colour formula on the unclamped one.
CmykQuad rgb_to_cmyk(const ColorTriple& rgb);

// The same with the transform given (null: the fixed formula), for loops that
// look the active transform up once instead of per pixel.
ColorTriple cmyk_to_rgb_via(const CmykPixelTransform* to_rgb, const CmykQuad& cmyk);
CmykQuad rgb_to_cmyk_via(const CmykPixelTransform* from_rgb, const ColorTriple& rgb);

}  // namespace av::color
