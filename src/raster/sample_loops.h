#pragma once
// Tight per-depth loops that decode stored samples to f32 and encode f32 to
// stored samples. They give exactly the bytes and floats of the one-sample
// routines (color::encode_u8 / decode_u8 and friends): the same single-
// precision operations in the same order, four or more samples at a time.
// Not for use outside the raster module.

#include <algorithm>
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

// Copies of at least this many bytes in total bypass the cache on their
// stores: the destination cannot stay cached anyway, and skipping the reads
// for ownership of each destination line nearly halves the memory traffic.
inline constexpr std::size_t kStreamingBytes = std::size_t{32} << 20;

// Writes consecutive byte runs to a destination, front to back. With
// `stream`, whole aligned 16-byte blocks bypass the cache; a run's last
// partial block waits for the next run (which continues it when the
// destination is contiguous), so that no cache line is written by both kinds
// of store. jump() starts a new, separate destination; finish() writes what
// waits with ordinary stores. Without `stream` every run is a memcpy.
class StreamWriter {
 public:
  StreamWriter(std::uint8_t* dst, bool stream) noexcept : dst_(dst), stream_(stream) {}
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  void put(const std::uint8_t* src, std::size_t len) noexcept {
#if defined(__SSE2__)
    if (stream_) {
      put_streaming(src, len);
      return;
    }
#endif
    std::memcpy(dst_, src, len);
    dst_ += len;
  }
  void jump(std::uint8_t* dst) noexcept {
    finish();
    dst_ = dst;
  }
  void finish() noexcept {
    if (pending_ != 0) {
      std::memcpy(dst_, block_, pending_);
      dst_ += pending_;
      pending_ = 0;
    }
  }

 private:
#if defined(__SSE2__)
  void put_streaming(const std::uint8_t* src, std::size_t len) noexcept {
    if (pending_ == 0 && (reinterpret_cast<std::uintptr_t>(dst_) & 15) != 0) {
      // Start of a destination that is not aligned: ordinary stores up to
      // the first 16-byte boundary.
      const std::size_t head =
          std::min<std::size_t>(len, 16 - (reinterpret_cast<std::uintptr_t>(dst_) & 15));
      std::memcpy(dst_, src, head);
      dst_ += head, src += head, len -= head;
      if (len == 0) return;
    }
    if (pending_ != 0) {
      const std::size_t take = std::min(len, 16 - pending_);
      std::memcpy(block_ + pending_, src, take);
      pending_ += take, src += take, len -= take;
      if (pending_ < 16) return;
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_)));
      dst_ += 16;
      pending_ = 0;
    }
    std::size_t i = 0;
    for (; i + 64 <= len; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_ + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_ + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_ + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_ + i + 48), d);
    }
    for (; i + 16 <= len; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst_ + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    dst_ += i;
    pending_ = len - i;
    std::memcpy(block_, src + i, pending_);
  }
#endif

  std::uint8_t* dst_;
  bool stream_;
  std::size_t pending_ = 0;
  std::uint8_t block_[16] = {};
};

// Orders streaming stores before everything after it.
inline void store_fence() noexcept {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Fences streaming stores when the copying scope ends, also by an exception.
struct StreamingScope {
  bool stream;
  explicit StreamingScope(std::size_t total_bytes) noexcept
      : stream(total_bytes >= kStreamingBytes) {}
  ~StreamingScope() {
    if (stream) store_fence();
  }
  StreamingScope(const StreamingScope&) = delete;
  StreamingScope& operator=(const StreamingScope&) = delete;
};

// `count` samples of `depth` at src decoded into dst.
inline void decode_run(color::SampleDepth depth, const std::uint8_t* src, float* dst,
                       std::size_t count) noexcept {
  switch (depth) {
    case color::SampleDepth::U8:
      decode_u8_run(src, dst, count);
      return;
    case color::SampleDepth::U16:
      decode_u16_run(src, dst, count);
      return;
    case color::SampleDepth::F32:
      std::memcpy(dst, src, count * 4);
      return;
  }
}

// `count` values at src encoded as samples of `depth` into dst.
inline void encode_run(color::SampleDepth depth, const float* src, std::uint8_t* dst,
                       std::size_t count) noexcept {
  switch (depth) {
    case color::SampleDepth::U8:
      encode_u8_run(src, dst, count);
      return;
    case color::SampleDepth::U16:
      encode_u16_run(src, dst, count);
      return;
    case color::SampleDepth::F32:
      std::memcpy(dst, src, count * 4);
      return;
  }
}

}  // namespace av::raster::detail
