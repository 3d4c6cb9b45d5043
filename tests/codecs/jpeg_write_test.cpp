#include <gtest/gtest.h>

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

std::vector<std::uint8_t> encode_ok(const DecodedImage& img, EncodeOptions options = {}) {
  auto r = encode_image(img, ImageFormat::Jpeg, options);
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

// "APP0 APP14 APP1 ..." up to the frame header (SOF0 and the rest are left out).
std::string app_markers(const std::vector<std::uint8_t>& file) {
  std::string s;
  for (const auto& seg : jpeg_segments(file)) {
    if (seg.marker < 0xE0 || seg.marker > 0xEF) continue;
    s += (s.empty() ? "APP" : " APP") + std::to_string(seg.marker - 0xE0);
  }
  return s;
}

const JpegSegment& find_segment(const std::vector<JpegSegment>& segs, std::uint8_t marker) {
  for (const auto& s : segs) {
    if (s.marker == marker) return s;
  }
  throw std::runtime_error("segment missing");
}

// The sampling bytes (h << 4 | v) of the SOF0 components.
std::vector<std::uint8_t> sampling(const std::vector<std::uint8_t>& file) {
  const auto segs = jpeg_segments(file);
  const auto& sof = find_segment(segs, 0xC0);
  std::vector<std::uint8_t> out;
  for (int c = 0; c < sof.data[5]; ++c) out.push_back(sof.data[6 + 3 * c + 1]);
  return out;
}

}  // namespace

TEST(JpegWriter, SegmentsInTheirFixedOrder) {
  DecodedImage img = pattern_image(16, 16, L::Rgb, S::U8);
  img.metadata.exif = std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  img.metadata.xmp = "<x:xmpmeta/>";
  img.icc_profile = std::vector<std::uint8_t>(70000, 3);
  const auto file = encode_ok(img);
  EXPECT_EQ(app_markers(file), "APP0 APP1 APP1 APP2 APP2");
  const auto segs = jpeg_segments(file);
  EXPECT_TRUE(starts_with(segs[0].data, std::string_view("JFIF\0\x01\x02", 7)));
  EXPECT_TRUE(starts_with(segs[1].data, std::string_view("Exif\0\0II", 8)));
  EXPECT_TRUE(starts_with(segs[2].data, std::string_view("http://ns.adobe.com/xap/1.0/\0<x:", 32)));
  EXPECT_TRUE(starts_with(segs[3].data, std::string_view("ICC_PROFILE\0\x01\x02", 14)));
  EXPECT_EQ(segs[3].data.size(), 14u + 65519u);
  EXPECT_TRUE(starts_with(segs[4].data, std::string_view("ICC_PROFILE\0\x02\x02", 14)));
  EXPECT_EQ(segs[4].data.size(), 14u + 4481u);
  EXPECT_EQ(decode_ok(file).icc_profile, img.icc_profile);

  EncodeOptions no_meta;
  no_meta.write_metadata = false;
  img.metadata.dpi = std::pair{300.0f, 300.0f};
  const auto bare = encode_ok(img, no_meta);
  EXPECT_EQ(app_markers(bare), "APP0 APP2 APP2");
  const auto bare_segments = jpeg_segments(bare);
  EXPECT_EQ(bare_segments[0].data[7], 0) << "no density unit";
}

TEST(JpegWriter, CmykIsInvertedBehindTheRarevSegment) {
  const std::vector<std::uint8_t> cmyk = {0, 64, 128, 255};
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), cmyk.begin(), cmyk.end());
  const DecodedImage img = DecodedImage::from_raw(8, 8, L::Cmyk, S::U8, pixels).value();
  const auto file = encode_ok(img);
  EXPECT_EQ(app_markers(file), "APP0 APP14");
  EXPECT_EQ(jpeg_segments(file)[1].data,
            (std::vector<std::uint8_t>{'R', 'a', 'r', 'e', 'v', 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sampling(file), (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0x11}));
  const DecodedImage back = decode_ok(file);
  ASSERT_EQ(back.layout, L::Cmyk);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.pixels[c], cmyk[c], 2) << c;
}

TEST(JpegWriter, DensityFromResolution) {
  struct Case {
    float x, y;
    std::uint8_t unit;
    std::uint16_t dx, dy;
  };
  const Case cases[] = {{299.6f, 300.4f, 1, 300, 300},
                        {0.5f, 300, 0, 1, 1},
                        {100000, 72, 1, 65535, 72},
                        {1.0f, 1.0f, 1, 1, 1}};
  for (const Case& c : cases) {
    DecodedImage img = pattern_image(8, 8, L::Gray, S::U8);
    img.metadata.dpi = std::pair{c.x, c.y};
    const auto app0 = jpeg_segments(encode_ok(img))[0].data;
    EXPECT_EQ(app0[7], c.unit) << c.x;
    EXPECT_EQ((app0[8] << 8) | app0[9], c.dx) << c.x;
    EXPECT_EQ((app0[10] << 8) | app0[11], c.dy) << c.x;
  }
}

TEST(JpegWriter, QualityClampsAndChromaSampling) {
  const DecodedImage rgb = pattern_image(32, 16, L::Rgb, S::U8);
  const auto with_quality = [&](std::uint8_t q) {
    EncodeOptions o;
    o.quality = q;
    return encode_ok(rgb, o);
  };
  EXPECT_EQ(with_quality(0), with_quality(1));
  EXPECT_EQ(with_quality(255), with_quality(100));
  EXPECT_NE(with_quality(50), with_quality(90));

  struct Case {
    L layout;
    std::uint8_t chroma;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {{L::Rgb, 1, {0x22, 0x11, 0x11}},
                        {L::Rgb, 0, {0x11, 0x11, 0x11}},
                        {L::Rgb, 2, {0x11, 0x11, 0x11}},
                        {L::Rgba, 1, {0x22, 0x11, 0x11}},
                        {L::Gray, 1, {0x11}},
                        {L::GrayA, 1, {0x11}}};
  for (const Case& c : cases) {
    EncodeOptions o;
    o.chroma_subsampling = c.chroma;
    EXPECT_EQ(sampling(encode_ok(pattern_image(8, 8, c.layout, S::U8), o)), c.expected)
        << channel_layout_name(c.layout) << " " << int(c.chroma);
  }
}

TEST(JpegWriter, Refusals) {
  const EncodeOptions o;
  const DecodedImage rgba = pattern_image(2, 2, L::Rgba, S::U8);
  EXPECT_EQ(encode_jpeg(rgba, S::U8, L::Rgba, o).error().to_string(),
            "Jpeg: encode failed: unsupported layout Rgba");
  EXPECT_TRUE(encode_jpeg(rgba, S::U8, L::Rgb, o).ok());

  const DecodedImage wide = pattern_image(65536, 1, L::Gray, S::U8);
  EXPECT_EQ(encode_jpeg(wide, S::U8, L::Gray, o).error().to_string(),
            "Jpeg: encode failed: JPEG dimensions are limited to 65535");
  EXPECT_EQ(encode_image(wide, ImageFormat::Jpeg, o).error().to_string(),
            "Jpeg: encode failed: dimensions exceed 65535x65535");
  // The library's own limit lies below ours: its error names it.
  const auto over = encode_jpeg(pattern_image(65501, 1, L::Gray, S::U8), S::U8, L::Gray, o);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind, CodecError::Kind::EncodeFailed);
  EXPECT_NE(over.error().message.find("65500"), std::string::npos) << over.error().message;
  EXPECT_TRUE(encode_jpeg(pattern_image(65500, 1, L::Gray, S::U8), S::U8, L::Gray, o).ok());

  DecodedImage big_icc = pattern_image(2, 2, L::Rgb, S::U8);
  big_icc.icc_profile = std::vector<std::uint8_t>(16641827, 0);
  EXPECT_EQ(encode_image(big_icc, ImageFormat::Jpeg, o).error().to_string(),
            "Jpeg: encode failed: ICC profile exceeds maximum allowed data length: 16641827");
}

TEST(JpegWriter, ExternalDecoderAcceptsTheOutput) {
  REQUIRE_TOOL("djpeg");
  codec_test::TempDir dir;
  for (L layout : {L::Gray, L::Rgb, L::Cmyk}) {
    DecodedImage img = pattern_image(33, 17, layout, S::U8);
    img.icc_profile = srgb_icc();
    img.metadata.xmp = "<x/>";
    codec_test::write_file(dir / "a.jpg", encode_ok(img));
    EXPECT_TRUE(codec_test::run("djpeg -outfile " + (dir / "a.ppm") + " " + (dir / "a.jpg")))
        << channel_layout_name(layout);
  }
}
