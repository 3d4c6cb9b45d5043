#include <gtest/gtest.h>

#include "codec_fixtures.h"
#include "codecs/codecs/heif_glue.h"
#include "codecs/decode.h"

using namespace av::codecs;
using namespace codec_test;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

}  // namespace

TEST(CodecHeif, MatchesHeifConvert) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("heif-convert");
  REQUIRE_TOOL("convert");
  TempDir dir;
  struct Fixture {
    std::string name, source, enc;
    ChannelLayout layout;
  };
  const Fixture fixtures[] = {
      {"rgb.heic", "-size 40x30 gradient:red-blue -depth 8", "-q 90", ChannelLayout::Rgb},
      {"rgba.heic", "-size 40x30 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel -depth 8",
       "-q 90", ChannelLayout::Rgba},
  };
  for (const auto& f : fixtures) {
    const std::string png = dir / (f.name + ".src.png");
    const std::string heic = dir / f.name;
    const std::string back = dir / (f.name + ".png");
    ASSERT_TRUE(run("convert " + f.source + " " + png));
    ASSERT_TRUE(run("heif-enc " + f.enc + " " + png + " -o " + heic)) << f.name;
    ASSERT_TRUE(run("heif-convert " + heic + " " + back));
    const auto file = read_file(heic);
    EXPECT_EQ(detect_image_format(file), ImageFormat::Heif);
    auto r = decode_image(ImageFormat::Heif, file, kLimits);
    ASSERT_TRUE(r.ok()) << f.name << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.name;
    EXPECT_EQ(r->sample, SampleFormat::U8);
    auto ref = decode_image(ImageFormat::Png, read_file(back), kLimits)
                   .value()
                   .convert(f.layout, SampleFormat::U8);
    EXPECT_EQ(r->width, ref.width);
    EXPECT_EQ(r->pixels, ref.pixels) << f.name;
  }
}

TEST(CodecHeif, HighBitDepthIsU16) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string png = dir / "src16.png";
  ASSERT_TRUE(run("convert -size 40x30 gradient:white-gray -depth 16 " + png));
  ASSERT_TRUE(run("heif-enc -q 90 " + png + " -o " + dir / "x.heic"));
  auto r = decode_image(ImageFormat::Heif, read_file(dir / "x.heic"), kLimits).value();
  EXPECT_EQ(r.sample, SampleFormat::U16);
  EXPECT_GT(r.sample_f32(0), 0.98f);  // white stays near full scale at 16 bits
}

TEST(CodecHeif, LimitsAndErrors) {
  REQUIRE_TOOL("heif-enc");
  REQUIRE_TOOL("convert");
  TempDir dir;
  ASSERT_TRUE(run("convert -size 40x30 xc:gray " + dir / "g.png"));
  ASSERT_TRUE(run("heif-enc " + dir / "g.png" + " -o " + dir / "g.heic"));
  const auto file = read_file(dir / "g.heic");
  const DecodeLimits small{1000, 1 << 20, 4096, 4096, false};
  EXPECT_EQ(decode_image(ImageFormat::Heif, file, small).error().to_string(),
            "limit exceeded: 1200 pixels exceed max 1000");
  const HeifInfo info = heif_probe(file).value();
  EXPECT_EQ(info.display_width, 40u);
  EXPECT_EQ(info.stored_width, 40u);
  auto limited = heif_decode(file, HeifRequest{100, true});
  EXPECT_EQ(limited.error().kind, 1);
  EXPECT_EQ(limited.error().message, "image would be 1200 pixels, above the 100 pixel limit");
}

TEST(CodecHeif, BrokenFilesFailAsValues) {
  // An ftyp box alone: no meta box.
  std::vector<std::uint8_t> ftyp = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                    0, 0, 0, 0, 'm', 'i', 'f', '1'};
  auto r = decode_image(ImageFormat::Heif, ftyp, kLimits);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(),
            "Heif: this file holds an image sequence; only HEIF still images can be opened");
  auto junk = decode_image(ImageFormat::Heif, std::vector<std::uint8_t>(40, 7), kLimits);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().format, ImageFormat::Heif);
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{1, "x"}).to_string(), "limit exceeded: x");
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{0, "y"}).to_string(), "Heif: y");
  EXPECT_EQ(heif_error_to_codec_error(HeifGlueError{2, "z"}).to_string(),
            "Heif: malformed data: z");
}
