#include <gtest/gtest.h>

#include "codecs/errors.h"
#include "codecs/image.h"

using namespace av::codecs;

TEST(CodecLimits, ChecksInOrderWithExactTexts) {
  const DecodeLimits d = kDefaultDecodeLimits;
  struct Case {
    DecodeLimits limits;
    std::uint32_t w, h;
    std::uint64_t bpp;
    std::string error;  // empty: passes
  };
  const DecodeLimits tight{100, 400, 20, 10, false};
  const Case cases[] = {
      {d, 262144, 262144, 4, "limit exceeded: 68719476736 pixels exceed max 1073741824"},
      {d, 5, 0, 4, "invalid image: zero-sized image 5x0"},
      {tight, 0, 0, 4, "invalid image: zero-sized image 0x0"},
      {tight, 21, 1, 1, "limit exceeded: dimensions 21x1 exceed max 20x10"},
      {tight, 11, 10, 1, "limit exceeded: 110 pixels exceed max 100"},
      {tight, 10, 10, 5, "limit exceeded: 500 bytes exceed max_alloc 400"},
      {tight, 10, 10, 4, ""},
      {tight, 10, 10, 0, ""},
      {d, 262144, 4096, UINT64_MAX / 2,
       "limit exceeded: 18446744073709551615 bytes exceed max_alloc 8589934592"},
  };
  for (const auto& c : cases) {
    auto r = check_decode_limits(c.limits, c.w, c.h, c.bpp);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      EXPECT_EQ(r.value(), std::uint64_t{c.w} * c.h * c.bpp);
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error().to_string(), c.error);
    }
  }
  EXPECT_EQ(check_decode_limits_for(tight, 10, 10, ChannelLayout::GrayA, SampleFormat::U16)
                .value(),
            400u);
  EXPECT_EQ(check_decode_limits_for(tight, 10, 10, ChannelLayout::CmykA, SampleFormat::U8)
                .error()
                .to_string(),
            "limit exceeded: 500 bytes exceed max_alloc 400");
}

TEST(CodecLimits, ErrorAndNoteTexts) {
  EXPECT_EQ(CodecError::unknown_format().to_string(), "unrecognized image format");
  EXPECT_EQ(codec_malformed(ImageFormat::Pnm, "not a Netpbm file").to_string(),
            "Pnm: malformed data: not a Netpbm file");
  EXPECT_EQ(CodecError::unsupported(ImageFormat::Avif, "x").to_string(), "Avif: x");
  EXPECT_EQ(CodecError::encode_failed(ImageFormat::OpenExr, "y").to_string(),
            "OpenExr: encode failed: y");
  EXPECT_EQ(DecodeNote::first_frame_only(12).to_string(),
            "only the first of 12 frames was imported");
  EXPECT_EQ(DecodeNote::first_frame_only(std::nullopt).to_string(),
            "only the first frame of the animation was imported");
  EXPECT_EQ(DecodeNote::first_page_only(3).to_string(), "only the first of 3 pages was imported");
  EXPECT_EQ(DecodeNote::first_page_only(std::nullopt).to_string(),
            "only the first page of the file was imported");
  EXPECT_EQ(DecodeNote::truncated(ImageFormat::Pnm).to_string(),
            "Netpbm data ends early (the file is truncated or damaged); part of the image is "
            "missing");
  EXPECT_EQ(DecodeNote::deep_flattened(ImageFormat::OpenExr, 7).to_string(),
            "OpenEXR deep data was composited into a flat image (up to 7 samples per pixel); "
            "per-pixel depth is not kept");
}
