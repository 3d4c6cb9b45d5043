// CRC-32 of the ZIP container: tables built once (slicing by sixteen bytes),
// and on processors with carry-less multiplication a folding path that
// reduces 64 bytes per step and hands the last 16 bytes and the tail to the
// tables. Both give the same bits.

#include <cstring>

#include "format/zip.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace av::format {

namespace {

struct CrcTables {
  std::uint32_t t[16][256];
};
const CrcTables& crc_tables() {
  static const CrcTables tables = [] {
    CrcTables c{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      c.t[0][i] = r;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 16; ++s) c.t[s][i] = (c.t[s - 1][i] >> 8) ^ c.t[0][c.t[s - 1][i] & 0xFF];
    return c;
  }();
  return tables;
}

inline std::uint32_t word(const std::uint8_t* q) {
  return std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 |
         std::uint32_t(q[3]) << 24;
}

// The register without the initial and final inversion.
std::uint32_t crc_tables_raw(std::uint32_t r, const std::uint8_t* p, std::size_t n) {
  const CrcTables& c = crc_tables();
  while (n >= 16) {
    const std::uint32_t a = r ^ word(p);
    const std::uint32_t b = word(p + 4);
    const std::uint32_t d = word(p + 8);
    const std::uint32_t e = word(p + 12);
    r = c.t[15][a & 0xFF] ^ c.t[14][(a >> 8) & 0xFF] ^ c.t[13][(a >> 16) & 0xFF] ^
        c.t[12][a >> 24] ^ c.t[11][b & 0xFF] ^ c.t[10][(b >> 8) & 0xFF] ^
        c.t[9][(b >> 16) & 0xFF] ^ c.t[8][b >> 24] ^ c.t[7][d & 0xFF] ^ c.t[6][(d >> 8) & 0xFF] ^
        c.t[5][(d >> 16) & 0xFF] ^ c.t[4][d >> 24] ^ c.t[3][e & 0xFF] ^ c.t[2][(e >> 8) & 0xFF] ^
        c.t[1][(e >> 16) & 0xFF] ^ c.t[0][e >> 24];
    p += 16;
    n -= 16;
  }
  while (n--) r = (r >> 8) ^ c.t[0][(r ^ *p++) & 0xFF];
  return r;
}

#if defined(__x86_64__)
#define AV_CLMUL __attribute__((target("sse4.1,pclmul")))

AV_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                                     _mm_clmulepi64_si128(x, k, 0x11)),
                       next);
}

// At least 64 bytes. Folding keeps a 16-byte value whose CRC (from a zero
// register) equals that of everything folded so far.
AV_CLMUL std::uint32_t crc_clmul_raw(std::uint32_t r, const std::uint8_t* p, std::size_t n) {
  auto load = [](const std::uint8_t* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(r)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  // x^(4*128+32) and x^(4*128-32) mod P, then the same for one 128-bit step
  // (bit-reflected, shifted left by one).
  const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  while (n >= 64) {
    x0 = fold(x0, k12, load(p));
    x1 = fold(x1, k12, load(p + 16));
    x2 = fold(x2, k12, load(p + 32));
    x3 = fold(x3, k12, load(p + 48));
    p += 64;
    n -= 64;
  }
  x0 = fold(x0, k34, x1);
  x0 = fold(x0, k34, x2);
  x0 = fold(x0, k34, x3);
  while (n >= 16) {
    x0 = fold(x0, k34, load(p));
    p += 16;
    n -= 16;
  }
  std::uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x0);
  return crc_tables_raw(crc_tables_raw(0, last, 16), p, n);
}

bool has_clmul() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return yes;
}
#endif

}  // namespace

namespace detail {
// The table path alone, for tests of the folding path.
std::uint32_t crc32_tables(std::span<const std::uint8_t> bytes, std::uint32_t crc) noexcept {
  return ~crc_tables_raw(~crc, bytes.data(), bytes.size());
}
}  // namespace detail

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) noexcept {
#if defined(__x86_64__)
  if (bytes.size() >= 64 && has_clmul()) return ~crc_clmul_raw(~crc, bytes.data(), bytes.size());
#endif
  return ~crc_tables_raw(~crc, bytes.data(), bytes.size());
}

}  // namespace av::format
