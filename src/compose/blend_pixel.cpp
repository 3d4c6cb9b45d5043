#include "compose/blend_pixel.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "color/color_space.h"

namespace av::compose {

namespace {

thread_local BlendFlags t_flags{};

constexpr float kTextGammaDefault = 1.45f;
std::atomic<std::uint32_t> g_text_gamma_bits{std::bit_cast<std::uint32_t>(kTextGammaDefault)};

// Minimum that ignores a NaN operand, as the colour maths does.
inline float min_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}

inline bool is_nonseparable(BlendMode m) noexcept {
  switch (m) {
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return true;
    default:
      return false;
  }
}

inline float color_burn(float b, float s) noexcept {
  if (b >= 1.0f - kBlendEdge) return 1.0f;
  if (s <= 0.0f) return 0.0f;
  return 1.0f - min_num(1.0f, (1.0f - b) / s);
}

inline float color_dodge(float b, float s) noexcept {
  if (b <= kBlendEdge) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  return min_num(1.0f, b / (1.0f - s));
}

// Vivid light as the layer mode computes it: no guards on the backdrop.
inline float vivid_light(float b, float s) noexcept {
  if (s <= 0.5f) {
    if (s <= 0.0f) return 0.0f;
    return 1.0f - min_num(1.0f, (1.0f - b) / (2.0f * s));
  }
  if (s >= 1.0f) return 1.0f;
  return min_num(1.0f, b / (2.0f * (1.0f - s)));
}

inline float hard_mix(float b, float s) noexcept {
  float v;
  if (s <= 0.5f) {
    if (b >= 0.9999f) v = 1.0f;
    else if (s <= 0.0f) v = 0.0f;
    else v = 1.0f - min_num(1.0f, (1.0f - b) / (2.0f * s));
  } else {
    if (b <= 0.0001f) v = 0.0f;
    else if (s >= 1.0f) v = 1.0f;
    else v = min_num(1.0f, b / (2.0f * (1.0f - s)));
  }
  // Slightly below one half, so a value that is one half up to rounding
  // still counts as the upper side.
  return v >= 0.499999f ? 1.0f : 0.0f;
}

template <float (*F)(float, float)>
inline Rgb per_channel(const Rgb& cb, const Rgb& cs) noexcept {
  return {F(cb[0], cs[0]), F(cb[1], cs[1]), F(cb[2], cs[2])};
}

// sRGB decoding and encoding curves.
inline float srgb_decode(float x) noexcept {
  if (x <= 0.04045f) return x / 12.92f;
  return std::pow((x + 0.055f) / 1.055f, 2.4f);
}
inline float srgb_encode(float y) noexcept {
  if (y <= 0.0031308f) return 12.92f * y;
  return 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f;
}

inline float text_encode(float x, float inv_gamma) noexcept {
  return std::pow(srgb_decode(x > 0.0f ? x : 0.0f), inv_gamma);
}
inline float text_decode(float v, float gamma) noexcept {
  return srgb_encode(std::pow(v > 0.0f ? v : 0.0f, gamma));
}

}  // namespace

BlendFlags blend_flags() noexcept { return t_flags; }

BlendFlagsScope::BlendFlagsScope(BlendFlags flags) noexcept : saved_(t_flags) { t_flags = flags; }

BlendFlagsScope::~BlendFlagsScope() { t_flags = saved_; }

Rgb blend_channels(BlendMode mode, const Rgb& cb, const Rgb& cs) noexcept {
  switch (mode) {
    case BlendMode::ColorBurn:
      return per_channel<color_burn>(cb, cs);
    case BlendMode::ColorDodge:
      return per_channel<color_dodge>(cb, cs);
    case BlendMode::VividLight:
      return per_channel<vivid_light>(cb, cs);
    case BlendMode::HardMix:
      return per_channel<hard_mix>(cb, cs);
    default:
      break;
  }
  if (!t_flags.float_document || is_nonseparable(mode)) return color::blend_rgb(mode, cb, cs);
  constexpr float kCeiling = std::numeric_limits<float>::max();
  return {color::blend_separable(mode, cb[0], cs[0], kCeiling),
          color::blend_separable(mode, cb[1], cs[1], kCeiling),
          color::blend_separable(mode, cb[2], cs[2], kCeiling)};
}

Rgba composite(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity) noexcept {
  const float as = opacity * source[3];
  if (!(as > 0.0f)) return backdrop;
  const float ab = backdrop[3];
  const float e = (1.0f - as) * ab;
  const float ao = as + e;
  const Rgb cb{backdrop[0], backdrop[1], backdrop[2]};
  const Rgb cs{source[0], source[1], source[2]};

  if (mode == BlendMode::Normal) {
    if (t_flags.lab_document && ao > 0.0f && ab > 0.0f) {
      const Rgb lb = color::srgb_to_lab(cb);
      const Rgb ls = color::srgb_to_lab(cs);
      const float wb = e / ao;
      const float ws = as / ao;
      const Rgb mixed{wb * lb[0] + ws * ls[0], wb * lb[1] + ws * ls[1], wb * lb[2] + ws * ls[2]};
      const Rgb c = color::lab_to_srgb(mixed);
      return {c[0], c[1], c[2], ao};
    }
    if (!(ao > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
    Rgba out{};
    for (int k = 0; k < 3; ++k) out[k] = (e * cb[k] + as * cs[k]) / ao;
    out[3] = ao;
    return out;
  }

  // Every other mode, PassThrough and Dissolve included (Dissolve's random
  // coverage is the caller's business).
  const Rgb b = blend_channels(mode, cb, cs);
  if (!(ao > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  const float ws = (1.0f - ab) * as;
  const float wB = ab * as;
  Rgba out{};
  for (int k = 0; k < 3; ++k) out[k] = (e * cb[k] + ws * cs[k] + wB * b[k]) / ao;
  out[3] = ao;
  return out;
}

Rgba composite_gamma(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity,
                     float gamma) noexcept {
  if (gamma == 1.0f) return composite(mode, backdrop, source, opacity);
  const float as = opacity * source[3];
  if (!(as > 0.0f)) return backdrop;
  const float ab = backdrop[3];
  const float e = (1.0f - as) * ab;
  const float ao = as + e;
  if (!(ao > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  const Rgb cb{backdrop[0], backdrop[1], backdrop[2]};
  const Rgb cs{source[0], source[1], source[2]};
  const Rgb b = mode == BlendMode::Normal ? cs : blend_channels(mode, cb, cs);
  const float wb = e / ao;
  const float ws = (1.0f - ab) * as / ao;
  const float wB = ab * as / ao;
  const float inv = 1.0f / gamma;
  Rgba out{};
  for (int k = 0; k < 3; ++k) {
    const float v =
        wb * text_encode(cb[k], inv) + ws * text_encode(cs[k], inv) + wB * text_encode(b[k], inv);
    out[k] = text_decode(v, gamma);
  }
  out[3] = ao;
  return out;
}

float text_gamma() noexcept {
  return std::bit_cast<float>(g_text_gamma_bits.load(std::memory_order_relaxed));
}

void set_text_gamma(float v) noexcept {
  float g = kTextGammaDefault;
  if (std::isfinite(v)) g = v < 1.0f ? 1.0f : (v > 2.2f ? 2.2f : v);
  g_text_gamma_bits.store(std::bit_cast<std::uint32_t>(g), std::memory_order_relaxed);
}

}  // namespace av::compose
