#include <gtest/gtest.h>

#include "codec_fixtures.h"
#include "codecs/codecs/readers_internal.h"
#include "codecs/decode.h"
#include "codecs/metadata.h"
#include "png_builder.h"

using namespace av::codecs;
using namespace codec_test;

namespace {

constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

CodecResult<DecodedImage> png(const std::vector<std::uint8_t>& file,
                              const DecodeLimits& l = kLimits) {
  return decode_image(ImageFormat::Png, file, l);
}

std::vector<std::uint8_t> be32v(std::uint32_t v) {
  std::vector<std::uint8_t> o;
  put_be32(o, v);
  return o;
}

std::string s(std::initializer_list<int> b) {
  std::string r;
  for (int c : b) r.push_back(static_cast<char>(c));
  return r;
}

}  // namespace

TEST(CodecPng, ColourTypesAndDepthsMapToLayouts) {
  PngParts one_bit{3, 1, 1, 0, {0xA0}};
  auto g = png(make_png(one_bit)).value();
  EXPECT_EQ(g.layout, ChannelLayout::Gray);
  EXPECT_EQ(g.pixels, (std::vector<std::uint8_t>{255, 0, 255}));

  PngParts pal{2, 1, 8, 3, {0, 1}};
  pal.before_idat = {png_chunk("PLTE", {10, 20, 30, 40, 50, 60})};
  auto rgb = png(make_png(pal)).value();
  EXPECT_EQ(rgb.layout, ChannelLayout::Rgb);
  EXPECT_EQ(rgb.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60}));
  pal.before_idat.push_back(png_chunk("tRNS", {128}));
  auto rgba = png(make_png(pal)).value();
  EXPECT_EQ(rgba.layout, ChannelLayout::Rgba);
  EXPECT_EQ(rgba.pixels, (std::vector<std::uint8_t>{10, 20, 30, 128, 40, 50, 60, 255}));

  PngParts rgb16{1, 1, 16, 2, {0x12, 0x34, 0, 1, 0xFF, 0xFE}};
  auto r16 = png(make_png(rgb16)).value();
  EXPECT_EQ(r16.sample, SampleFormat::U16);
  EXPECT_EQ(r16.pixels, (std::vector<std::uint8_t>{0x34, 0x12, 1, 0, 0xFE, 0xFF}));

  PngParts ga{1, 1, 8, 4, {7, 9}};
  EXPECT_EQ(png(make_png(ga))->layout, ChannelLayout::GrayA);
}

TEST(CodecPng, MetadataChunks) {
  PngParts p{1, 1, 8, 0, {5}};
  std::vector<std::uint8_t> phys = be32v(3780);
  auto y = be32v(3780);
  phys.insert(phys.end(), y.begin(), y.end());
  phys.push_back(1);
  const std::vector<std::uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3,
                                          0,   0,   0, 1,  0, 6, 0, 0, 0, 0, 0,    0};
  p.before_idat = {png_chunk("pHYs", phys)};
  p.after_idat = {png_chunk("eXIf", exif),
                  png_chunk("tEXt", text_chunk_data("Title", "Hello"))};
  auto keep = kLimits;
  keep.keep_orientation = true;
  auto im = png(make_png(p), keep).value();
  ASSERT_TRUE(im.metadata.dpi);
  EXPECT_NEAR(im.metadata.dpi->first, 96.012f, 1e-3);
  EXPECT_EQ(im.metadata.exif, exif);
  EXPECT_EQ(im.metadata.texts,
            (std::vector<std::pair<std::string, std::string>>{{"Title", "Hello"}}));
  phys.back() = 0;
  p.before_idat = {png_chunk("pHYs", phys)};
  EXPECT_FALSE(png(make_png(p))->metadata.dpi);
  // Without IEND the image still decodes; a cut-off trailing eXIf is absent.
  p.iend = false;
  auto file = make_png(p);
  file.resize(file.size() - 8);
  auto cut = png(file).value();
  EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{5}));
  EXPECT_TRUE(cut.metadata.texts.empty());
}

TEST(CodecPng, OrientationFromExifIsApplied) {
  PngParts p{3, 1, 8, 0, {1, 2, 3}};
  const std::vector<std::uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0,
                                          1,   0,   0,  0, 6, 0, 0, 0, 0, 0, 0,    0};
  p.before_idat = {png_chunk("eXIf", exif)};
  auto im = png(make_png(p)).value();
  EXPECT_EQ(im.width, 1u);
  EXPECT_EQ(im.height, 3u);
  EXPECT_EQ(exif_orientation(*im.metadata.exif), 1);
}

TEST(CodecPng, AnimationFrameCount) {
  for (bool default_in_animation : {true, false}) {
    PngParts p{1, 1, 8, 0, {5}};
    auto actl = be32v(3);
    auto plays = be32v(0);
    actl.insert(actl.end(), plays.begin(), plays.end());
    p.before_idat = {png_chunk("acTL", actl)};
    if (default_in_animation) p.before_idat.push_back(png_chunk("fcTL", std::vector<std::uint8_t>(26)));
    auto im = png(make_png(p)).value();
    ASSERT_EQ(im.notes.size(), 1u);
    EXPECT_EQ(im.notes[0], DecodeNote::first_frame_only(default_in_animation ? 3 : 4));
  }
}

TEST(CodecPng, ErrorsAndLimits) {
  PngParts big{1000, 1000, 8, 0, std::vector<std::uint8_t>(1000000)};
  const auto file = make_png(big);
  const DecodeLimits tight{kLimits.max_pixels, 7999999, 262144, 262144, false};
  EXPECT_EQ(png(file, tight).error().to_string(),
            "limit exceeded: 8000000 bytes exceed max_alloc 7999999");
  auto bad = file;
  bad[40] ^= 0xFF;  // inside IDAT: CRC error
  auto r = png(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, CodecError::Kind::Malformed);
  EXPECT_EQ(r.error().to_string().rfind("Png: malformed data: ", 0), 0u);
  auto truncated = std::vector<std::uint8_t>(file.begin(), file.begin() + 60);
  EXPECT_EQ(png(truncated).error().kind, CodecError::Kind::Malformed);
  // A huge compressed iCCP against a small memory limit.
  PngParts p{1, 1, 8, 0, {5}};
  std::vector<std::uint8_t> iccp = {'p', 0, 0};
  auto z = zlib_compress(std::vector<std::uint8_t>(1 << 20, 0));
  iccp.insert(iccp.end(), z.begin(), z.end());
  p.before_idat = {png_chunk("iCCP", iccp)};
  const DecodeLimits small{1 << 20, 1 << 16, 1024, 1024, false};
  auto icc = png(make_png(p), small);
  EXPECT_TRUE(icc.ok() || icc.error().kind == CodecError::Kind::LimitExceeded);
  if (icc.ok()) {
    EXPECT_FALSE(icc->icc_profile);
  }
  // Routed as JPEG, a PNG fails there: there is no retry.
  EXPECT_EQ(decode_image(ImageFormat::Jpeg, file, kLimits).error().format, ImageFormat::Jpeg);
}

TEST(CodecPngText, ChunksInGroupOrderWithBudget) {
  auto build = [](std::vector<std::vector<std::uint8_t>> chunks) {
    PngParts p{1, 1, 8, 0, {5}};
    p.after_idat = std::move(chunks);
    return make_png(p);
  };
  auto ztxt = [](const std::string& kw, const std::string& text, int method = 0) {
    auto d = text_chunk_data(kw, s({method}));
    auto z = zlib_compress({text.begin(), text.end()});
    d.insert(d.end(), z.begin(), z.end());
    return png_chunk("zTXt", d);
  };
  auto itxt = [](const std::string& kw, int flag, const std::string& lang,
                 const std::string& tkw, const std::string& text) {
    std::string body = s({flag, 0}) + lang + s({0}) + tkw + s({0});
    auto d = text_chunk_data(kw, body);
    if (flag == 1) {
      auto z = zlib_compress({text.begin(), text.end()});
      d.insert(d.end(), z.begin(), z.end());
    } else {
      d.insert(d.end(), text.begin(), text.end());
    }
    return png_chunk("iTXt", d);
  };
  auto bad_crc = png_chunk("tEXt", text_chunk_data("Bad", "x"));
  bad_crc.back() ^= 1;
  auto file = build({
      png_chunk("tEXt", text_chunk_data("A", "1")),
      bad_crc,
      png_chunk("tEXt", text_chunk_data(std::string(80, 'k'), "x")),
      png_chunk("tEXt", {'n', 'o', 'z', 'e', 'r', 'o'}),
      png_chunk("tEXt", text_chunk_data("B", s({'c', 'a', 'f', 0xE9}))),
      itxt("I", 1, "en", "t", "\xc3\xa9t\xc3\xa9"),
      itxt("Bad lang", 0, "\xff", "t", "x"),
      itxt("Bad tkw", 0, "en", "\xff", "x"),
      itxt("Bad text", 0, "en", "t", "\xff"),
      itxt("Bad flag", 2, "en", "t", "x"),
      ztxt("Z", "zipped"),
      ztxt("Zbad", "zipped", 1),
      png_chunk("tEXt", text_chunk_data("XML:com.rarev.xmp", "<x/>")),
  });
  ImageMetadata md;
  ASSERT_TRUE(read_png_text_chunks(file, file.size(), 1000, md).ok());
  EXPECT_EQ(md.texts, (std::vector<std::pair<std::string, std::string>>{
                          {"A", "1"}, {"B", "caf\xc3\xa9"}, {"Z", "zipped"}, {"I", "\xc3\xa9t\xc3\xa9"}}));
  EXPECT_EQ(md.xmp, "<x/>");
  // Budget: A (1+1), B (1+5), I (1+5), Z (1+6), XMP (17+4) = 42 bytes.
  ImageMetadata exact;
  EXPECT_TRUE(read_png_text_chunks(file, file.size(), 42, exact).ok());
  ImageMetadata less;
  EXPECT_EQ(read_png_text_chunks(file, file.size(), 41, less).error().to_string(),
            "limit exceeded: PNG decoded text metadata exceeds max_alloc");
  ImageMetadata zero;
  EXPECT_FALSE(read_png_text_chunks(file, file.size(), 0, zero).ok());
  // Nothing beyond the consumed length is read.
  ImageMetadata head;
  EXPECT_TRUE(read_png_text_chunks(file, 40, 0, head).ok());
  EXPECT_TRUE(head.texts.empty());
  // A bomb stops at the budget; a cut-off stream gives nothing.
  auto bomb = build({ztxt("Z", std::string(1 << 20, 'a'))});
  ImageMetadata b;
  EXPECT_FALSE(read_png_text_chunks(bomb, bomb.size(), 100000, b).ok());
  auto cut = text_chunk_data("Z", s({0}));
  auto z = zlib_compress(std::vector<std::uint8_t>(5000, 'q'));
  cut.insert(cut.end(), z.begin(), z.begin() + z.size() / 2);
  auto cut_file = build({png_chunk("zTXt", cut)});
  ImageMetadata c;
  EXPECT_TRUE(read_png_text_chunks(cut_file, cut_file.size(), 100000, c).ok());
  EXPECT_TRUE(c.texts.empty());
  // The PNG route uses max_alloc as the budget.
  const DecodeLimits small{1 << 20, 1 << 16, 1024, 1024, false};
  EXPECT_EQ(png(bomb, small).error().to_string(),
            "limit exceeded: PNG decoded text metadata exceeds max_alloc");
}

TEST(CodecPng, MatchesImageMagickFixtures) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  struct Fixture {
    std::string name, options, raw;
    ChannelLayout layout;
    SampleFormat sample;
  };
  const Fixture fixtures[] = {
      {"rgb8.png", "-depth 8", "rgb", ChannelLayout::Rgb, SampleFormat::U8},
      {"rgba16.png", "-alpha set -channel A -fx 'i/w' +channel -depth 16", "rgba",
       ChannelLayout::Rgba, SampleFormat::U16},
      {"gray-interlaced.png", "-colorspace gray -depth 8 -interlace PNG", "gray",
       ChannelLayout::Gray, SampleFormat::U8},
      {"palette.png", "-colors 16 -type Palette -depth 8 PNG8:", "rgb", ChannelLayout::Rgb,
       SampleFormat::U8},
  };
  for (const auto& f : fixtures) {
    const std::string path = dir / f.name;
    const bool png8 = f.options.find("PNG8:") != std::string::npos;
    std::string opts = f.options;
    if (png8) opts = opts.substr(0, opts.find("PNG8:"));
    ASSERT_TRUE(run("convert -size 41x29 gradient:orange-navy -attenuate 0.4 +noise Gaussian " +
                    opts + " " + (png8 ? "PNG8:" : "") + path))
        << f.name;
    const std::string depth = f.sample == SampleFormat::U16 ? "16" : "8";
    ASSERT_TRUE(run("convert " + path + " -depth " + depth + " -endian LSB " + f.raw + ":" +
                    path + ".raw"));
    auto r = png(read_file(path));
    ASSERT_TRUE(r.ok()) << f.name << ": " << r.error().to_string();
    EXPECT_EQ(r->layout, f.layout) << f.name;
    EXPECT_EQ(r->sample, f.sample) << f.name;
    EXPECT_EQ(r->pixels, read_file(path + ".raw")) << f.name;
  }
}
