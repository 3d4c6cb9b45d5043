#pragma once
// Tight per-depth loops that decode stored samples to f32 and encode f32 to
// stored samples. They give exactly the bytes and floats of the one-sample
// routines (color::encode_u8 / decode_u8 and friends): the same single-
// precision operations in the same order, four or more samples at a time.
// Not for use outside the raster module.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "color/pixel_format.h"

namespace av::raster::detail {

static_assert(std::endian::native == std::endian::little,
              "stored samples are little-endian and are copied as such");

inline void decode_u8_run(const std::uint8_t* src, float* dst, std::size_t count) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(255.0f);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = _mm_unpacklo_epi8(b, zero);
    const __m128i hi = _mm_unpackhi_epi8(b, zero);
    // Small integers convert exactly; the division is a true IEEE division.
    _mm_storeu_ps(dst + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), scale));
    _mm_storeu_ps(dst + i + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), scale));
    _mm_storeu_ps(dst + i + 8, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), scale));
    _mm_storeu_ps(dst + i + 12, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), scale));
  }
#endif
  for (; i < count; ++i) dst[i] = color::decode_u8(src[i]);
}

inline void decode_u16_run(const std::uint8_t* src, float* dst, std::size_t count) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(65535.0f);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    _mm_storeu_ps(dst + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)), scale));
    _mm_storeu_ps(dst + i + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)), scale));
  }
#endif
  for (; i < count; ++i) {
    std::uint16_t v;
    std::memcpy(&v, src + 2 * i, 2);
    dst[i] = color::decode_u16(v);
  }
}

#if defined(__SSE2__)
// Clamp to 0..1 (a NaN becomes 0: maxps returns its second operand when
// either is NaN), scale, add one half, truncate. c <= 1 keeps t <= scale +
// 0.5, so the upper clamp of the one-sample routine never changes anything
// and the truncating conversion is always in range.
inline __m128i encode_quad(__m128 v, __m128 scale) noexcept {
  const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128 t = _mm_add_ps(_mm_mul_ps(c, scale), _mm_set1_ps(0.5f));
  return _mm_cvttps_epi32(t);
}
#endif

inline void encode_u8_run(const float* src, std::uint8_t* dst, std::size_t count) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(255.0f);
  for (; i + 16 <= count; i += 16) {
    const __m128i a = encode_quad(_mm_loadu_ps(src + i), scale);
    const __m128i b = encode_quad(_mm_loadu_ps(src + i + 4), scale);
    const __m128i c = encode_quad(_mm_loadu_ps(src + i + 8), scale);
    const __m128i d = encode_quad(_mm_loadu_ps(src + i + 12), scale);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), packed);
  }
#endif
  for (; i < count; ++i) dst[i] = color::encode_u8(src[i]);
}

inline void encode_u16_run(const float* src, std::uint8_t* dst, std::size_t count) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(65535.0f);
  const __m128i bias32 = _mm_set1_epi32(32768);
  const __m128i bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
  for (; i + 8 <= count; i += 8) {
    // SSE2 packs only with signed saturation: shift 0..65535 into the
    // signed range, pack, and flip the top bit back.
    const __m128i a = _mm_sub_epi32(encode_quad(_mm_loadu_ps(src + i), scale), bias32);
    const __m128i b = _mm_sub_epi32(encode_quad(_mm_loadu_ps(src + i + 4), scale), bias32);
    const __m128i packed = _mm_xor_si128(_mm_packs_epi32(a, b), bias16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), packed);
  }
#endif
  for (; i < count; ++i) {
    const std::uint16_t v = color::encode_u16(src[i]);
    std::memcpy(dst + 2 * i, &v, 2);
  }
}

// `count` samples of `depth` at src decoded into dst.
inline void decode_run(color::SampleDepth depth, const std::uint8_t* src, float* dst,
                       std::size_t count) noexcept {
  switch (depth) {
    case color::SampleDepth::U8: decode_u8_run(src, dst, count); return;
    case color::SampleDepth::U16: decode_u16_run(src, dst, count); return;
    case color::SampleDepth::F32: std::memcpy(dst, src, count * 4); return;
  }
}

// `count` values at src encoded as samples of `depth` into dst.
inline void encode_run(color::SampleDepth depth, const float* src, std::uint8_t* dst,
                       std::size_t count) noexcept {
  switch (depth) {
    case color::SampleDepth::U8: encode_u8_run(src, dst, count); return;
    case color::SampleDepth::U16: encode_u16_run(src, dst, count); return;
    case color::SampleDepth::F32: std::memcpy(dst, src, count * 4); return;
  }
}

}  // namespace av::raster::detail
