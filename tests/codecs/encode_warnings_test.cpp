#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "codecs/encode_warnings.h"
#include "encode_fixtures.h"

using namespace av::codecs;
using namespace encode_test;

namespace {

using S = SampleFormat;
using L = ChannelLayout;
using F = ImageFormat;

// The warnings' texts joined by " | ".
std::string texts(const DecodedImage& img, F format, EncodeOptions options = {}) {
  std::string s;
  for (const auto& w : encode_warnings(img, format, options)) {
    s += (s.empty() ? "" : " | ") + w.to_string();
  }
  return s;
}

DecodedImage opaque_rgba(std::uint32_t w, std::uint32_t h) {
  return DecodedImage::from_raw(w, h, L::Rgba, S::U8, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255))
      .value();
}

DecodedImage f32_gray(std::vector<float> values) {
  const auto n = static_cast<std::uint32_t>(values.size());
  return DecodedImage::from_f32(n, 1, L::Gray, values).value();
}

}  // namespace

TEST(EncodeWarnings, RefusalsAndSideLimits) {
  const auto avif = encode_warnings(opaque_rgba(70000, 1), F::Avif, {});
  ASSERT_EQ(avif.size(), 1u);
  EXPECT_TRUE(avif[0].refuses());
  EXPECT_EQ(avif[0].to_string(), "AVIF cannot be written in this build");
  EXPECT_EQ(texts(opaque_rgba(1, 1), F::Heif), "HEIF cannot be written in this build");

  struct Case {
    std::uint32_t w, h;
    F format;
    std::string first;
  };
  const Case cases[] = {
      {70000, 10, F::Jpeg, "image exceeds the format maximum of 65535x65535"},
      {20000, 10, F::WebP, "image exceeds the format maximum of 16384x16384"},
      {300, 300, F::Ico, "image exceeds the format maximum of 256x256"},
      {70000, 10, F::Png, ""},
      {70000, 10, F::Tiff, ""},
      {70000, 10, F::Bmp, ""},
  };
  for (const Case& c : cases) {
    const std::string got = texts(opaque_rgba(c.w, c.h), c.format);
    EXPECT_EQ(got.substr(0, got.find(" |")), c.first) << format_name(c.format);
  }
}

TEST(EncodeWarnings, SamplesAlphaAndColour) {
  DecodedImage rgba = opaque_rgba(2, 2);
  EXPECT_EQ(texts(rgba, F::Jpeg), "lossy compression");
  rgba.pixels[7] = 254;
  EXPECT_EQ(texts(rgba, F::Jpeg), "alpha will be discarded | lossy compression");
  rgba.pixels[7] = 0;
  EXPECT_EQ(texts(rgba, F::Gif),
            "alpha will be reduced to on/off transparency | "
            "colours will be quantized to a 256-colour palette");
  EXPECT_EQ(texts(rgba, F::Png), "");

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(texts(f32_gray({0, 0.5f, 1}), F::Png), "32-bit float will be reduced to 16-bit");
  for (float bad : {1.5f, -0.25f, nan}) {
    EXPECT_EQ(texts(f32_gray({0.5f, bad}), F::Png),
              "32-bit float will be reduced to 16-bit | HDR values outside 0..1 will be clipped")
        << bad;
  }
  // Widening and U8 images never warn of a reduction.
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U16), F::OpenExr), "");
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U8), F::OpenExr), "");
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U16), F::Bmp),
            "16-bit will be reduced to 8-bit");

  // A NaN alpha counts as opaque.
  DecodedImage float_alpha =
      DecodedImage::from_f32(1, 1, L::GrayA, std::vector<float>{0.5f, nan}).value();
  EXPECT_EQ(texts(float_alpha, F::Jpeg),
            "32-bit float will be reduced to 8-bit | HDR values outside 0..1 will be clipped | "
            "lossy compression");

  const DecodedImage cmyk = pattern_image(2, 2, L::Cmyk, S::U8);
  EXPECT_EQ(texts(cmyk, F::Png), "CMYK will be converted to Rgb (not colour-managed)");
  EXPECT_EQ(texts(cmyk, F::Tga), "CMYK will be converted to Rgb (not colour-managed)");
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U8), F::Jpeg), "lossy compression");
  EXPECT_EQ(texts(pattern_image(2, 2, L::Gray, S::U8), F::Hdr),
            "lossy compression");
}

TEST(EncodeWarnings, CompressionOfWebP) {
  EncodeOptions lossy;
  lossy.lossless = false;
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U8), F::WebP), "");
  EXPECT_EQ(texts(pattern_image(2, 2, L::Rgb, S::U8), F::WebP, lossy), "lossy compression");
}

TEST(EncodeWarnings, ProfileAndMetadata) {
  DecodedImage cmyk = pattern_image(2, 2, L::Cmyk, S::U8);
  cmyk.icc_profile = std::vector<std::uint8_t>{1, 2, 3};
  EXPECT_EQ(texts(cmyk, F::Png),
            "CMYK will be converted to Rgb (not colour-managed) | "
            "ICC profile not supported; it will be dropped");
  EncodeOptions no_icc;
  no_icc.embed_icc = false;
  EXPECT_EQ(texts(cmyk, F::Png, no_icc), "CMYK will be converted to Rgb (not colour-managed)");

  DecodedImage img = pattern_image(2, 2, L::Rgb, S::U8);
  img.metadata.exif = std::vector<std::uint8_t>{'I', 'I', 42, 0};
  img.metadata.xmp = "<x/>";
  img.metadata.dpi = std::pair{72.0f, 72.0f};
  img.metadata.texts = {{"Title", "t"}};
  EXPECT_EQ(texts(img, F::Tiff), "EXIF not supported; it will be dropped");
  EXPECT_EQ(texts(img, F::Bmp),
            "EXIF not supported; it will be dropped | XMP not supported; it will be dropped | "
            "resolution (DPI) not supported; it will be dropped | "
            "text metadata not supported; it will be dropped");
  EncodeOptions no_meta;
  no_meta.write_metadata = false;
  for (F f : {F::Tiff, F::Bmp, F::Png, F::Qoi}) EXPECT_EQ(texts(img, f, no_meta), "");

  // JPEG: the blocks must fit one marker segment; the length shown is the block's own.
  img.metadata.texts.clear();
  img.metadata.exif = std::vector<std::uint8_t>(65528, 0);
  img.metadata.xmp = std::string(70000, 'x');
  EXPECT_EQ(texts(img, F::Jpeg),
            "lossy compression | EXIF (65528 bytes) is too large for the format; it will be "
            "dropped | XMP (70000 bytes) is too large for the format; it will be dropped");
  img.metadata.exif = std::vector<std::uint8_t>(65527, 0);
  img.metadata.xmp = std::string(65504, 'x');
  EXPECT_EQ(texts(img, F::Jpeg), "lossy compression");
}

TEST(EncodeWarnings, MismatchedBufferIsNotRead) {
  DecodedImage img;
  img.width = 1000;
  img.height = 1000;
  img.layout = L::Rgba;
  img.sample = S::F32;  // no pixels at all
  EXPECT_EQ(texts(img, F::Jpeg), "32-bit float will be reduced to 8-bit | lossy compression");
}
