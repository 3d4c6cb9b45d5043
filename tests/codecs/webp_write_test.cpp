#include <gtest/gtest.h>

#include <webp/decode.h>

#include <cmath>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/codecs/writers_internal.h"
#include "encode_fixtures.h"

using namespace av::codecs;
using namespace encode_test;

namespace {

using L = ChannelLayout;
using S = SampleFormat;

struct RiffChunk {
  std::string fourcc;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> payload;
};

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// The chunks after "WEBP"; checks the RIFF size and the padding on the way.
std::vector<RiffChunk> riff_chunks(const std::vector<std::uint8_t>& f) {
  std::vector<RiffChunk> out;
  EXPECT_TRUE(starts_with(f, "RIFF"));
  EXPECT_EQ(le32(&f[4]), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "WEBP");
  std::size_t pos = 12;
  while (pos + 8 <= f.size()) {
    RiffChunk c;
    c.fourcc.assign(f.begin() + static_cast<std::ptrdiff_t>(pos),
                    f.begin() + static_cast<std::ptrdiff_t>(pos + 4));
    c.size = le32(&f[pos + 4]);
    EXPECT_LE(pos + 8 + c.size, f.size());
    c.payload.assign(f.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                     f.begin() + static_cast<std::ptrdiff_t>(pos + 8 + c.size));
    if (c.size % 2) {
      EXPECT_EQ(f[pos + 8 + c.size], 0) << c.fourcc << " padding";
    }
    pos += 8 + c.size + c.size % 2;
    out.push_back(std::move(c));
  }
  EXPECT_EQ(pos, f.size());
  return out;
}

std::string chunk_list(const std::vector<RiffChunk>& cs) {
  std::string s;
  for (const auto& c : cs) s += (s.empty() ? "" : ",") + c.fourcc;
  return s;
}

EncodeOptions lossy(std::uint8_t quality = 80) {
  EncodeOptions o;
  o.lossless = false;
  o.webp_quality = quality;
  return o;
}

std::vector<std::uint8_t> encode_ok(const DecodedImage& img, const EncodeOptions& o) {
  auto r = encode_image(img, ImageFormat::WebP, o);
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

DecodedImage with_metadata(DecodedImage img, bool icc, bool exif, bool xmp) {
  if (icc) img.icc_profile = srgb_icc();
  if (exif) {
    // A little-endian TIFF header with one entry: Orientation = 6.
    img.metadata.exif = std::vector<std::uint8_t>{
        'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  if (xmp) img.metadata.xmp = "<x:xmpmeta tiff:Orientation=\"6\"/>";
  return img;
}

double psnr_rgb(const DecodedImage& a, const DecodedImage& b) {
  double se = 0;
  std::size_t n = 0;
  const std::uint32_t ca = channel_count(a.layout), cb = channel_count(b.layout);
  for (std::size_t p = 0; p < std::size_t{a.width} * a.height; ++p) {
    for (int c = 0; c < 3; ++c) {
      const double d = double(a.pixels[p * ca + c]) - b.pixels[p * cb + c];
      se += d * d;
      ++n;
    }
  }
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// A smooth image that lossy coding keeps well.
DecodedImage smooth_image(std::uint32_t w, std::uint32_t h, L layout) {
  std::vector<float> v;
  const std::uint32_t n = channel_count(layout);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t c = 0; c < n; ++c) {
        const float base = c == 3 ? 1.0f : 0.2f + 0.6f * (float(x) / w) * (c + 1) / 3.0f;
        v.push_back(std::min(1.0f, base + 0.1f * float(y) / h));
      }
    }
  }
  return DecodedImage::from_f32_samples(w, h, layout, S::U8, v).value();
}

}  // namespace

TEST(WebPWriter, LosslessRoundTripsEveryLayoutAndDepth) {
  for (L layout : {L::Gray, L::GrayA, L::Rgb, L::Rgba}) {
    for (S sample : {S::U8, S::U16}) {
      SCOPED_TRACE(std::string(channel_layout_name(layout)) + " " +
                   std::string(sample_format_name(sample)));
      const DecodedImage img = pattern_image(19, 7, layout, sample);
      const DecodedImage back = decode_ok(encode_ok(img, {}));
      const EncodeTarget t = encode_target(sample, layout, ImageFormat::WebP);
      EXPECT_EQ(back.pixels, img.convert(t.layout, t.sample).pixels);
    }
  }
}

TEST(WebPWriter, LossyDecodesCloseToTheSourceInProcessAndWithDwebp) {
  const DecodedImage img = smooth_image(67, 45, L::Rgb);
  const auto file = encode_ok(img, lossy(90));
  int w = 0, h = 0;
  ASSERT_TRUE(WebPGetInfo(file.data(), file.size(), &w, &h));
  EXPECT_EQ(w, 67);
  EXPECT_EQ(h, 45);
  const DecodedImage back = decode_ok(file);
  EXPECT_GT(psnr_rgb(img, back), 35.0);

  REQUIRE_TOOL("dwebp");
  codec_test::TempDir dir;
  codec_test::write_file(dir / "a.webp", file);
  ASSERT_TRUE(codec_test::run("dwebp " + dir / "a.webp" + " -ppm -o " + dir / "a.ppm"));
  const auto ppm = codec_test::read_file(dir / "a.ppm");
  EXPECT_TRUE(starts_with(ppm, "P6\n67 45\n255\n"));
}

TEST(WebPWriter, ChunkLayoutByContentAndRoute) {
  struct Case {
    const char* name;
    L layout;
    bool icc, exif, xmp, lossless;
    std::uint8_t alpha254;  // 1: one pixel of alpha 254
    const char* chunks;
    int flags;  // -1: simple form
  };
  const Case cases[] = {
      {"opaque RGBA lossy", L::Rgba, false, false, false, false, 0, "VP8 ", -1},
      {"opaque RGBA lossless", L::Rgba, false, false, false, true, 0, "VP8L", -1},
      {"one translucent pixel lossy", L::Rgba, false, false, false, false, 1, "VP8X,ALPH,VP8 ",
       0x10},
      {"translucent lossless stays simple", L::Rgba, false, false, false, true, 1, "VP8L", -1},
      {"RGB with everything lossy", L::Rgb, true, true, true, false, 0, "VP8X,ICCP,VP8 ,EXIF,XMP ",
       0x2C},
      {"RGB with everything lossless", L::Rgb, true, true, true, true, 0,
       "VP8X,ICCP,VP8L,EXIF,XMP ", 0x2C},
      {"alpha and ICC lossy", L::Rgba, true, false, false, false, 1, "VP8X,ICCP,ALPH,VP8 ", 0x30},
      {"RGBA with XMP lossless", L::Rgba, false, false, true, true, 0, "VP8X,VP8L,XMP ", 0x14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage img = with_metadata(smooth_image(9, 5, c.layout), c.icc, c.exif, c.xmp);
    if (c.alpha254) img.pixels[4 * 7 + 3] = 254;
    EncodeOptions o = c.lossless ? EncodeOptions{} : lossy();
    const auto file = encode_ok(img, o);
    const auto chunks = riff_chunks(file);
    EXPECT_EQ(chunk_list(chunks), c.chunks);
    if (c.flags >= 0) {
      ASSERT_EQ(chunks[0].payload.size(), 10u);
      EXPECT_EQ(chunks[0].payload[0], c.flags);
      EXPECT_EQ(chunks[0].payload[4] | chunks[0].payload[5] << 8, 8);  // width - 1
      EXPECT_EQ(chunks[0].payload[7], 4);                              // height - 1
    }
    for (const auto& ch : chunks) {
      if (ch.fourcc == "ALPH") {
        ASSERT_EQ(ch.payload.size(), 1u + 9 * 5);
        EXPECT_EQ(ch.payload[0], 0);
        EXPECT_EQ(ch.payload[1 + 7], 254);
      }
      if (ch.fourcc == "EXIF") {
        EXPECT_EQ(ch.payload[18], 1) << "orientation reset";
      }
      if (ch.fourcc == "XMP ") {
        EXPECT_NE(std::string(ch.payload.begin(), ch.payload.end()).find("Orientation=\"1\""),
                  std::string::npos);
      }
    }
    // The alpha survives the lossy route through libwebp's decoder.
    if (c.alpha254 && !c.lossless) {
      EXPECT_EQ(decode_ok(file).pixels[4 * 7 + 3], 254);
    }
  }
}

TEST(WebPWriter, OptionsDropMetadataAndEmptyBlocksDifferByRoute) {
  const DecodedImage img = with_metadata(smooth_image(6, 4, L::Rgb), true, true, true);
  for (bool lossless : {false, true}) {
    EncodeOptions o = lossless ? EncodeOptions{} : lossy();
    o.write_metadata = false;
    EXPECT_EQ(chunk_list(riff_chunks(encode_ok(img, o))),
              lossless ? "VP8X,ICCP,VP8L" : "VP8X,ICCP,VP8 ");
    o.embed_icc = false;
    EXPECT_EQ(chunk_list(riff_chunks(encode_ok(img, o))), lossless ? "VP8L" : "VP8 ");
  }
  // A present but empty EXIF block: stored (size 0, flag 0x08) by the lossy
  // route only.
  DecodedImage empty = smooth_image(1, 3, L::Rgb);
  empty.metadata.exif = std::vector<std::uint8_t>{};
  const auto lossy_chunks = riff_chunks(encode_ok(empty, lossy()));
  EXPECT_EQ(chunk_list(lossy_chunks), "VP8X,VP8 ,EXIF");
  EXPECT_EQ(lossy_chunks[0].payload[0], 0x08);
  EXPECT_EQ(lossy_chunks[0].payload[4], 0);  // width 1 is written as 0
  EXPECT_EQ(lossy_chunks[2].size, 0u);
  EXPECT_EQ(chunk_list(riff_chunks(encode_ok(empty, {}))), "VP8L");
}

TEST(WebPWriter, SideLimitsOfBothRoutes) {
  // libwebp and the VP8 frame stop at 16383 a side; the dispatcher lets
  // 16384 through and refuses beyond it.
  const DecodedImage wide = pattern_image(16384, 1, L::Rgb, S::U8);
  auto lossless_r = encode_image(wide, ImageFormat::WebP, {});
  ASSERT_FALSE(lossless_r.ok());
  EXPECT_EQ(lossless_r.error(),
            CodecError::encode_failed(ImageFormat::WebP,
                                      "lossless WebP holds at most 16383 pixels per side"));
  auto lossy_r = encode_image(wide, ImageFormat::WebP, lossy());
  ASSERT_FALSE(lossy_r.ok());
  EXPECT_EQ(lossy_r.error(),
            CodecError::encode_failed(ImageFormat::WebP,
                                      "lossy WebP holds at most 16383 pixels per side"));
  const DecodedImage wider = pattern_image(16385, 1, L::Rgb, S::U8);
  EXPECT_EQ(encode_image(wider, ImageFormat::WebP, {}).error().message,
            "dimensions exceed 16384x16384");
  const DecodedImage edge = pattern_image(16383, 2, L::Rgb, S::U8);
  for (const EncodeOptions& o : {EncodeOptions{}, lossy(50)}) {
    const auto file = encode_ok(edge, o);
    int w = 0, h = 0;
    ASSERT_TRUE(WebPGetInfo(file.data(), file.size(), &w, &h));
    EXPECT_EQ(w, 16383);
  }
}

TEST(WebPWriter, LosslessRefusesCmyk) {
  const DecodedImage cmyk = pattern_image(4, 4, L::Cmyk, S::U8);
  auto r = encode_webp(cmyk, S::U8, L::Cmyk, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), CodecError::encode_failed(ImageFormat::WebP, "unsupported layout Cmyk"));
  // Through the dispatcher CMYK becomes RGB first.
  EXPECT_TRUE(encode_image(cmyk, ImageFormat::WebP, {}).ok());
}
