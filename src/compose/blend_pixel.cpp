#include "compose/blend_pixel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "color/color_space.h"
#include "compose/adjust_internal.h"

namespace av::compose {

namespace {

thread_local BlendFlags t_flags{};

constexpr float kTextGammaDefault = 1.45f;
std::atomic<std::uint32_t> g_text_gamma_bits{std::bit_cast<std::uint32_t>(kTextGammaDefault)};

using color::blend_detail::min_num;

constexpr bool is_nonseparable(BlendMode m) noexcept {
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

template <float (*F)(float, float)>
inline Rgb per_channel(const Rgb& cb, const Rgb& cs) noexcept {
  return {F(cb[0], cs[0]), F(cb[1], cs[1]), F(cb[2], cs[2])};
}

inline float hard_mix(float b, float s) noexcept {
  return color::blend_separable(BlendMode::HardMix, b, s, 1.0f);
}

// B(Cb, Cs) of a mode known at compile time.
template <BlendMode M>
inline Rgb blend_fixed(const Rgb& cb, const Rgb& cs, bool float_document) noexcept {
  if constexpr (M == BlendMode::ColorBurn) {
    return per_channel<color_burn>(cb, cs);
  } else if constexpr (M == BlendMode::ColorDodge) {
    return per_channel<color_dodge>(cb, cs);
  } else if constexpr (M == BlendMode::VividLight) {
    return per_channel<vivid_light>(cb, cs);
  } else if constexpr (M == BlendMode::HardMix) {
    return per_channel<hard_mix>(cb, cs);
  } else if constexpr (is_nonseparable(M)) {
    return color::blend_rgb(M, cb, cs);
  } else {
    // Only LinearDodge and Divide look at the ceiling.
    const float ceiling = float_document ? std::numeric_limits<float>::max() : 1.0f;
    return {color::blend_separable(M, cb[0], cs[0], ceiling),
            color::blend_separable(M, cb[1], cs[1], ceiling),
            color::blend_separable(M, cb[2], cs[2], ceiling)};
  }
}

// Normal in a Lab document: the two colours mixed in CIELAB, weighted by
// their shares e and as of the result alpha ao. Out of line: it is the rare
// case and would keep the common loop from being inlined.
[[gnu::noinline]] Rgba lab_mix(const Rgb& cb, const Rgb& cs, float e, float as, float ao) noexcept {
  const Rgb lb = color::srgb_to_lab(cb);
  const Rgb ls = color::srgb_to_lab(cs);
  const float wb = e / ao;
  const float ws = as / ao;
  const Rgb mixed{wb * lb[0] + ws * ls[0], wb * lb[1] + ws * ls[1], wb * lb[2] + ws * ls[2]};
  const Rgb c = color::lab_to_srgb(mixed);
  return {c[0], c[1], c[2], ao};
}

// The colour of the result: (wb * Cb + ws * Cs + wB * B) / ao per channel,
// summed in that order (wB = 0 drops the last term: Normal). A division by
// exactly 1 is the identity, so that case, the usual one over an opaque
// backdrop, skips it. `out` gets the three colours and ao.
template <bool WithBlend>
inline void mix_colour(Rgba& out, const Rgba& cb, const Rgba& cs, const Rgb& b, float wb, float ws,
                       float wB, float ao) noexcept {
#if defined(__SSE2__)
  // The four lanes do exactly the scalar operations (alpha's lane is
  // overwritten), so this is bit for bit the scalar sum.
  __m128 v = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(wb), _mm_loadu_ps(cb.data())),
                        _mm_mul_ps(_mm_set1_ps(ws), _mm_loadu_ps(cs.data())));
  if constexpr (WithBlend)
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(wB), _mm_set_ps(0.0f, b[2], b[1], b[0])));
  if (ao != 1.0f) v = _mm_div_ps(v, _mm_set1_ps(ao));
  _mm_storeu_ps(out.data(), v);
#else
  for (int k = 0; k < 3; ++k) {
    float v = wb * cb[k] + ws * cs[k];
    if constexpr (WithBlend) v = v + wB * b[k];
    out[k] = ao == 1.0f ? v : v / ao;
  }
#endif
  out[3] = ao;
}

// `composite` for a mode known at compile time, in place: every mode's
// pixel loop and the single-pixel entry go through this one function.
template <BlendMode M>
inline void composite_into(Rgba& d, const Rgba& source, float opacity, BlendFlags flags) noexcept {
  const float as = opacity * source[3];
  if (!(as > 0.0f)) return;
  const float ab = d[3];
  const float e = (1.0f - as) * ab;
  const float ao = as + e;

  if constexpr (M == BlendMode::Normal) {
    if (flags.lab_document && ao > 0.0f && ab > 0.0f) {
      d = lab_mix(Rgb{d[0], d[1], d[2]}, Rgb{source[0], source[1], source[2]}, e, as, ao);
      return;
    }
    if (!(ao > 0.0f)) {
      d = {0.0f, 0.0f, 0.0f, 0.0f};
      return;
    }
    mix_colour<false>(d, d, source, Rgb{}, e, as, 0.0f, ao);
  } else {
    // Every other mode, PassThrough and Dissolve included (Dissolve's random
    // coverage is the caller's business).
    const Rgb b = blend_fixed<M>(Rgb{d[0], d[1], d[2]}, Rgb{source[0], source[1], source[2]},
                                 flags.float_document);
    if (!(ao > 0.0f)) {
      d = {0.0f, 0.0f, 0.0f, 0.0f};
      return;
    }
    const float ws = (1.0f - ab) * as;
    const float wB = ab * as;
    mix_colour<true>(d, d, source, b, e, ws, wB, ao);
  }
}

template <BlendMode M>
inline Rgba composite_fixed(const Rgba& backdrop, const Rgba& source, float opacity,
                            BlendFlags flags) noexcept {
  Rgba out = backdrop;
  composite_into<M>(out, source, opacity, flags);
  return out;
}

template <BlendMode M>
void composite_run_fixed(Rgba* backdrop, const Rgba* source, std::size_t n, float opacity,
                         BlendFlags flags) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (!(source[i][3] > 0.0f)) continue;
    composite_into<M>(backdrop[i], source[i], opacity, flags);
  }
}

// Calls f.template operator()<M>() with the mode as a compile-time value.
template <class F>
decltype(auto) with_mode(BlendMode mode, F&& f) {
  switch (mode) {
#define AV_MODE(m)   \
  case BlendMode::m: \
    return f.template operator()<BlendMode::m>();
    AV_MODE(PassThrough)
    AV_MODE(Normal)
    AV_MODE(Dissolve)
    AV_MODE(Darken)
    AV_MODE(Multiply)
    AV_MODE(ColorBurn)
    AV_MODE(LinearBurn)
    AV_MODE(DarkerColor) AV_MODE(Lighten) AV_MODE(Screen) AV_MODE(ColorDodge) AV_MODE(LinearDodge)
        AV_MODE(LighterColor) AV_MODE(Overlay) AV_MODE(SoftLight) AV_MODE(HardLight)
            AV_MODE(VividLight) AV_MODE(LinearLight) AV_MODE(PinLight) AV_MODE(HardMix)
                AV_MODE(Difference) AV_MODE(Exclusion) AV_MODE(Subtract) AV_MODE(Divide)
                    AV_MODE(Hue) AV_MODE(Saturation) AV_MODE(Color) AV_MODE(Luminosity)
#undef AV_MODE
  }
  // Not a stored mode: its blend function is the source itself, as for
  // PassThrough.
  return f.template operator()<BlendMode::PassThrough>();
}

using detail::srgb_decode;
using detail::srgb_encode;

inline float text_encode(float x, float inv_gamma) noexcept {
  return std::pow(srgb_decode(x > 0.0f ? x : 0.0f), inv_gamma);
}
inline float text_decode(float v, float gamma) noexcept {
  return srgb_encode(std::pow(v > 0.0f ? v : 0.0f, gamma));
}

}  // namespace

BlendFlags blend_flags() noexcept {
  return t_flags;
}

BlendFlagsScope::BlendFlagsScope(BlendFlags flags) noexcept : saved_(t_flags) {
  t_flags = flags;
}

BlendFlagsScope::~BlendFlagsScope() {
  t_flags = saved_;
}

Rgb blend_channels(BlendMode mode, const Rgb& cb, const Rgb& cs) noexcept {
  const bool float_document = t_flags.float_document;
  return with_mode(mode, [&]<BlendMode M>() { return blend_fixed<M>(cb, cs, float_document); });
}

Rgba composite(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity) noexcept {
  const BlendFlags flags = t_flags;
  return with_mode(
      mode, [&]<BlendMode M>() { return composite_fixed<M>(backdrop, source, opacity, flags); });
}

void composite_run(BlendMode mode, std::span<Rgba> backdrop, std::span<const Rgba> source,
                   float opacity) noexcept {
  const std::size_t n = std::min(backdrop.size(), source.size());
  const BlendFlags flags = t_flags;
  with_mode(mode, [&]<BlendMode M>() {
    composite_run_fixed<M>(backdrop.data(), source.data(), n, opacity, flags);
  });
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
