#include <gtest/gtest.h>

#include "codecs/decode.h"

using namespace av::codecs;

TEST(CodecDecode, DetectedEntryAndRouting) {
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
  EXPECT_EQ(decode_image_detected(junk, kDefaultDecodeLimits).error().to_string(),
            "unrecognized image format");
  EXPECT_EQ(decode_image_default_limits(junk).error().to_string(), "unrecognized image format");
  const std::string pgm = "P5 2 1 255\n\x01\x02";
  const std::vector<std::uint8_t> file(pgm.begin(), pgm.end());
  EXPECT_EQ(decode_image_default_limits(file)->pixels, (std::vector<std::uint8_t>{1, 2}));
  // The caller's format wins over the bytes.
  EXPECT_EQ(decode_image(ImageFormat::Png, file, kDefaultDecodeLimits).error().format,
            ImageFormat::Png);
}

TEST(CodecDecode, FinalStepChecksBothOrientations) {
  auto image = DecodedImage::from_raw(4000, 100, ChannelLayout::Gray, SampleFormat::U8,
                                      std::vector<std::uint8_t>(400000))
                   .value();
  const DecodeLimits limits{1 << 30, 1 << 30, 10000, 1000, false};
  EXPECT_EQ(finish_decoded_image(image, 6, limits).error().to_string(),
            "limit exceeded: dimensions 100x4000 exceed max 10000x1000");
  EXPECT_EQ(finish_decoded_image(image, 3, limits)->width, 4000u);
  auto keep = limits;
  keep.keep_orientation = true;
  EXPECT_EQ(finish_decoded_image(image, 6, keep)->width, 4000u);
  const DecodeLimits narrow{1 << 30, 1 << 30, 3999, 1000, false};
  EXPECT_EQ(finish_decoded_image(image, 1, narrow).error().to_string(),
            "limit exceeded: dimensions 4000x100 exceed max 3999x1000");
}
