#include <gtest/gtest.h>

#include <cstring>

#include "codec_fixtures.h"
#include "codecs/decode.h"

using namespace av::codecs;
using codec_test::bytes;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

CodecResult<DecodedImage> pnm(std::string_view s, const DecodeLimits& l = kLimits) {
  return decode_image(ImageFormat::Pnm, bytes(s), l);
}

std::string str(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

TEST(CodecPnm, DecodesEachSubtype) {
  struct Case {
    std::string name, file;
    ChannelLayout layout;
    SampleFormat sample;
    std::vector<std::uint8_t> pixels;
  };
  const Case cases[] = {
      {"P1 one white", "P1 1 1 0", ChannelLayout::Gray, SampleFormat::U8, {255}},
      {"P1 digits without gaps", "P1\n2 1\n10", ChannelLayout::Gray, SampleFormat::U8, {0, 255}},
      {"P4 3x2", "P4 3 2\n" + str({0xA0, 0x5F}), ChannelLayout::Gray, SampleFormat::U8,
       {0, 255, 0, 255, 0, 255}},
      {"P5 maxval 1", "P5 1 1 1\n" + str({1}), ChannelLayout::Gray, SampleFormat::U8, {255}},
      {"P5 maxval 1000", "P5 1 1 1000\n" + str({0x01, 0xF4}), ChannelLayout::Gray,
       SampleFormat::U16, {0x00, 0x80}},
      {"P2 comments between", "P2 2 1 #c\n 255 7 #x\n9", ChannelLayout::Gray, SampleFormat::U8,
       {7, 9}},
      {"P3 maxval 15", "P3 1 1 15 15 0 8", ChannelLayout::Rgb, SampleFormat::U8, {255, 0, 136}},
      {"P6 extra byte ignored", "P6 1 1 255\n" + str({1, 2, 3, 4}), ChannelLayout::Rgb,
       SampleFormat::U8, {1, 2, 3}},
      {"P6 16-bit", "P6\t1 1 65535\n" + str({0x12, 0x34, 0, 0, 0xFF, 0xFF}), ChannelLayout::Rgb,
       SampleFormat::U16, {0x34, 0x12, 0, 0, 0xFF, 0xFF}},
      {"PAM rgba default", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n" + str({1, 2, 3, 4}),
       ChannelLayout::Rgba, SampleFormat::U8, {1, 2, 3, 4}},
      {"PAM cmyk", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" +
                       str({1, 2, 3, 4}),
       ChannelLayout::Cmyk, SampleFormat::U8, {1, 2, 3, 4}},
      {"PAM repeated field", "P7 WIDTH 9 WIDTH 1 HEIGHT 1 DEPTH 2 MAXVAL 255 "
                             "TUPLTYPE GRAYSCALE_ALPHA ENDHDR\n" + str({5, 6}),
       ChannelLayout::GrayA, SampleFormat::U8, {5, 6}},
  };
  for (const auto& c : cases) {
    auto r = pnm(c.file);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, c.layout) << c.name;
    EXPECT_EQ(r->sample, c.sample) << c.name;
    EXPECT_EQ(r->pixels, c.pixels) << c.name;
  }
}

TEST(CodecPnm, PfmByteOrderAndRowOrder) {
  auto be = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return str({int(u >> 24), int((u >> 16) & 0xFF), int((u >> 8) & 0xFF), int(u & 0xFF)});
  };
  auto le = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return str({int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)});
  };
  auto big = pnm("Pf\n1 2\n1.0\n" + be(0.25f) + be(4.0f)).value();
  EXPECT_EQ(big.to_f32_samples(), (std::vector<float>{4.0f, 0.25f}));
  auto little = pnm("PF 1 1 -2.5\n" + le(1.0f) + le(-3.0f) + le(0.5f)).value();
  EXPECT_EQ(little.to_f32_samples(), (std::vector<float>{1.0f, -3.0f, 0.5f}));
  EXPECT_EQ(little.sample, SampleFormat::F32);
  EXPECT_TRUE(pnm("Pf 1 1 +1e0\n" + be(1.0f)).ok());
  for (const char* scale : {"0", "nan", "inf", "-0.0", "1x", "+", "0x10"}) {
    EXPECT_EQ(pnm(std::string("Pf 1 1 ") + scale + "\n" + be(1.0f)).error().to_string(),
              "Pnm: malformed data: invalid PFM scale")
        << scale;
  }
  EXPECT_EQ(pnm("Pf 1 2 1\n" + be(1.0f)).error().message, "truncated raster");
}

TEST(CodecPnm, ErrorTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Pnm: malformed data: not a Netpbm file"},
      {"Q6", "Pnm: malformed data: not a Netpbm file"},
      {"P9 1 1", "Pnm: malformed data: unknown Netpbm subtype"},
      {"P1 2 1 0", "Pnm: malformed data: truncated raster"},
      {"P1 1 1 2", "Pnm: malformed data: invalid PBM digit"},
      {"P4 9 2\n" + str({0, 0, 0}), "Pnm: malformed data: truncated raster"},
      {"P2 1 1 255 256", "Pnm: malformed data: sample exceeds maxval"},
      {"P2 1 1 0 0", "Pnm: malformed data: invalid maxval 0"},
      {"P2 1 1 65536 0", "Pnm: malformed data: invalid maxval 65536"},
      {"P2 2 1 255 1", "Pnm: malformed data: unexpected end of header"},
      {"P2 -1 1", "Pnm: malformed data: invalid integer in header"},
      {"P2 + 1", "Pnm: malformed data: invalid integer in header"},
      {"P2 4294967296 1", "Pnm: malformed data: invalid integer in header"},
      {"P6 1 1 255\n" + str({1, 2}), "Pnm: malformed data: truncated raster"},
      {"P6 1 1 255#c\n" + str({1, 2, 3}), "Pnm: malformed data: missing whitespace after header"},
      {"P5 1 1 255", "Pnm: malformed data: missing whitespace after header"},
      {"P5 1 1 100\n" + str({101}), "Pnm: malformed data: sample exceeds maxval"},
      {"P7 WIDTH 1 HEIGHT 1 DEPTH 3 TUPLTYPE RGB_ALPHA MAXVAL 255 ENDHDR\n",
       "Pnm: PAM tuple type RGB_ALPHA with depth 3"},
      {"P7 WIDTH 1 HEIGHT 1 DEPTH 5 MAXVAL 255 ENDHDR\n", "Pnm: PAM tuple type  with depth 5"},
      {"P7 WIDTH 1 HEIGHT 1 DEPTH 3 TUPLTYPE A TUPLTYPE B MAXVAL 255 ENDHDR\n",
       "Pnm: PAM tuple type A B with depth 3"},
      {"P7 WIDTH 1 HEIGHT 1 DEPTH 3 ENDHDR\n", "Pnm: malformed data: incomplete PAM header"},
      {"P7 WIDTH 1 FOO 1", "Pnm: malformed data: unknown PAM header field"},
      {"P7 TUPLTYPE \xff\xfe", "Pnm: malformed data: bad TUPLTYPE"},
      {"P7 WIDTH 1 HEIGHT 1 DEPTH 1 MAXVAL 255 ENDHDR", 
       "Pnm: malformed data: missing whitespace after header"},
      {"P2 0 1 255", "invalid image: zero-sized image 0x1"},
      {"P5 300000 1 255\n", "limit exceeded: dimensions 300000x1 exceed max 262144x262144"},
  };
  for (const auto& [file, text] : cases) {
    auto r = pnm(file);
    ASSERT_FALSE(r.ok()) << file;
    EXPECT_EQ(r.error().to_string(), text) << file;
  }
}

TEST(CodecPnm, LimitsFireBeforeAllocation) {
  // A tiny file declaring a huge bitmap or graymap fails on the limits or on
  // its missing bytes, never by allocating for the declared size.
  const DecodeLimits small{1 << 20, 1 << 22, 1 << 16, 1 << 16, false};
  EXPECT_EQ(pnm("P4 65536 65536\n", small).error().to_string(),
            "limit exceeded: 4294967296 pixels exceed max 1048576");
  EXPECT_EQ(pnm("P1 1024 1024 0", small).error().message, "truncated raster");
  EXPECT_EQ(pnm("P3 1024 1024 255 1 2 3", small).error().message, "unexpected end of header");
  EXPECT_EQ(pnm("P6 1024 1024 255\n", small).error().message, "truncated raster");
  EXPECT_EQ(pnm("P7 WIDTH 1024 HEIGHT 1024 DEPTH 4 MAXVAL 255 ENDHDR\n", small).error().message,
            "truncated raster");
  EXPECT_EQ(pnm("P6 1024 1024 65535\n", small).error().to_string(),
            "limit exceeded: 6291456 bytes exceed max_alloc 4194304");
}

TEST(CodecPnm, MatchesImageMagickOnNetpbmFixtures) {
  REQUIRE_TOOL("convert");
  codec_test::TempDir dir;
  const std::string src = "-size 37x23 gradient:red-blue -depth 8";
  struct Fixture {
    std::string file, options, raw;
    ChannelLayout layout;
  };
  const Fixture fixtures[] = {
      {"a.ppm", "", "rgb", ChannelLayout::Rgb},
      {"b.pgm", "-colorspace gray", "gray", ChannelLayout::Gray},
      {"c.pam", "-alpha set -channel A -evaluate set 40% +channel", "rgba", ChannelLayout::Rgba},
      {"d.pbm", "-colorspace gray -threshold 50%", "gray", ChannelLayout::Gray},
      {"e.ppm", "-compress none", "rgb", ChannelLayout::Rgb},
  };
  for (const auto& f : fixtures) {
    const std::string path = dir / f.file;
    ASSERT_TRUE(codec_test::run("convert " + src + " " + f.options + " " + path)) << f.file;
    ASSERT_TRUE(codec_test::run("convert " + path + " -depth 8 " + f.raw + ":" + path + ".raw"));
    auto r = decode_image(ImageFormat::Pnm, codec_test::read_file(path), kLimits);
    ASSERT_TRUE(r.ok()) << f.file << ": " << r.error().to_string();
    EXPECT_EQ(r->width, 37u);
    EXPECT_EQ(r->layout, f.layout) << f.file;
    EXPECT_EQ(r->pixels, codec_test::read_file(path + ".raw")) << f.file;
  }
}
