#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "codec_fixtures.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/decode.h"

using namespace av::codecs;
using namespace codec_test;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

std::vector<std::uint8_t> raw_of(const std::string& path, const std::string& map) {
  EXPECT_TRUE(run("convert '" + path + "' -depth 8 " + map + ":" + path + ".raw"));
  return read_file(path + ".raw");
}

std::vector<std::uint8_t> gif_with_frames(int frames, bool trailer) {
  // 2x1 screen, global table of two colours, each frame a 1x1 LZW image.
  std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                 255, 0, 0, 0, 0, 255};
  for (int i = 0; i < frames; ++i) {
    const std::vector<std::uint8_t> frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                             2, 2, 0x4C, 0x01, 0};
    g.insert(g.end(), frame.begin(), frame.end());
  }
  if (trailer) g.push_back(0x3B);
  return g;
}

}  // namespace

TEST(CodecGifFrames, CountsImagesToTheTrailer) {
  EXPECT_EQ(count_gif_frames(gif_with_frames(2, true)), DecodeNote::first_frame_only(2));
  EXPECT_EQ(count_gif_frames(gif_with_frames(3, false)),
            DecodeNote::first_frame_only(std::nullopt));
  EXPECT_EQ(count_gif_frames(gif_with_frames(1, true)), std::nullopt);
  EXPECT_EQ(count_gif_frames(std::vector<std::uint8_t>(10, 0)), std::nullopt);
  auto g = decode_image(ImageFormat::Gif, gif_with_frames(3, true), kLimits).value();
  EXPECT_EQ(g.layout, ChannelLayout::Rgba);
  EXPECT_EQ(g.pixels, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
  EXPECT_EQ(g.notes, (std::vector<DecodeNote>{DecodeNote::first_frame_only(3)}));
}

TEST(CodecLibraryRoutes, MatchImageMagickFixtures) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  struct Fixture {
    std::string file, options, map;
    ImageFormat format;
    ChannelLayout layout;
  };
  const std::string src = "-size 23x17 gradient:orange-teal";
  const Fixture fixtures[] = {
      {"a.bmp", src + " -type TrueColor", "rgb", ImageFormat::Bmp, ChannelLayout::Rgb},
      {"b.bmp", src + " -alpha set -channel A -fx 'j/h' +channel -define bmp:format=bmp4",
       "rgba", ImageFormat::Bmp, ChannelLayout::Rgba},
      {"e.gif", src + " -alpha set -channel A -fx 'i>10' +channel", "rgba", ImageFormat::Gif,
       ChannelLayout::Rgba},
      {"f.ico", src + " -alpha set", "rgba", ImageFormat::Ico, ChannelLayout::Rgba},
      {"g.ico", "-size 256x256 gradient:red-blue -alpha set", "rgba", ImageFormat::Ico,
       ChannelLayout::Rgba},
  };
  for (const auto& f : fixtures) {
    const std::string path = dir / f.file;
    ASSERT_TRUE(run("convert " + f.options + " " + path)) << f.file;
    const auto file = read_file(path);
    EXPECT_EQ(detect_image_format(file), f.format) << f.file;
    auto r = decode_image(f.format, file, kLimits);
    ASSERT_TRUE(r.ok()) << f.file << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.file;
    EXPECT_EQ(r->pixels, raw_of(path, f.map)) << f.file;
  }
}

// ImageMagick's own TGA files store their rows top-down while the header
// says bottom-up; netpbm writes them as the format says.
TEST(CodecLibraryRoutes, TgaFromNetpbm) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("ppmtotga");
  TempDir dir;
  const std::string ppm = dir / "src.ppm";
  ASSERT_TRUE(run("convert -size 23x17 gradient:orange-teal -depth 8 " + ppm));
  const auto src = decode_image(ImageFormat::Pnm, read_file(ppm), kLimits).value();
  for (const std::string opt : {"-rgb -norle", "-rgb"}) {
    const std::string tga = dir / "x.tga";
    ASSERT_TRUE(run("ppmtotga " + opt + " " + ppm + " > " + tga));
    auto r = decode_image(ImageFormat::Tga, read_file(tga), kLimits);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->pixels, src.pixels) << opt;
  }
}

TEST(CodecLibraryRoutes, AnimatedGifFirstFrame) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string path = dir / "anim.gif";
  ASSERT_TRUE(run("convert -size 9x7 xc:red xc:lime xc:blue -loop 0 " + path));
  auto r = decode_image(ImageFormat::Gif, read_file(path), kLimits).value();
  EXPECT_EQ(r.pixels, raw_of(path + "[0]", "rgba"));
  EXPECT_EQ(r.notes, (std::vector<DecodeNote>{DecodeNote::first_frame_only(3)}));
}

TEST(CodecLibraryRoutes, RadianceHdrIsRgbF32) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string path = dir / "x.hdr";
  ASSERT_TRUE(run("convert -size 4x3 xc:'rgb(255,128,0)' " + path));
  auto r = decode_image(ImageFormat::Hdr, read_file(path), kLimits).value();
  EXPECT_EQ(r.layout, ChannelLayout::Rgb);
  EXPECT_EQ(r.sample, SampleFormat::F32);
  const auto v = r.to_f32_samples();
  EXPECT_NEAR(v[0], 1.0f, 0.01f);
  EXPECT_NEAR(v[2], 0.0f, 0.01f);
}

TEST(CodecLibraryRoutes, HdrZeroRunCountFailsInsteadOfHanging) {
  std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n";
  hdr += std::string("\x02\x02\x00\x08\x00", 5);
  auto r = decode_image(ImageFormat::Hdr, bytes(hdr), kLimits);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "Hdr: malformed data: corrupt");
}

TEST(CodecLibraryRoutes, QoiHandMade) {
  // 2x1 RGBA: one RGBA op, one RGB op, then the end marker.
  std::vector<std::uint8_t> q = {'q', 'o', 'i', 'f', 0, 0, 0, 2, 0, 0, 0, 1, 4, 0,
                                 0xFF, 10, 20, 30, 40, 0xFE, 50, 60, 70,
                                 0, 0, 0, 0, 0, 0, 0, 1};
  auto r = decode_image(ImageFormat::Qoi, q, kLimits).value();
  EXPECT_EQ(r.layout, ChannelLayout::Rgba);
  EXPECT_EQ(r.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 40}));
  q[12] = 3;
  EXPECT_EQ(decode_image(ImageFormat::Qoi, q, kLimits)->layout, ChannelLayout::Rgb);
  // Limits fire on the header before the library allocates.
  q[4] = 0x10;
  const DecodeLimits small{1 << 20, 1 << 20, 4096, 4096, false};
  EXPECT_EQ(decode_image(ImageFormat::Qoi, q, small).error().to_string(),
            "limit exceeded: dimensions 268435458x1 exceed max 4096x4096");
}

TEST(CodecLibraryRoutes, ErrorsNameTheRoutedFormat) {
  const std::vector<std::uint8_t> junk(64, 0x42);
  for (ImageFormat f : {ImageFormat::Gif, ImageFormat::Bmp, ImageFormat::Tga, ImageFormat::Ico,
                        ImageFormat::Qoi, ImageFormat::Hdr, ImageFormat::WebP}) {
    auto r = decode_image(f, junk, kLimits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, CodecError::Kind::Malformed) << format_name(f);
    EXPECT_EQ(r.error().format, f);
  }
  // A BMP routed as TGA is not decoded as BMP.
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  bmp.resize(64, 0);
  EXPECT_FALSE(decode_image(ImageFormat::Tga, bmp, kLimits).ok());
  EXPECT_EQ(decode_image(ImageFormat::Avif, junk, kLimits).error().to_string(),
            "Avif: decoding is not available for this format");
}

TEST(CodecWebP, MatchesDwebp) {
  REQUIRE_TOOL("cwebp");
  REQUIRE_TOOL("convert");
  TempDir dir;
  const std::string png = dir / "src.png";
  ASSERT_TRUE(run("convert -size 31x19 gradient:gold-purple -alpha set -channel A -fx 'i/w' "
                  "+channel " + png));
  struct Fixture {
    std::string name, options;
    ChannelLayout layout;
  };
  const Fixture fixtures[] = {
      {"lossless.webp", "-lossless", ChannelLayout::Rgba},
      {"lossy.webp", "-q 80 -noalpha", ChannelLayout::Rgb},
  };
  for (const auto& f : fixtures) {
    const std::string path = dir / f.name;
    ASSERT_TRUE(run("cwebp " + f.options + " " + png + " -o " + path));
    ASSERT_TRUE(run("dwebp " + path + " -pam -o " + path + ".pam"));
    auto r = decode_image(ImageFormat::WebP, read_file(path), kLimits);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.name;
    auto ref = decode_image(ImageFormat::Pnm, read_file(path + ".pam"), kLimits)
                   .value()
                   .convert(f.layout, SampleFormat::U8);
    EXPECT_EQ(r->pixels, ref.pixels) << f.name;
    EXPECT_TRUE(r->notes.empty());
  }
}

TEST(CodecWebP, AnimationAndMetadataChunks) {
  REQUIRE_TOOL("img2webp");
  REQUIRE_TOOL("webpmux");
  REQUIRE_TOOL("convert");
  TempDir dir;
  std::string frames;
  for (int i = 0; i < 5; ++i) {
    const std::string f = dir / ("f" + std::to_string(i) + ".png");
    ASSERT_TRUE(run("convert -size 8x6 xc:'rgb(" + std::to_string(i * 50) + ",0,0)' " + f));
    frames += " " + f;
  }
  const std::string anim = dir / "anim.webp";
  ASSERT_TRUE(run("img2webp -lossless" + frames + " -o " + anim));
  auto r = decode_image(ImageFormat::WebP, read_file(anim), kLimits).value();
  EXPECT_EQ(r.notes, (std::vector<DecodeNote>{DecodeNote::first_frame_only(5)}));
  EXPECT_EQ(r.width, 8u);
  EXPECT_EQ(r.pixels[0], 0);

  const std::string still = dir / "still.webp";
  ASSERT_TRUE(run("convert -size 4x4 xc:white " + still));
  write_file(dir / "icc.bin", bytes("ICCDATA"));
  write_file(dir / "xmp.bin", bytes("\xff\xfe"));
  const std::string tagged = dir / "tagged.webp";
  ASSERT_TRUE(run("webpmux -set icc " + dir / "icc.bin" + " " + still + " -o " + dir / "t1.webp"));
  ASSERT_TRUE(run("webpmux -set xmp " + dir / "xmp.bin" + " " + dir / "t1.webp" + " -o " + tagged));
  auto t = decode_image(ImageFormat::WebP, read_file(tagged), kLimits).value();
  EXPECT_EQ(t.icc_profile, bytes("ICCDATA"));
  EXPECT_FALSE(t.metadata.xmp);
  EXPECT_TRUE(t.notes.empty());
}
