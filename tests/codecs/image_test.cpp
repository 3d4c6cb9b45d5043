#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "codecs/image.h"

using namespace av::codecs;

namespace {

DecodedImage make(std::uint32_t w, std::uint32_t h, ChannelLayout l, SampleFormat s,
                  std::vector<std::uint8_t> px) {
  return DecodedImage::from_raw(w, h, l, s, std::move(px)).value();
}

}  // namespace

TEST(CodecImage, FromRawChecksTheBufferLength) {
  auto bad = DecodedImage::from_raw(4, 4, ChannelLayout::Gray, SampleFormat::U8,
                                    std::vector<std::uint8_t>(15));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(),
            "invalid image: buffer has 15 bytes, expected 16 for 4x4 Gray U8");
  auto rgba = DecodedImage::from_raw(2, 2, ChannelLayout::Rgba, SampleFormat::U8,
                                     std::vector<std::uint8_t>(12));
  EXPECT_EQ(rgba.error().message, "buffer has 12 bytes, expected 16 for 2x2 Rgba U8");
  EXPECT_TRUE(DecodedImage::from_raw(0, 0, ChannelLayout::Rgb, SampleFormat::U8, {}).ok());
  auto huge = DecodedImage::from_raw(65536, 65536, ChannelLayout::CmykA, SampleFormat::F32, {});
  EXPECT_EQ(huge.error().message,
            "buffer has 0 bytes, expected 85899345920 for 65536x65536 CmykA F32");
  // A wrong-length slice reaches from_raw with byte counts.
  const float v[3] = {0, 0, 0};
  EXPECT_EQ(DecodedImage::from_f32(2, 1, ChannelLayout::Gray, v).error().message,
            "buffer has 12 bytes, expected 8 for 2x1 Gray F32");
}

TEST(CodecImage, F32ToSampleBytesRoundsClampsAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in[] = {1.5f, -0.25f, nan, 0.5f};
  EXPECT_EQ(f32_to_sample_bytes(in, SampleFormat::U8),
            (std::vector<std::uint8_t>{255, 0, 0, 128}));
  const float u16in[] = {1.0f, 0.5f};
  EXPECT_EQ(f32_to_sample_bytes(u16in, SampleFormat::U16),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x80}));
  struct Half {
    float in;
    std::uint16_t bits;
  };
  const Half halves[] = {
      {70000.0f, 0x7C00}, {65519.0f, 0x7BFF}, {65520.0f, 0x7C00}, {-1.0f, 0xBC00},
      {1.0f, 0x3C00},     {0.0f, 0x0000},     {-0.0f, 0x8000},    {5.960464477539063e-8f, 0x0001},
      {2.98e-8f, 0x0000}, {2.99e-8f, 0x0001}, {6.1035156e-5f, 0x0400},
      {1.0009765625f, 0x3C01}, {1.00048828125f, 0x3C00},  // tie rounds to even
      {std::numeric_limits<float>::infinity(), 0x7C00},
  };
  for (const auto& h : halves) {
    EXPECT_EQ(f32_to_f16_bits(h.in), h.bits) << h.in;
    if ((h.bits & 0x7C00) != 0x7C00 && h.in != 2.98e-8f && h.in != 2.99e-8f &&
        h.in != 1.00048828125f && h.in != 65519.0f) {
      EXPECT_EQ(f16_bits_to_f32(h.bits), h.in) << h.in;
    }
  }
  EXPECT_TRUE(std::isnan(f16_bits_to_f32(f32_to_f16_bits(nan))));
  // Every half survives the round trip bit for bit (NaNs stay NaN).
  for (std::uint32_t b = 0; b < 0x10000; ++b) {
    const float f = f16_bits_to_f32(static_cast<std::uint16_t>(b));
    if (std::isnan(f)) continue;
    ASSERT_EQ(f32_to_f16_bits(f), b) << b;
  }
}

TEST(CodecImage, SampleHelpersReadEachFormat) {
  auto u16 = make(1, 1, ChannelLayout::GrayA, SampleFormat::U16, {0xFF, 0xFF, 0x00, 0x00});
  EXPECT_EQ(u16.to_f32_samples(), (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(u16.sample_f32(0), 1.0f);
  auto f16 = DecodedImage::from_f16_bits(1, 1, ChannelLayout::Gray,
                                         std::vector<std::uint16_t>{0x3800})
                 .value();
  EXPECT_EQ(f16.pixels, (std::vector<std::uint8_t>{0x00, 0x38}));
  EXPECT_EQ(f16.sample_f32(0), 0.5f);
  const float vals[] = {0.25f, 1.0f};
  auto u8 = DecodedImage::from_f32_samples(1, 1, ChannelLayout::GrayA, SampleFormat::U8, vals)
                .value();
  EXPECT_EQ(u8.pixels, (std::vector<std::uint8_t>{64, 255}));
  EXPECT_THROW((void)u8.sample_f32(2), av::core::ContractViolation);
}

TEST(CodecImage, ConvertCases) {
  // Alpha dropped without compositing.
  auto red0 = make(1, 1, ChannelLayout::Rgba, SampleFormat::U8, {255, 0, 0, 0});
  EXPECT_EQ(red0.convert(ChannelLayout::Rgb, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{255, 0, 0}));
  auto red = make(1, 1, ChannelLayout::Rgb, SampleFormat::U8, {255, 0, 0});
  EXPECT_EQ(red.convert(ChannelLayout::Gray, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{54}));
  auto black_white = make(2, 1, ChannelLayout::Rgb, SampleFormat::U8, {0, 0, 0, 255, 255, 255});
  EXPECT_EQ(black_white.convert(ChannelLayout::Cmyk, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 0}));
  auto cmyk = make(1, 1, ChannelLayout::Cmyk, SampleFormat::U8, {255, 0, 0, 0});
  cmyk.icc_profile = std::vector<std::uint8_t>{1, 2, 3};
  auto cmyk_rgba = cmyk.convert(ChannelLayout::Rgba, SampleFormat::U8);
  EXPECT_EQ(cmyk_rgba.pixels, (std::vector<std::uint8_t>{0, 255, 255, 255}));
  EXPECT_FALSE(cmyk_rgba.icc_profile);
  red.icc_profile = std::vector<std::uint8_t>{4};
  red.metadata.xmp = "x";
  red.notes.push_back(DecodeNote::truncated(ImageFormat::Png));
  auto red16 = red.convert(ChannelLayout::Rgba, SampleFormat::U16);
  EXPECT_EQ(red16.icc_profile, red.icc_profile);
  EXPECT_EQ(red16.metadata, red.metadata);
  EXPECT_EQ(red16.notes, red.notes);
  EXPECT_EQ(red16.pixels,
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(red.convert(ChannelLayout::Rgb, SampleFormat::U8), red);
  // Opaque alpha appended in the same sample format, no round trip.
  auto gray = DecodedImage::from_f16_bits(2, 1, ChannelLayout::Gray,
                                          std::vector<std::uint16_t>{0x7E01, 0x0001})
                  .value();
  EXPECT_EQ(gray.convert(ChannelLayout::GrayA, SampleFormat::F16).pixels,
            (std::vector<std::uint8_t>{0x01, 0x7E, 0x00, 0x3C, 0x01, 0x00, 0x00, 0x3C}));
  // Same layout, other sample: through f32.
  const float f[] = {1.5f, -0.25f, 0.5f};
  auto f32 = DecodedImage::from_f32(1, 1, ChannelLayout::Rgb, f).value();
  EXPECT_EQ(f32.convert(ChannelLayout::Rgb, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{255, 0, 128}));
  // Gray spreads to RGB and alpha survives across families.
  auto ga = make(1, 1, ChannelLayout::GrayA, SampleFormat::U8, {10, 20});
  EXPECT_EQ(ga.convert(ChannelLayout::Rgba, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{10, 10, 10, 20}));
  EXPECT_EQ(ga.convert(ChannelLayout::CmykA, SampleFormat::U8).pixels,
            (std::vector<std::uint8_t>{0, 0, 0, 245, 20}));
}
