// The SSE4.1, AVX2 and AVX-512 paths of BLAKE3: 4, 8 or 16 inputs hashed side by side,
// one input per vector lane, so every instruction works on the same word of
// several inputs. Built with per-function target attributes and chosen at
// run time (blake3.cpp), so the program still runs on processors without
// them.

#include <cstring>

#include "format/blake3_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace av::format::blake3_detail {

#if defined(__x86_64__)

namespace {

#define AV_SSE41 __attribute__((target("sse4.1")))
#define AV_AVX2 __attribute__((target("avx2")))

// The lanes read several inputs side by side, more streams than the
// hardware prefetcher follows, so each lane prefetches itself: while it
// hashes block b, block b of the input the next call gives this lane (when
// the caller has more inputs), else the block two ahead in its own input.
// Only an address: a prefetch never faults, so it may point past the input.
inline const char* prefetch_address(const std::uint8_t* const* next, std::size_t lane,
                                    const std::uint8_t* at, std::size_t block) {
  const std::uintptr_t p = next ? reinterpret_cast<std::uintptr_t>(next[lane]) + block * kBlockLen
                                : reinterpret_cast<std::uintptr_t>(at) + 2 * kBlockLen;
  return reinterpret_cast<const char*>(p);
}

// ---- 4 lanes ----

AV_SSE41 inline __m128i add4(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
AV_SSE41 inline __m128i xor4(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
AV_SSE41 inline __m128i rot16_4(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
}
AV_SSE41 inline __m128i rot12_4(__m128i x) {
  return _mm_or_si128(_mm_srli_epi32(x, 12), _mm_slli_epi32(x, 20));
}
AV_SSE41 inline __m128i rot8_4(__m128i x) {
  return _mm_shuffle_epi8(x, _mm_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1));
}
AV_SSE41 inline __m128i rot7_4(__m128i x) {
  return _mm_or_si128(_mm_srli_epi32(x, 7), _mm_slli_epi32(x, 25));
}

AV_SSE41 inline void g4(__m128i* v, int a, int b, int c, int d, __m128i x, __m128i y) {
  v[a] = add4(add4(v[a], v[b]), x);
  v[d] = rot16_4(xor4(v[d], v[a]));
  v[c] = add4(v[c], v[d]);
  v[b] = rot12_4(xor4(v[b], v[c]));
  v[a] = add4(add4(v[a], v[b]), y);
  v[d] = rot8_4(xor4(v[d], v[a]));
  v[c] = add4(v[c], v[d]);
  v[b] = rot7_4(xor4(v[b], v[c]));
}

AV_SSE41 inline void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i ab_lo = _mm_unpacklo_epi32(a, b);
  const __m128i ab_hi = _mm_unpackhi_epi32(a, b);
  const __m128i cd_lo = _mm_unpacklo_epi32(c, d);
  const __m128i cd_hi = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab_lo, cd_lo);
  b = _mm_unpackhi_epi64(ab_lo, cd_lo);
  c = _mm_unpacklo_epi64(ab_hi, cd_hi);
  d = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

AV_SSE41 void hash4(const std::uint8_t* const* inputs, const std::uint8_t* const* next,
                    std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment,
                    std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                    std::uint8_t* out) {
  __m128i h[8];
  for (int i = 0; i < 8; ++i) h[i] = _mm_set1_epi32(static_cast<int>(key[i]));
  std::uint32_t lo[4], hi[4];
  for (int l = 0; l < 4; ++l) {
    const std::uint64_t c = counter + (increment ? std::uint64_t(l) : 0);
    lo[l] = std::uint32_t(c);
    hi[l] = std::uint32_t(c >> 32);
  }
  const __m128i counter_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
  const __m128i counter_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t f = flags;
    if (b == 0) f |= flags_start;
    if (b + 1 == blocks) f |= flags_end;
    __m128i m[16];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
#pragma GCC unroll 4
      for (int l = 0; l < 4; ++l) {
        const std::uint8_t* at = inputs[l] + b * kBlockLen + 16 * q;
        if (q == 0) _mm_prefetch(prefetch_address(next, l, at, b), _MM_HINT_T0);
        m[4 * q + l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      }
      transpose4(m[4 * q], m[4 * q + 1], m[4 * q + 2], m[4 * q + 3]);
    }
    __m128i v[16] = {h[0],
                     h[1],
                     h[2],
                     h[3],
                     h[4],
                     h[5],
                     h[6],
                     h[7],
                     _mm_set1_epi32(static_cast<int>(kIv[0])),
                     _mm_set1_epi32(static_cast<int>(kIv[1])),
                     _mm_set1_epi32(static_cast<int>(kIv[2])),
                     _mm_set1_epi32(static_cast<int>(kIv[3])),
                     counter_lo,
                     counter_hi,
                     _mm_set1_epi32(static_cast<int>(kBlockLen)),
                     _mm_set1_epi32(f)};
#pragma GCC unroll 7
    for (int r = 0; r < 7; ++r) {
      const std::uint8_t* w = kSchedule.at[r];
      g4(v, 0, 4, 8, 12, m[w[0]], m[w[1]]);
      g4(v, 1, 5, 9, 13, m[w[2]], m[w[3]]);
      g4(v, 2, 6, 10, 14, m[w[4]], m[w[5]]);
      g4(v, 3, 7, 11, 15, m[w[6]], m[w[7]]);
      g4(v, 0, 5, 10, 15, m[w[8]], m[w[9]]);
      g4(v, 1, 6, 11, 12, m[w[10]], m[w[11]]);
      g4(v, 2, 7, 8, 13, m[w[12]], m[w[13]]);
      g4(v, 3, 4, 9, 14, m[w[14]], m[w[15]]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) h[i] = xor4(v[i], v[i + 8]);
  }
  transpose4(h[0], h[1], h[2], h[3]);
  transpose4(h[4], h[5], h[6], h[7]);
  for (int l = 0; l < 4; ++l) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * l), h[l]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * l + 16), h[l + 4]);
  }
}

// ---- 8 lanes ----

AV_AVX2 inline __m256i add8(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
AV_AVX2 inline __m256i xor8(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
AV_AVX2 inline __m256i rot16_8(__m256i x) {
  return _mm256_shuffle_epi8(
      x, _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9,
                         8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2));
}
AV_AVX2 inline __m256i rot12_8(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20));
}
AV_AVX2 inline __m256i rot8_8(__m256i x) {
  return _mm256_shuffle_epi8(
      x, _mm256_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1, 12, 15, 14, 13, 8,
                         11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1));
}
AV_AVX2 inline __m256i rot7_8(__m256i x) {
  return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25));
}

AV_AVX2 inline void g8(__m256i* v, int a, int b, int c, int d, __m256i x, __m256i y) {
  v[a] = add8(add8(v[a], v[b]), x);
  v[d] = rot16_8(xor8(v[d], v[a]));
  v[c] = add8(v[c], v[d]);
  v[b] = rot12_8(xor8(v[b], v[c]));
  v[a] = add8(add8(v[a], v[b]), y);
  v[d] = rot8_8(xor8(v[d], v[a]));
  v[c] = add8(v[c], v[d]);
  v[b] = rot7_8(xor8(v[b], v[c]));
}

// Row i of the eight vectors becomes column i.
AV_AVX2 inline void transpose8(__m256i* x) {
  const __m256i t0 = _mm256_unpacklo_epi32(x[0], x[1]);
  const __m256i t1 = _mm256_unpackhi_epi32(x[0], x[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(x[2], x[3]);
  const __m256i t3 = _mm256_unpackhi_epi32(x[2], x[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(x[4], x[5]);
  const __m256i t5 = _mm256_unpackhi_epi32(x[4], x[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(x[6], x[7]);
  const __m256i t7 = _mm256_unpackhi_epi32(x[6], x[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
  const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
  const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
  const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
  const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
  x[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  x[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  x[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  x[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  x[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  x[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  x[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  x[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

AV_AVX2 void hash8(const std::uint8_t* const* inputs, const std::uint8_t* const* next,
                   std::size_t blocks,
                   const std::uint32_t key[8], std::uint64_t counter, bool increment,
                   std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                   std::uint8_t* out) {
  __m256i h[8];
  for (int i = 0; i < 8; ++i) h[i] = _mm256_set1_epi32(static_cast<int>(key[i]));
  std::uint32_t lo[8], hi[8];
  for (int l = 0; l < 8; ++l) {
    const std::uint64_t c = counter + (increment ? std::uint64_t(l) : 0);
    lo[l] = std::uint32_t(c);
    hi[l] = std::uint32_t(c >> 32);
  }
  const __m256i counter_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
  const __m256i counter_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi));
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t f = flags;
    if (b == 0) f |= flags_start;
    if (b + 1 == blocks) f |= flags_end;
    __m256i m[16];
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
#pragma GCC unroll 8
      for (int l = 0; l < 8; ++l) {
        const std::uint8_t* at = inputs[l] + b * kBlockLen + 32 * half;
        if (half == 0) _mm_prefetch(prefetch_address(next, l, at, b), _MM_HINT_T0);
        m[8 * half + l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      }
      transpose8(m + 8 * half);
    }
    __m256i v[16] = {h[0],
                     h[1],
                     h[2],
                     h[3],
                     h[4],
                     h[5],
                     h[6],
                     h[7],
                     _mm256_set1_epi32(static_cast<int>(kIv[0])),
                     _mm256_set1_epi32(static_cast<int>(kIv[1])),
                     _mm256_set1_epi32(static_cast<int>(kIv[2])),
                     _mm256_set1_epi32(static_cast<int>(kIv[3])),
                     counter_lo,
                     counter_hi,
                     _mm256_set1_epi32(static_cast<int>(kBlockLen)),
                     _mm256_set1_epi32(f)};
#pragma GCC unroll 7
    for (int r = 0; r < 7; ++r) {
      const std::uint8_t* w = kSchedule.at[r];
      g8(v, 0, 4, 8, 12, m[w[0]], m[w[1]]);
      g8(v, 1, 5, 9, 13, m[w[2]], m[w[3]]);
      g8(v, 2, 6, 10, 14, m[w[4]], m[w[5]]);
      g8(v, 3, 7, 11, 15, m[w[6]], m[w[7]]);
      g8(v, 0, 5, 10, 15, m[w[8]], m[w[9]]);
      g8(v, 1, 6, 11, 12, m[w[10]], m[w[11]]);
      g8(v, 2, 7, 8, 13, m[w[12]], m[w[13]]);
      g8(v, 3, 4, 9, 14, m[w[14]], m[w[15]]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) h[i] = xor8(v[i], v[i + 8]);
  }
  transpose8(h);
  for (int l = 0; l < 8; ++l) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * l), h[l]);
}


// ---- 16 lanes ----

// GCC 12's AVX-512 unpack and rotate intrinsics pass _mm512_undefined_epi32()
// as their unused merge source, which -W(maybe-)uninitialized reports in
// every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define AV_AVX512 __attribute__((target("avx512f")))
#define AV_INLINE __attribute__((always_inline)) inline

// Four of the eight mixes of a round side by side (the columns or the
// diagonals), so each step has four independent operations.
template <int a0, int b0, int c0, int d0, int a1, int b1, int c1, int d1, int a2, int b2, int c2,
          int d2, int a3, int b3, int c3, int d3>
AV_AVX512 AV_INLINE void half16(__m512i* v, const __m512i* m, int x0, int x1, int x2, int x3,
                                int y0, int y1, int y2, int y3) {
  v[a0] = _mm512_add_epi32(_mm512_add_epi32(v[a0], m[x0]), v[b0]);
  v[a1] = _mm512_add_epi32(_mm512_add_epi32(v[a1], m[x1]), v[b1]);
  v[a2] = _mm512_add_epi32(_mm512_add_epi32(v[a2], m[x2]), v[b2]);
  v[a3] = _mm512_add_epi32(_mm512_add_epi32(v[a3], m[x3]), v[b3]);
  v[d0] = _mm512_ror_epi32(_mm512_xor_si512(v[d0], v[a0]), 16);
  v[d1] = _mm512_ror_epi32(_mm512_xor_si512(v[d1], v[a1]), 16);
  v[d2] = _mm512_ror_epi32(_mm512_xor_si512(v[d2], v[a2]), 16);
  v[d3] = _mm512_ror_epi32(_mm512_xor_si512(v[d3], v[a3]), 16);
  v[c0] = _mm512_add_epi32(v[c0], v[d0]);
  v[c1] = _mm512_add_epi32(v[c1], v[d1]);
  v[c2] = _mm512_add_epi32(v[c2], v[d2]);
  v[c3] = _mm512_add_epi32(v[c3], v[d3]);
  v[b0] = _mm512_ror_epi32(_mm512_xor_si512(v[b0], v[c0]), 12);
  v[b1] = _mm512_ror_epi32(_mm512_xor_si512(v[b1], v[c1]), 12);
  v[b2] = _mm512_ror_epi32(_mm512_xor_si512(v[b2], v[c2]), 12);
  v[b3] = _mm512_ror_epi32(_mm512_xor_si512(v[b3], v[c3]), 12);
  v[a0] = _mm512_add_epi32(_mm512_add_epi32(v[a0], m[y0]), v[b0]);
  v[a1] = _mm512_add_epi32(_mm512_add_epi32(v[a1], m[y1]), v[b1]);
  v[a2] = _mm512_add_epi32(_mm512_add_epi32(v[a2], m[y2]), v[b2]);
  v[a3] = _mm512_add_epi32(_mm512_add_epi32(v[a3], m[y3]), v[b3]);
  v[d0] = _mm512_ror_epi32(_mm512_xor_si512(v[d0], v[a0]), 8);
  v[d1] = _mm512_ror_epi32(_mm512_xor_si512(v[d1], v[a1]), 8);
  v[d2] = _mm512_ror_epi32(_mm512_xor_si512(v[d2], v[a2]), 8);
  v[d3] = _mm512_ror_epi32(_mm512_xor_si512(v[d3], v[a3]), 8);
  v[c0] = _mm512_add_epi32(v[c0], v[d0]);
  v[c1] = _mm512_add_epi32(v[c1], v[d1]);
  v[c2] = _mm512_add_epi32(v[c2], v[d2]);
  v[c3] = _mm512_add_epi32(v[c3], v[d3]);
  v[b0] = _mm512_ror_epi32(_mm512_xor_si512(v[b0], v[c0]), 7);
  v[b1] = _mm512_ror_epi32(_mm512_xor_si512(v[b1], v[c1]), 7);
  v[b2] = _mm512_ror_epi32(_mm512_xor_si512(v[b2], v[c2]), 7);
  v[b3] = _mm512_ror_epi32(_mm512_xor_si512(v[b3], v[c3]), 7);
}

// One round on 16 lanes. The state stays in registers; the message words
// are read from memory where they are used (a load folded into the add),
// which leaves the registers to the state and the temporaries.
template <int R>
AV_AVX512 AV_INLINE void round16(__m512i* v, const __m512i* m) {
  constexpr const std::uint8_t* w = kSchedule.at[R];
  // The message is read through a pointer the compiler cannot see through,
  // once per round: otherwise it keeps all sixteen words in registers
  // across the rounds and spills the state instead.
  asm("" : "+r"(m));
  half16<0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15>(v, m, w[0], w[2], w[4], w[6], w[1],
                                                            w[3], w[5], w[7]);
  half16<0, 5, 10, 15, 1, 6, 11, 12, 2, 7, 8, 13, 3, 4, 9, 14>(v, m, w[8], w[10], w[12], w[14],
                                                            w[9], w[11], w[13], w[15]);
}

// Row i (the 16 words of input i's block) becomes column i: word j of every
// input in m[j].
AV_AVX512 AV_INLINE void transpose16(__m512i* m) {
  __m512i t[16], w[16];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    t[2 * k] = _mm512_unpacklo_epi32(m[2 * k], m[2 * k + 1]);
    t[2 * k + 1] = _mm512_unpackhi_epi32(m[2 * k], m[2 * k + 1]);
  }
  // w[4k + r]: in 128-bit lane L, word 4L + r of inputs 4k .. 4k + 3.
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    w[4 * k + 0] = _mm512_unpacklo_epi64(t[4 * k], t[4 * k + 2]);
    w[4 * k + 1] = _mm512_unpackhi_epi64(t[4 * k], t[4 * k + 2]);
    w[4 * k + 2] = _mm512_unpacklo_epi64(t[4 * k + 1], t[4 * k + 3]);
    w[4 * k + 3] = _mm512_unpackhi_epi64(t[4 * k + 1], t[4 * k + 3]);
  }
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) {
    const __m512i lo01 = _mm512_shuffle_i32x4(w[r], w[4 + r], _MM_SHUFFLE(1, 0, 1, 0));
    const __m512i hi01 = _mm512_shuffle_i32x4(w[r], w[4 + r], _MM_SHUFFLE(3, 2, 3, 2));
    const __m512i lo23 = _mm512_shuffle_i32x4(w[8 + r], w[12 + r], _MM_SHUFFLE(1, 0, 1, 0));
    const __m512i hi23 = _mm512_shuffle_i32x4(w[8 + r], w[12 + r], _MM_SHUFFLE(3, 2, 3, 2));
    m[r] = _mm512_shuffle_i32x4(lo01, lo23, _MM_SHUFFLE(2, 0, 2, 0));
    m[4 + r] = _mm512_shuffle_i32x4(lo01, lo23, _MM_SHUFFLE(3, 1, 3, 1));
    m[8 + r] = _mm512_shuffle_i32x4(hi01, hi23, _MM_SHUFFLE(2, 0, 2, 0));
    m[12 + r] = _mm512_shuffle_i32x4(hi01, hi23, _MM_SHUFFLE(3, 1, 3, 1));
  }
}

AV_AVX512 void hash16(const std::uint8_t* const* inputs, const std::uint8_t* const* next,
                      std::size_t blocks, const std::uint32_t key[8], std::uint64_t counter,
                      bool increment, std::uint8_t flags, std::uint8_t flags_start,
                      std::uint8_t flags_end, std::uint8_t* out) {
  // The small loops are unrolled by hand (pragmas): left as loops, their
  // arrays live in memory and every block makes a round trip through it.
  __m512i h[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) h[i] = _mm512_set1_epi32(static_cast<int>(key[i]));
  alignas(64) std::uint32_t lo[16], hi[16];
  for (int l = 0; l < 16; ++l) {
    const std::uint64_t c = counter + (increment ? std::uint64_t(l) : 0);
    lo[l] = std::uint32_t(c);
    hi[l] = std::uint32_t(c >> 32);
  }
  const __m512i counter_lo = _mm512_load_si512(lo);
  const __m512i counter_hi = _mm512_load_si512(hi);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t f = flags;
    if (b == 0) f |= flags_start;
    if (b + 1 == blocks) f |= flags_end;
    __m512i rows[16];
#pragma GCC unroll 16
    for (int l = 0; l < 16; ++l) {
      const std::uint8_t* at = inputs[l] + b * kBlockLen;
      _mm_prefetch(prefetch_address(next, l, at, b), _MM_HINT_T0);
      rows[l] = _mm512_loadu_si512(at);
    }
    transpose16(rows);
    alignas(64) __m512i m[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) m[i] = rows[i];
    __m512i v[16] = {h[0],
                     h[1],
                     h[2],
                     h[3],
                     h[4],
                     h[5],
                     h[6],
                     h[7],
                     _mm512_set1_epi32(static_cast<int>(kIv[0])),
                     _mm512_set1_epi32(static_cast<int>(kIv[1])),
                     _mm512_set1_epi32(static_cast<int>(kIv[2])),
                     _mm512_set1_epi32(static_cast<int>(kIv[3])),
                     counter_lo,
                     counter_hi,
                     _mm512_set1_epi32(static_cast<int>(kBlockLen)),
                     _mm512_set1_epi32(f)};
    round16<0>(v, m);
    round16<1>(v, m);
    round16<2>(v, m);
    round16<3>(v, m);
    round16<4>(v, m);
    round16<5>(v, m);
    round16<6>(v, m);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) h[i] = _mm512_xor_si512(v[i], v[i + 8]);
  }
  alignas(64) std::uint32_t words[8][16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) _mm512_store_si512(words[i], h[i]);
  for (int l = 0; l < 16; ++l)
    for (int i = 0; i < 8; ++i) std::memcpy(out + 32 * l + 4 * i, &words[i][l], 4);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

void hash_many_sse41(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                     const std::uint32_t key[8], std::uint64_t counter, bool increment,
                     std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                     std::uint8_t* out) {
  while (n >= 4) {
    hash4(inputs, n >= 8 ? inputs + 4 : nullptr, blocks, key, counter, increment, flags,
          flags_start, flags_end, out);
    inputs += 4;
    n -= 4;
    if (increment) counter += 4;
    out += 4 * 32;
  }
  hash_many_portable(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end,
                     out);
}

void hash_many_avx2(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment,
                    std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                    std::uint8_t* out) {
  while (n >= 8) {
    hash8(inputs, n >= 16 ? inputs + 8 : nullptr, blocks, key, counter, increment, flags,
          flags_start, flags_end, out);
    inputs += 8;
    n -= 8;
    if (increment) counter += 8;
    out += 8 * 32;
  }
  hash_many_sse41(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end, out);
}

void hash_many_avx512(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                      const std::uint32_t key[8], std::uint64_t counter, bool increment,
                      std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                      std::uint8_t* out) {
  while (n >= 16) {
    hash16(inputs, n >= 32 ? inputs + 16 : nullptr, blocks, key, counter, increment, flags,
           flags_start, flags_end, out);
    inputs += 16;
    n -= 16;
    if (increment) counter += 16;
    out += 16 * 32;
  }
  hash_many_avx2(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end, out);
}

#else  // not x86-64: the portable path stands in for the others

void hash_many_sse41(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                     const std::uint32_t key[8], std::uint64_t counter, bool increment,
                     std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                     std::uint8_t* out) {
  hash_many_portable(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end,
                     out);
}
void hash_many_avx2(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment,
                    std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                    std::uint8_t* out) {
  hash_many_portable(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end,
                     out);
}
void hash_many_avx512(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                      const std::uint32_t key[8], std::uint64_t counter, bool increment,
                      std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                      std::uint8_t* out) {
  hash_many_portable(inputs, n, blocks, key, counter, increment, flags, flags_start, flags_end,
                     out);
}

#endif

}  // namespace av::format::blake3_detail
