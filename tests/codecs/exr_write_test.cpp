#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/codecs/writers_internal.h"
#include "encode_fixtures.h"

using namespace av::codecs;
using namespace encode_test;

namespace {

using S = SampleFormat;
using L = ChannelLayout;

std::vector<std::uint8_t> encode_ok(const DecodedImage& img) {
  auto r = encode_image(img, ImageFormat::OpenExr, EncodeOptions{});
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

// "A:1:1 B:1:0 ..." (name, pixel type, linear flag) from the header's chlist.
std::string channel_list(const std::vector<std::uint8_t>& f) {
  std::size_t pos = 8;
  auto cstr = [&] {
    std::string s(reinterpret_cast<const char*>(&f[pos]));
    pos += s.size() + 1;
    return s;
  };
  auto i32 = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
  };
  while (pos < f.size() && f[pos] != 0) {
    const std::string name = cstr();
    const std::string type = cstr();
    const std::int32_t size = i32(pos);
    pos += 4;
    if (name != "channels") {
      pos += size;
      continue;
    }
    std::string out;
    while (f[pos] != 0) {
      const std::string ch = cstr();
      out += (out.empty() ? "" : " ") + ch + ":" + std::to_string(i32(pos)) + ":" +
             std::to_string(f[pos + 4]);
      pos += 16;
    }
    return out;
  }
  return "";
}

}  // namespace

TEST(ExrWriter, ChannelsSortedWithTypeAndLinearFlag) {
  struct Case {
    L layout;
    S sample;
    std::string channels;
    L back_layout;
    S back_sample;
  };
  const Case cases[] = {
      {L::Rgba, S::F16, "A:1:1 B:1:0 G:1:0 R:1:0", L::Rgba, S::F16},
      {L::GrayA, S::F32, "A:2:1 Y:2:0", L::GrayA, S::F32},
      {L::Rgb, S::U8, "B:2:0 G:2:0 R:2:0", L::Rgb, S::F32},
      {L::Cmyk, S::U16, "B:2:0 G:2:0 R:2:0", L::Rgb, S::F32},
      {L::Gray, S::F16, "Y:1:0", L::Gray, S::F16},
  };
  for (const Case& c : cases) {
    const DecodedImage img = pattern_image(5, 3, c.layout, c.sample);
    const auto file = encode_ok(img);
    EXPECT_EQ(channel_list(file), c.channels) << channel_layout_name(c.layout);
    const DecodedImage back = decode_ok(file);
    EXPECT_EQ(back.layout, c.back_layout);
    EXPECT_EQ(back.sample, c.back_sample);
    if (c.layout == c.back_layout && c.sample == c.back_sample) {
      EXPECT_EQ(back.pixels, img.pixels) << channel_layout_name(c.layout);
    }
  }
}

TEST(ExrWriter, SamplesAreCopiedBitForBitAndMetadataIsIgnored) {
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -2.5f, 1e-30f};
  DecodedImage img = DecodedImage::from_f32(2, 2, L::Gray, values).value();
  const auto file = encode_ok(img);
  EXPECT_EQ(decode_ok(file).pixels, img.pixels);
  img.icc_profile = srgb_icc();
  img.metadata.dpi = std::pair{300.0f, 300.0f};
  img.metadata.xmp = "<x/>";
  EXPECT_EQ(encode_ok(img), file);
  // 1 x 1: a valid file with one block.
  const DecodedImage one = DecodedImage::from_f32(1, 1, L::Rgb, std::vector<float>{1, 2, 3}).value();
  EXPECT_EQ(decode_ok(encode_ok(one)).pixels, one.pixels);
}

TEST(ExrWriter, Refusals) {
  const DecodedImage img = pattern_image(2, 2, L::Cmyk, S::U16);
  EXPECT_EQ(encode_exr(img, S::F32, L::Cmyk, 3).error().to_string(),
            "OpenExr: encode failed: unsupported layout Cmyk");
  EXPECT_EQ(encode_exr(img, S::U16, L::Rgb, 3).error().to_string(),
            "OpenExr: encode failed: unsupported sample U16");
  EXPECT_EQ(encode_exr(img, S::F32, L::Rgb, 200).error().to_string(),
            "OpenExr: encode failed: unsupported compression 200");
  for (std::uint8_t code = 0; code <= 7; ++code) {
    const auto r = encode_exr(pattern_image(17, 33, L::Rgba, S::F16), S::F16, L::Rgba, code);
    ASSERT_TRUE(r.ok()) << int(code);
    EXPECT_EQ(decode_ok(*r).layout, L::Rgba) << int(code);
  }
}

TEST(ExrWriter, ExternalReaderAcceptsTheOutput) {
  REQUIRE_TOOL("exrheader");
  codec_test::TempDir dir;
  codec_test::write_file(dir / "a.exr", encode_ok(pattern_image(9, 20, L::Rgba, S::F32)));
  EXPECT_TRUE(codec_test::run("exrheader " + (dir / "a.exr")));
}
