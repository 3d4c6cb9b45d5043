#include <gtest/gtest.h>

#include <cstring>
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
using F = ImageFormat;

std::vector<std::uint8_t> encode_ok(const DecodedImage& img, F format) {
  auto r = encode_image(img, format, EncodeOptions{});
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

std::vector<std::uint8_t> le_floats(std::initializer_list<float> v) {
  std::vector<std::uint8_t> out(v.size() * 4);
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}

}  // namespace

TEST(EncodeDispatcher, LosslessRoundTripsThroughEveryWriter) {
  struct Case {
    F format;
    L layout;
    S sample;
  };
  std::vector<Case> cases;
  for (L l : {L::Gray, L::GrayA, L::Rgb, L::Rgba, L::Cmyk, L::CmykA}) {
    for (S s : {S::U8, S::U16}) cases.push_back({F::Pnm, l, s});
    for (S s : {S::U8, S::U16, S::F32}) cases.push_back({F::Tiff, l, s});
  }
  for (L l : {L::Gray, L::Rgb}) cases.push_back({F::Pnm, l, S::F32});
  for (L l : {L::Gray, L::GrayA, L::Rgb, L::Rgba}) {
    cases.push_back({F::OpenExr, l, S::F16});
    cases.push_back({F::OpenExr, l, S::F32});
    cases.push_back({F::Tga, l, S::U8});
    for (S s : {S::U8, S::U16}) cases.push_back({F::Png, l, s});
  }
  for (L l : {L::Rgb, L::Rgba}) {
    cases.push_back({F::Bmp, l, S::U8});
    cases.push_back({F::Qoi, l, S::U8});
  }
  cases.push_back({F::Ico, L::Rgba, S::U8});
  for (const Case& c : cases) {
    const DecodedImage img = pattern_image(7, 5, c.layout, c.sample);
    const std::string what = std::string(format_name(c.format)) + " " +
                             std::string(channel_layout_name(c.layout)) + " " +
                             std::string(sample_format_name(c.sample));
    DecodedImage back;
    try {
      back = decode_ok(encode_ok(img, c.format));
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
      continue;
    }
    // Readers may widen gray to colour or add opaque alpha; compare in the
    // image's own form.
    EXPECT_EQ(back.convert(c.layout, c.sample).pixels, img.pixels) << what;
  }
}

TEST(EncodeDispatcher, WritersReceiveTheTargetForm) {
  struct Case {
    L layout;
    S sample;
    F format;
    L back_layout;
    S back_sample;
  };
  const Case cases[] = {
      {L::Cmyk, S::U16, F::Png, L::Rgb, S::U16},   {L::Cmyk, S::U16, F::Jpeg, L::Cmyk, S::U8},
      {L::Cmyk, S::U16, F::Hdr, L::Rgb, S::F32},   {L::GrayA, S::F32, F::Png, L::GrayA, S::U16},
      {L::GrayA, S::F32, F::Pnm, L::Gray, S::F32}, {L::GrayA, S::U16, F::Pnm, L::GrayA, S::U16},
      {L::Rgba, S::U8, F::OpenExr, L::Rgba, S::F32}, {L::Gray, S::F16, F::Tiff, L::Gray, S::F32},
      {L::Gray, S::U8, F::Tga, L::Gray, S::U8},
  };
  for (const Case& c : cases) {
    const DecodedImage back = decode_ok(encode_ok(pattern_image(4, 4, c.layout, c.sample), c.format));
    EXPECT_EQ(back.layout, c.back_layout) << format_name(c.format);
    EXPECT_EQ(back.sample, c.back_sample) << format_name(c.format);
  }
  // BMP holds a gray image as RGB: the file is 24-bit.
  const auto bmp = encode_ok(pattern_image(4, 4, L::Gray, S::U8), F::Bmp);
  EXPECT_EQ(bmp[28], 24);
}

TEST(EncodeDispatcher, SideLimits) {
  const EncodeOptions o;
  EXPECT_EQ(encode_image(pattern_image(257, 16, L::Rgba, S::U8), F::Ico, o).error().to_string(),
            "Ico: encode failed: dimensions exceed 256x256");
  const auto ico = encode_image(pattern_image(256, 256, L::Rgba, S::U8), F::Ico, o);
  ASSERT_TRUE(ico.ok());
  EXPECT_EQ((*ico)[6], 0) << "256 is stored as 0";
  EXPECT_EQ(decode_ok(*ico).width, 256u);
  EXPECT_EQ(encode_image(pattern_image(16385, 1, L::Rgb, S::U8), F::WebP, o).error().to_string(),
            "WebP: encode failed: dimensions exceed 16384x16384");
}

TEST(EncodeDispatcher, NetpbmHeadersAndRowOrder) {
  const DecodedImage rgba =
      DecodedImage::from_raw(1, 1, L::Rgba, S::U16, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})
          .value();
  const std::string pam = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<std::uint8_t> expected(pam.begin(), pam.end());
  expected.insert(expected.end(), {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07});
  EXPECT_EQ(encode_ok(rgba, F::Pnm), expected);

  const DecodedImage gray = DecodedImage::from_f32(2, 2, L::Gray, std::vector<float>{1, 2, 3, 4}).value();
  const std::string pf = "Pf\n2 2\n-1.0\n";
  expected.assign(pf.begin(), pf.end());
  const auto body = le_floats({3, 4, 1, 2});
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(encode_ok(gray, F::Pnm), expected);

  const std::string p6 = "P6\n1 1\n255\n";
  expected.assign(p6.begin(), p6.end());
  expected.insert(expected.end(), {9, 8, 7});
  EXPECT_EQ(encode_ok(DecodedImage::from_raw(1, 1, L::Rgb, S::U8, {9, 8, 7}).value(), F::Pnm),
            expected);

  EXPECT_EQ(encode_pnm(gray, S::F32, L::Rgba).error().to_string(),
            "Pnm: encode failed: PFM cannot store Rgba");
  EXPECT_EQ(encode_pnm(gray, S::F16, L::Gray).error().to_string(),
            "Pnm: encode failed: unsupported sample F16");
}

TEST(EncodeDispatcher, HdrKeepsFloatsWithinItsPrecision) {
  const DecodedImage img =
      DecodedImage::from_f32(2, 1, L::Rgb, std::vector<float>{0.5f, 2.0f, 100.0f, 0, 1, 0.25f})
          .value();
  const DecodedImage back = decode_ok(encode_ok(img, F::Hdr));
  ASSERT_EQ(back.sample, S::F32);
  const auto got = back.to_f32_samples();
  const auto want = img.to_f32_samples();
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], want[i] / 64 + 1e-6) << i;
}

TEST(EncodeDispatcher, ExternalReaderAcceptsTheGeneralRoute) {
  REQUIRE_TOOL("identify");
  codec_test::TempDir dir;
  const std::pair<F, std::string> cases[] = {
      {F::Bmp, "a.bmp"}, {F::Tga, "a.tga"}, {F::Ico, "a.ico"}, {F::Hdr, "a.hdr"}, {F::Pnm, "a.pam"}};
  for (const auto& [format, name] : cases) {
    codec_test::write_file(dir / name, encode_ok(pattern_image(12, 7, L::Rgba, S::U8), format));
    EXPECT_TRUE(codec_test::run("identify " + (dir / name))) << name;
  }
}
