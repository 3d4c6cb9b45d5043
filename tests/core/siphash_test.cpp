#include "core/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace av::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

constexpr std::uint64_t key0 = 0x0706050403020100ull;  // key bytes 00..0f
constexpr std::uint64_t key1 = 0x0f0e0d0c0b0a0908ull;

TEST(SipHash, KnownValues) {
  // Published SipHash-2-4 vectors (key 00..0f): the empty message and the
  // 15-byte message 00..0e.
  EXPECT_EQ(siphash(2, 4, key0, key1, {}), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(siphash(2, 4, key0, key1, counting(15)), 0xa129ca6149be45e5ull);
  // SipHash-1-3 with zero keys, compared with CPython's bytes hash
  // (PYTHONHASHSEED=0).
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(siphash(1, 3, 0, 0, abc), 0xc03bc3a0042630f2ull);
  EXPECT_EQ(siphash(1, 3, 0, 0, counting(15)), 0xf30eb725bb91c9eaull);
  EXPECT_EQ(siphash(1, 3, 0, 0, counting(64)), 0x75e05fd5bbc870c6ull);
}

TEST(SipHash, StreamingMatchesOneShotForAnySplit) {
  const Bytes msg = counting(37);
  const std::uint64_t whole = siphash(1, 3, 5, 9, msg);
  for (std::size_t a = 0; a <= msg.size(); a += 3) {
    for (std::size_t b = a; b <= msg.size(); b += 5) {
      SipHasher h(1, 3, 5, 9);
      h.write(msg.data(), a);
      h.write(msg.data() + a, b - a);
      h.write(msg.data() + b, msg.size() - b);
      EXPECT_EQ(h.finish(), whole) << a << " " << b;
    }
  }
  // finish() leaves the hasher usable.
  SipHasher h(2, 4, key0, key1);
  h.write(counting(7));
  (void)h.finish();
  h.write(Bytes{7, 8, 9, 10, 11, 12, 13, 14});
  EXPECT_EQ(h.finish(), siphash(2, 4, key0, key1, counting(15)));
}

TEST(SipHash, TypedValuesAreLittleEndianBytes) {
  SipHasher typed(1, 3);
  typed.u8(0xAB);
  typed.u32(0x01020304u);
  typed.i32(-2);
  typed.u64(0x1122334455667788ull);
  typed.f32(1.0f);  // 0x3F800000
  typed.text("hi");
  const Bytes bytes = {0xAB, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x88, 0x77, 0x66,
                       0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x80, 0x3F, 'h',  'i',  0xFF};
  EXPECT_EQ(typed.finish(), siphash(1, 3, 0, 0, bytes));
}

}  // namespace
}  // namespace av::core
