#include "color/color_space.h"

#include <cmath>

#include "color/cmyk_slot.h"

namespace av::color {

namespace {

// The D50 white of Lab here (0.96422, 1, 0.82521) is the classic rounded
// one; the profile connection space elsewhere uses 0.9642 / 0.8249. Both are
// right in their places and are deliberately not shared.
constexpr float kWhiteX = 0.96422f;
constexpr float kWhiteZ = 0.82521f;

constexpr float kLabEpsilon = 0.008856453f;     // (6/29)^3
constexpr float kLabKappaInv = 0.12841856f;     // 3 (6/29)^2
constexpr float kLabOffset = 0.13793103f;       // 4/29
constexpr float kLabDelta = 0.20689656f;        // 6/29


inline float lab_f(float t) noexcept {
  if (t > kLabEpsilon) return std::cbrt(t);
  return t / kLabKappaInv + kLabOffset;
}

inline float lab_g(float t) noexcept {
  if (t > kLabDelta) return t * t * t;
  return (t - kLabOffset) * kLabKappaInv;
}

// Clamp that keeps a NaN, like the other comparisons of pixel maths.
inline float clamp01(float v) noexcept {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

inline float max_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}

}  // namespace

ColorTriple srgb_to_lab(const ColorTriple& rgb) noexcept {
  const float r = srgb_decode(rgb[0]);
  const float g = srgb_decode(rgb[1]);
  const float b = srgb_decode(rgb[2]);
  // Linear sRGB to XYZ with Bradford-adapted D50 primaries, relative to white.
  const float x = (0.436074f * r + 0.385064f * g + 0.14308f * b) / kWhiteX;
  const float y = 0.222504f * r + 0.716878f * g + 0.060618f * b;
  const float z = (0.013932f * r + 0.097104f * g + 0.714173f * b) / kWhiteZ;
  const float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

ColorTriple lab_to_srgb(const ColorTriple& lab) noexcept {
  const float fy = (lab[0] + 16.0f) / 116.0f;
  const float fx = fy + lab[1] / 500.0f;
  const float fz = fy - lab[2] / 200.0f;
  const float x = kWhiteX * lab_g(fx);
  const float y = lab_g(fy);
  const float z = kWhiteZ * lab_g(fz);
  const float r = 3.133856f * x - 1.616867f * y - 0.490615f * z;
  const float g = -0.978768f * x + 1.916142f * y + 0.033454f * z;
  const float b = 0.071945f * x - 0.228991f * y + 1.405243f * z;
  return {srgb_encode(clamp01(r)), srgb_encode(clamp01(g)), srgb_encode(clamp01(b))};
}

ColorTriple cmyk_to_rgb_via(const CmykPixelTransform* to_rgb, const CmykQuad& cmyk) {
  if (to_rgb) {
    // Room for a fourth value: the transform is told nothing about the size.
    float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    to_rgb->transform_pixel(cmyk.data(), out);
    return {out[0], out[1], out[2]};
  }
  const float k1 = 1.0f - cmyk[3];
  return {(1.0f - cmyk[0]) * k1, (1.0f - cmyk[1]) * k1, (1.0f - cmyk[2]) * k1};
}

CmykQuad rgb_to_cmyk_via(const CmykPixelTransform* from_rgb, const ColorTriple& rgb) {
  if (from_rgb) {
    const float in[3] = {clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])};
    CmykQuad out{0.0f, 0.0f, 0.0f, 0.0f};
    from_rgb->transform_pixel(in, out.data());
    return out;
  }
  // The fixed formula works on the unclamped values.
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float k = 1.0f - max_num(max_num(r, g), b);
  if (k >= 0.999999f) return {0.0f, 0.0f, 0.0f, 1.0f};
  const float d = 1.0f - k;
  return {((1.0f - r) - k) / d, ((1.0f - g) - k) / d, ((1.0f - b) - k) / d, k};
}

ColorTriple cmyk_to_rgb(const CmykQuad& cmyk) {
  return cmyk_to_rgb_via(active_cmyk_to_rgb(), cmyk);
}

CmykQuad rgb_to_cmyk(const ColorTriple& rgb) {
  return rgb_to_cmyk_via(active_rgb_to_cmyk(), rgb);
}

ColorTriple color_to_display_rgb(const Color& c) {
  switch (c.mode) {
    case ColorMode::Rgb:
    case ColorMode::Indexed:
    case ColorMode::Multichannel:
      return {c.c0, c.c1, c.c2};
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return {c.c0, c.c0, c.c0};
    case ColorMode::Lab:
      return lab_to_srgb({100.0f * c.c0, 255.0f * c.c1 - 128.0f, 255.0f * c.c2 - 128.0f});
    case ColorMode::Cmyk:
      return cmyk_to_rgb({c.c0, c.c1, c.c2, c.c3});
  }
  return {c.c0, c.c1, c.c2};
}

}  // namespace av::color
