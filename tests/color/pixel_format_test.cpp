#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "color/pixel_format.h"
#include "core/contract.h"

using namespace av::color;

TEST(PixelFormat, DerivedSizes) {
  struct Case {
    PixelFormat f;
    std::size_t samples, bytes;
  } cases[] = {
      {{ColorMode::Cmyk, SampleDepth::F32, true}, 5, 20},
      {{ColorMode::Bitmap, SampleDepth::U8, false}, 1, 1},
      {{ColorMode::Indexed, SampleDepth::U16, true}, 4, 8},
      {{ColorMode::Rgb, SampleDepth::U8, true}, 4, 4},
      {{ColorMode::Lab, SampleDepth::U16, false}, 3, 6},
      {{ColorMode::Grayscale, SampleDepth::U8, false}, 1, 1},
      {{ColorMode::Duotone, SampleDepth::F32, true}, 2, 8},
      {{ColorMode::Multichannel, SampleDepth::U8, false}, 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sample_count(c.f), c.samples) << color_mode_name(c.f.mode);
    EXPECT_EQ(pixel_size(c.f), c.bytes) << color_mode_name(c.f.mode);
  }
}

TEST(SampleCoding, EncodeFixedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float v;
    std::uint8_t u8;
    std::uint16_t u16;
  } cases[] = {
      {0.5f, 128, 32768}, {0.5f / 255.0f, 1, 129}, {-0.1f, 0, 0},
      {1.7f, 255, 65535}, {inf, 255, 65535},       {-inf, 0, 0},
      {nan, 0, 0},        {1.0f / 255.0f, 1, 257}, {0.0f, 0, 0},
      {1.0f, 255, 65535},
  };
  for (const auto& c : cases) {
    std::uint8_t b8 = 0xAA;
    encode_samples_f32({ColorMode::Grayscale, SampleDepth::U8, false}, {&c.v, 1}, {&b8, 1});
    EXPECT_EQ(b8, c.u8) << c.v;
    std::uint8_t b16[2] = {0xAA, 0xAA};
    encode_samples_f32({ColorMode::Grayscale, SampleDepth::U16, false}, {&c.v, 1}, b16);
    EXPECT_EQ(b16[0] | (b16[1] << 8), c.u16) << c.v;
  }
}

TEST(SampleCoding, F32KeepsBitPatterns) {
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), -3.5f, 7.25f,
                          std::numeric_limits<float>::infinity()};
  std::uint8_t out[16];
  encode_samples_f32({ColorMode::Cmyk, SampleDepth::F32, false}, values, out);
  for (int i = 0; i < 4; ++i) {
    const float back = decode_sample_f32(out, SampleDepth::F32, i);
    EXPECT_EQ(std::memcmp(&back, &values[i], 4), 0);
  }
  // Little-endian by definition.
  EXPECT_EQ(out[4 + 3], 0xC0);  // -3.5f = 0xC0600000
}

TEST(SampleCoding, DecodeIsTrueDivision) {
  const std::uint8_t b = 128;
  EXPECT_EQ(decode_sample_f32({&b, 1}, SampleDepth::U8, 0), 128.0f / 255.0f);
  const std::uint8_t w[2] = {1, 0};
  EXPECT_EQ(decode_sample_f32(w, SampleDepth::U16, 0), 1.0f / 65535.0f);
}

TEST(SampleCoding, IntegerRoundTripsAreExact) {
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t b = static_cast<std::uint8_t>(x);
    const float v = decode_sample_f32({&b, 1}, SampleDepth::U8, 0);
    ASSERT_EQ(encode_u8(v), x);
  }
  for (int x = 0; x < 65536; ++x) {
    const std::uint8_t w[2] = {static_cast<std::uint8_t>(x & 0xff),
                               static_cast<std::uint8_t>(x >> 8)};
    const float v = decode_sample_f32(w, SampleDepth::U16, 0);
    ASSERT_EQ(encode_u16(v), x);
  }
}

TEST(SampleCoding, PartialAndExcessValues) {
  const PixelFormat rgba{ColorMode::Rgb, SampleDepth::U8, true};
  std::uint8_t out[4] = {9, 9, 9, 9};
  const float two[] = {1.0f, 0.0f};
  encode_samples_f32(rgba, two, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(out[3], 9);

  const float six[] = {1, 1, 1, 1, 1, 1};
  std::uint8_t exact[4] = {};
  encode_samples_f32(rgba, six, exact);  // the excess is ignored
  EXPECT_EQ(exact[3], 255);
}

TEST(SampleCoding, OutOfRangeIsContractViolation) {
  const float v[] = {0.5f, 0.5f};
  std::uint8_t out[3];
  EXPECT_THROW(encode_samples_f32({ColorMode::Rgb, SampleDepth::U16, false}, v, out),
               av::core::ContractViolation);
  EXPECT_THROW(decode_sample_f32(out, SampleDepth::U16, 1), av::core::ContractViolation);
  EXPECT_THROW(decode_sample_f32({}, SampleDepth::U8, 0), av::core::ContractViolation);
}

TEST(RectTest, EmptyAndInverted) {
  EXPECT_TRUE((Rect{10, 5, 10, 50}.is_empty()));
  EXPECT_TRUE((Rect{10, 5, 4, 50}.is_empty()));
  EXPECT_EQ((Rect{10, 5, 4, 50}.width()), 0u);
  const Rect huge{std::numeric_limits<std::int32_t>::min(), 0,
                  std::numeric_limits<std::int32_t>::max(), 1};
  EXPECT_EQ(huge.width(), 0xFFFFFFFFu);
  EXPECT_EQ((Rect{-3, -2, 2, 1}.area()), 15u);
}

TEST(RectTest, IntersectAndUnite) {
  const Rect a{0, 0, 10, 10}, b{5, -5, 20, 6}, apart{30, 30, 40, 40}, empty{3, 3, 3, 9};
  EXPECT_EQ(rect_intersect(a, b), (Rect{5, 0, 10, 6}));
  EXPECT_TRUE(rect_intersect(a, apart).is_empty());
  EXPECT_EQ(rect_unite(a, b), (Rect{0, -5, 20, 10}));
  // An empty rect is ignored on either side, whatever its coordinates.
  EXPECT_EQ(rect_unite(empty, b), b);
  EXPECT_EQ(rect_unite(a, empty), a);
  EXPECT_EQ(rect_unite(empty, empty), empty);
}
