#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "codecs/encode.h"
#include "codecs/format.h"

using namespace av::codecs;

namespace {

using S = SampleFormat;
using L = ChannelLayout;
using F = ImageFormat;

std::string target_text(EncodeTarget t) {
  return std::string(sample_format_name(t.sample)) + " " +
         std::string(channel_layout_name(t.layout));
}

}  // namespace

TEST(EncodeOptions, DefaultsAreTheElevenFixedBytes) {
  static_assert(sizeof(EncodeOptions) == 11);
  const EncodeOptions options;
  std::array<std::uint8_t, 11> raw{};
  std::memcpy(raw.data(), &options, raw.size());
  const std::array<std::uint8_t, 11> expected = {0x01, 0x00, 0x01, 0x00, 0x01, 0x01,
                                                 0x02, 0x02, 0x03, 0x5A, 0x50};
  EXPECT_EQ(raw, expected);
}

TEST(EncodeOptions, SideLimitsPerFormat) {
  struct Case {
    F format;
    std::optional<std::uint32_t> limit;
  };
  const Case cases[] = {{F::Jpeg, 65535}, {F::WebP, 16384},     {F::Gif, 65535},
                        {F::Ico, 256},    {F::Png, std::nullopt}, {F::Tiff, std::nullopt},
                        {F::Hdr, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(encode_side_limit(c.format), c.limit) << format_name(c.format);
  }
}

TEST(EncodeOptions, TargetPicksTheWritersSampleAndLayout) {
  struct Case {
    S sample;
    L layout;
    F format;
    EncodeTarget expected;
  };
  const Case cases[] = {
      // CMYK leaves its family except where the format keeps it.
      {S::U16, L::Cmyk, F::Png, {S::U16, L::Rgb}},
      {S::U16, L::Cmyk, F::Jpeg, {S::U8, L::Cmyk}},
      {S::U16, L::Cmyk, F::Gif, {S::U8, L::Rgba}},
      {S::U16, L::Cmyk, F::Hdr, {S::F32, L::Rgb}},
      {S::U16, L::CmykA, F::Jpeg, {S::U8, L::Cmyk}},
      {S::U8, L::CmykA, F::Tiff, {S::U8, L::CmykA}},
      // Sample preference lists.
      {S::F32, L::GrayA, F::Png, {S::U16, L::GrayA}},
      {S::U8, L::Rgba, F::OpenExr, {S::F32, L::Rgba}},
      {S::F16, L::Rgb, F::Tiff, {S::F32, L::Rgb}},
      {S::U16, L::Gray, F::OpenExr, {S::F32, L::Gray}},
      {S::F32, L::Rgb, F::OpenExr, {S::F32, L::Rgb}},
      {S::F16, L::Rgba, F::Png, {S::U16, L::Rgba}},
      // Netpbm floats: PFM, alpha dropped and nothing else applied.
      {S::F32, L::GrayA, F::Pnm, {S::F32, L::Gray}},
      {S::F16, L::CmykA, F::Pnm, {S::F32, L::Rgb}},
      {S::U16, L::GrayA, F::Pnm, {S::U16, L::GrayA}},
      {S::U8, L::CmykA, F::Pnm, {S::U8, L::CmykA}},
      // Layout fallbacks.
      {S::U8, L::Gray, F::Bmp, {S::U8, L::Rgb}},
      {S::U8, L::Gray, F::Tga, {S::U8, L::Gray}},
      {S::U8, L::Gray, F::Gif, {S::U8, L::Rgba}},
      {S::U8, L::GrayA, F::Jpeg, {S::U8, L::Gray}},
      {S::U8, L::Rgba, F::Jpeg, {S::U8, L::Rgb}},
      {S::U8, L::Gray, F::Hdr, {S::F32, L::Rgb}},
      {S::U8, L::GrayA, F::Qoi, {S::U8, L::Rgba}},
      {S::F32, L::Gray, F::Ico, {S::U8, L::Rgba}},
      {S::U16, L::Cmyk, F::WebP, {S::U8, L::Rgb}},
  };
  for (const Case& c : cases) {
    const EncodeTarget got = encode_target(c.sample, c.layout, c.format);
    EXPECT_EQ(target_text(got), target_text(c.expected))
        << sample_format_name(c.sample) << " " << channel_layout_name(c.layout) << " to "
        << format_name(c.format);
  }
}

TEST(EncodeDispatcher, RefusalsComeBeforeAnyWriter) {
  DecodedImage empty;
  empty.width = 0;
  empty.height = 10;
  const EncodeOptions options;
  for (F format : {F::Avif, F::Heif}) {
    const auto r = encode_image(empty, format, options);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              CodecError::unsupported(format, "encoding is not available in this build"));
  }
  for (F format : {F::Png, F::Jpeg, F::Tiff, F::WebP, F::Gif, F::Bmp, F::Tga, F::Ico, F::Pnm, F::Qoi,
                   F::OpenExr, F::Hdr}) {
    const auto r = encode_image(empty, format, options);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "invalid image: cannot encode an empty image")
        << format_name(format);
  }
}

TEST(EncodeDispatcher, RefusesABufferThatDoesNotMatchTheSize) {
  DecodedImage img;
  img.width = 4;
  img.height = 4;
  img.layout = ChannelLayout::Rgb;
  img.sample = SampleFormat::U16;
  img.pixels.assign(10, 0);
  const auto r = encode_image(img, ImageFormat::Png, EncodeOptions{});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "invalid image: buffer has 10 bytes, expected 96 for 4x4 Rgb U16");
}
