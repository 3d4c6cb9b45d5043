// The bulk 16- and 32-bit sample conversions against the per-sample
// definition: same bytes for every length (the vector body and its tail),
// every u16 value and the float values where rounding can go wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "psd/pixels.h"
#include "psd/pixels_internal.h"

namespace av::psd {
namespace {

using Convert = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*);

// Converts `samples` samples starting one byte into the buffer (so the bulk
// loads are unaligned) with both forms and compares them.
void expect_same(Convert scalar, Convert bulk, const Bytes& be, unsigned width,
                 std::size_t samples) {
  ASSERT_LE(samples * width + 1, be.size());
  Bytes a(samples + 1, 0xAB), b(samples + 1, 0xAB);
  scalar(be.data() + 1, samples, a.data());
  bulk(be.data() + 1, samples, b.data());
  EXPECT_EQ(a, b) << samples << " samples";
  EXPECT_EQ(b[samples], 0xAB) << "wrote past " << samples << " samples";
}

const std::size_t kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 1001};

TEST(PlaneConvert, U16BulkEqualsPerSampleForEveryValueAndLength) {
  Bytes be(1 + 2 * 65536 + 1);
  for (std::uint32_t v = 0; v < 65536; ++v) {
    // A spread order, so neighbours in one vector differ widely.
    const std::uint32_t s = (v * 40503u) & 0xFFFF;
    be[1 + 2 * v] = std::uint8_t(s >> 8);
    be[2 + 2 * v] = std::uint8_t(s);
  }
  expect_same(detail::u16_samples_to_u8_scalar, detail::u16_samples_to_u8, be, 2, 65536);
  for (std::size_t n : kLengths)
    expect_same(detail::u16_samples_to_u8_scalar, detail::u16_samples_to_u8, be, 2, n);
}

TEST(PlaneConvert, F32BulkEqualsPerSampleAtRoundingEdges) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 0.5f, 1e-30f, -1e-30f,
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max()};
  // Around every half step k + 0.5 of the 255 scale, and every whole step.
  for (int k = 0; k <= 255; ++k)
    for (float edge : {(k + 0.5f) / 255.0f, float(k) / 255.0f}) {
      values.push_back(std::nextafter(edge, 0.0f));
      values.push_back(edge);
      values.push_back(std::nextafter(edge, 2.0f));
    }
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 4000; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    float f;
    std::memcpy(&f, &x, 4);
    values.push_back(f);                                 // any bits
    values.push_back(float(x % 100000) / 80000.0f - 0.1f);  // around [0, 1]
  }
  Bytes be(1 + 4 * values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    for (int b = 0; b < 4; ++b) be[1 + 4 * i + b] = std::uint8_t(bits >> (24 - 8 * b));
  }
  expect_same(detail::f32_samples_to_u8_scalar, detail::f32_samples_to_u8, be, 4, values.size());
  for (std::size_t n : kLengths)
    expect_same(detail::f32_samples_to_u8_scalar, detail::f32_samples_to_u8, be, 4, n);
}

// The plane conversion runs the bulk forms: the documented values come out
// of it for planes long enough to reach the vector body.
TEST(PlaneConvert, PlaneConversionKeepsTheDocumentedValues) {
  Bytes u16;
  const std::uint16_t in16[] = {0xFFFF, 0x8000, 0x0080, 0x0000, 0x0101, 0x7F80};
  const std::uint8_t out16[] = {255, 128, 0, 0, 1, 127};
  for (int rep = 0; rep < 6; ++rep)
    for (std::uint16_t v : in16) u16.push_back(std::uint8_t(v >> 8)), u16.push_back(std::uint8_t(v));
  u16.push_back(0x12);  // a trailing odd byte is ignored
  auto p16 = psd_plane_to_u8(u16, 16, 36, 1);
  ASSERT_TRUE(p16.ok());
  ASSERT_EQ(p16->size(), 36u);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ((*p16)[i], out16[i % 6]) << i;

  const float in32[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 2.0f, 0.5f};
  const std::uint8_t out32[] = {0, 0, 255, 128};
  Bytes f32;
  for (int rep = 0; rep < 5; ++rep)
    for (float v : in32) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int b = 0; b < 4; ++b) f32.push_back(std::uint8_t(bits >> (24 - 8 * b)));
    }
  f32.insert(f32.end(), {1, 2, 3});  // short of a sample: ignored
  auto p32 = psd_plane_to_u8(f32, 32, 20, 1);
  ASSERT_TRUE(p32.ok());
  ASSERT_EQ(p32->size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ((*p32)[i], out32[i % 4]) << i;
}

}  // namespace
}  // namespace av::psd
