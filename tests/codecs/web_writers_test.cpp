#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>

#include <limits>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/encode.h"
#include "codecs/web.h"
#include "encode_fixtures.h"

using namespace av::codecs;
using encode_test::decode_ok;
using encode_test::jpeg_segments;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<GifColor> grey_palette(std::size_t n) {
  std::vector<GifColor> p;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / std::max<std::size_t>(1, n - 1));
    p.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i)});
  }
  return p;
}

Bytes random_indices(std::size_t n, std::uint32_t colours, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>((seed >> 16) % colours);
  }
  return out;
}

// Every frame of a GIF through giflib, as palette indices.
struct GifFile {
  int width = 0, height = 0, frames = 0;
  std::vector<Bytes> rasters;
  bool interlaced_first = false;
};
GifFile giflib_read(const Bytes& file) {
  struct Source {
    const Bytes* data;
    std::size_t pos;
  } src{&file, 0};
  auto reader = [](GifFileType* g, GifByteType* buf, int n) -> int {
    auto* s = static_cast<Source*>(g->UserData);
    const int k = static_cast<int>(std::min<std::size_t>(n, s->data->size() - s->pos));
    std::memcpy(buf, s->data->data() + s->pos, k);
    s->pos += k;
    return k;
  };
  int error = 0;
  GifFileType* g = DGifOpen(&src, reader, &error);
  GifFile out;
  if (!g) {
    ADD_FAILURE() << "giflib refused the file";
    return out;
  }
  if (DGifSlurp(g) != GIF_OK) {
    ADD_FAILURE() << "giflib could not read the frames";
  } else {
    out.width = g->SWidth;
    out.height = g->SHeight;
    out.frames = g->ImageCount;
    for (int i = 0; i < g->ImageCount; ++i) {
      const SavedImage& im = g->SavedImages[i];
      out.rasters.emplace_back(im.RasterBits,
                               im.RasterBits + im.ImageDesc.Width * im.ImageDesc.Height);
    }
    out.interlaced_first = g->ImageCount > 0 && g->SavedImages[0].ImageDesc.Interlace;
  }
  DGifCloseFile(g, &error);
  return out;
}

// A GIF-spec LZW decoder over the code stream: the indices back.
Bytes lzw_decode(const Bytes& codes, int m) {
  std::size_t bitpos = 0;
  int width = m + 1;
  const std::uint32_t clear = 1u << m, end = clear + 1;
  std::vector<Bytes> table;
  auto reset = [&] {
    table.assign(clear + 2, {});
    for (std::uint32_t i = 0; i < clear; ++i) table[i] = {static_cast<std::uint8_t>(i)};
    width = m + 1;
  };
  reset();
  Bytes out, prev;
  while (bitpos + width <= codes.size() * 8) {
    std::uint32_t code = 0;
    for (int b = 0; b < width; ++b, ++bitpos) {
      code |= ((codes[bitpos / 8] >> (bitpos % 8)) & 1u) << b;
    }
    if (code == clear) {
      reset();
      prev.clear();
      continue;
    }
    if (code == end) return out;
    Bytes entry;
    if (code < table.size()) {
      entry = table[code];
    } else {
      entry = prev;
      entry.push_back(prev.at(0));
    }
    if (!prev.empty() && table.size() < 4096) {
      Bytes added = prev;
      added.push_back(entry[0]);
      table.push_back(added);
    }
    if (table.size() == (1u << width) && width < 12) ++width;
    out.insert(out.end(), entry.begin(), entry.end());
    prev = entry;
  }
  ADD_FAILURE() << "no end code";
  return out;
}

}  // namespace

TEST(Wbmp, BytesAndRefusals) {
  EXPECT_EQ(encode_wbmp(9, 1, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1}).value(),
            (Bytes{0, 0, 9, 1, 0x80, 0x80}));
  EXPECT_EQ(encode_wbmp(2, 2, Bytes{0, 7, 7, 0}).value(), (Bytes{0, 0, 2, 2, 0x40, 0x80}));
  struct U {
    std::uint32_t v;
    Bytes bytes;
  };
  for (const U& u : {U{0, {0}}, U{127, {0x7F}}, U{128, {0x81, 0x00}}, U{200, {0x81, 0x48}},
                     U{300, {0x82, 0x2C}}, U{0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}}) {
    Bytes out;
    write_wbmp_uint(out, u.v);
    EXPECT_EQ(out, u.bytes) << u.v;
  }
  for (auto [w, h, n] : {std::tuple{0u, 1u, 0u}, std::tuple{2u, 2u, 3u}, std::tuple{1u, 0u, 0u}}) {
    auto r = encode_wbmp(w, h, Bytes(n, 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), CodecError::invalid_image("WBMP size must match the pixel data"));
  }
}

TEST(GifLzw, FixedStreamsAndRoundTripsThroughClears) {
  EXPECT_EQ(gif_lzw_compress({}, 2), Bytes{0x2C});  // clear 4, end 5, 3 bits each
  EXPECT_EQ(gif_lzw_compress({}, 0), Bytes{0x2C});  // the size is clamped to 2
  // Codes 4, 0, 0 (the second 0 starts a string), end: 3 bits each.
  EXPECT_EQ(gif_lzw_compress(Bytes{0, 0}, 2), (Bytes{0x04, 0x0A}));

  struct Case {
    std::size_t n;
    std::uint32_t colours;
    int m;
  };
  // Random data fills the 4096-code dictionary several times (clear codes
  // at 12 bits); a long run only grows the code width.
  for (const Case c : {Case{60000, 256, 8}, Case{20000, 4, 2}, Case{3000, 2, 2}, Case{1, 1, 2},
                       Case{70000, 1, 8}}) {
    const Bytes data = random_indices(c.n, c.colours, static_cast<std::uint32_t>(c.n));
    const Bytes codes = gif_lzw_compress(data, static_cast<std::uint8_t>(c.m));
    EXPECT_EQ(lzw_decode(codes, c.m), data) << c.n << " of " << c.colours;
  }
}

TEST(GifWriter, HeaderTablesAndTransparency) {
  const auto two = encode_indexed_gif(3, 1, Bytes{0, 1, 0}, grey_palette(2), false, 0, false);
  ASSERT_TRUE(two.ok());
  const Bytes& f = two.value();
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 13),
            (Bytes{'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x80, 0, 0}));
  EXPECT_EQ(f[13 + 6], 0x2C);    // image descriptor right after the 2-entry table
  EXPECT_EQ(f[13 + 6 + 10], 2);  // LZW minimum code size
  EXPECT_EQ(f.back(), 0x3B);

  // Three colours: a 4-entry table whose last entry is black; a transparent
  // index is the background and has its graphic control extension.
  auto pal = grey_palette(3);
  pal[2] = {9, 9, 9};
  const Bytes t = encode_indexed_gif(2, 2, Bytes{0, 1, 2, 1}, pal, true, 2, false).value();
  EXPECT_EQ(t[10], 0x80 | 1 << 4 | 1);
  EXPECT_EQ(t[11], 2);
  EXPECT_EQ(Bytes(t.begin() + 13 + 6, t.begin() + 13 + 12), (Bytes{9, 9, 9, 0, 0, 0}));
  EXPECT_EQ(Bytes(t.begin() + 25, t.begin() + 33), (Bytes{0x21, 0xF9, 4, 1, 0, 0, 2, 0}));
  // Our decoder reads it back with index 2 transparent.
  const DecodedImage back = decode_ok(t);
  ASSERT_EQ(back.layout, ChannelLayout::Rgba);
  EXPECT_EQ(back.pixels[2 * 4 + 3], 0);
  EXPECT_EQ(back.pixels[1 * 4 + 3], 255);
}

TEST(GifWriter, LargeRandomImagesDecodeThroughGiflib) {
  for (bool interlaced : {false, true}) {
    const std::uint32_t w = 301, h = 203;
    const Bytes idx = random_indices(std::size_t{w} * h, 256, 5);
    const auto file = encode_indexed_gif(w, h, idx, grey_palette(256), false, 0, interlaced);
    ASSERT_TRUE(file.ok());
    const GifFile g = giflib_read(file.value());
    ASSERT_EQ(g.frames, 1);
    EXPECT_EQ(g.interlaced_first, interlaced);
    // giflib's slurp hands interlaced rows back in stored (pass) order.
    if (!interlaced) {
      EXPECT_EQ(g.rasters[0], idx);
    }
  }
}

TEST(GifWriter, InterlacedRowsAreStoredInPassOrder) {
  // Row r of a 1-pixel-wide, 5-row image holds index r: the stream carries
  // 0, 4, 2, 1, 3.
  const Bytes rows = {0, 1, 2, 3, 4};
  const Bytes f = encode_indexed_gif(1, 5, rows, grey_palette(8), false, 0, true).value();
  const std::size_t data = 13 + 3 * 8 + 10;
  EXPECT_EQ(f[data - 1], 0x40);
  const std::uint8_t m = f[data];
  const Bytes codes(f.begin() + static_cast<std::ptrdiff_t>(data + 2),
                    f.begin() + static_cast<std::ptrdiff_t>(data + 2 + f[data + 1]));
  EXPECT_EQ(lzw_decode(codes, m), (Bytes{0, 4, 2, 1, 3}));
  // And a decoder puts them back in place.
  const DecodedImage back = decode_ok(f);
  const auto pal = grey_palette(8);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(back.pixels[r * 4], pal[r][0]) << r;
}

TEST(GifWriter, Refusals) {
  const auto pal = grey_palette(2);
  struct Case {
    std::uint32_t w, h;
    Bytes idx;
    std::size_t palette_size;
    const char* message;
  };
  const char* kSize = "GIF size must be 1..=65535 and match the index data";
  const char* kPal = "palette must have 1..=256 entries covering every index";
  for (const Case& c : {Case{0, 1, {}, 2, kSize}, Case{65536, 1, Bytes(65536, 0), 2, kSize},
                        Case{2, 1, Bytes{0}, 2, kSize}, Case{2, 1, Bytes{0, 2}, 2, kPal},
                        Case{1, 1, Bytes{0}, 0, kPal}, Case{1, 1, Bytes{0}, 257, kPal}}) {
    const auto p = grey_palette(c.palette_size);
    auto r = encode_indexed_gif(c.w, c.h, c.idx, p, false, 0, false);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error(), CodecError::invalid_image(c.message));
  }
  // The alias takes an optional transparent index.
  EXPECT_TRUE(encode_gif(1, 1, Bytes{1}, pal, std::uint8_t{1}, false).ok());
}

TEST(AnimatedGif, FramesLoopAndRefusals) {
  std::vector<GifFrame> frames(3);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].palette = grey_palette(2 + i * 3);
    frames[i].indices = random_indices(12 * 5, static_cast<std::uint32_t>(2 + i * 3), 9 + i);
    frames[i].delay = static_cast<std::uint16_t>(10 * (i + 1));
  }
  frames[1].transparent = 1;
  const Bytes f = encode_animated_gif(12, 5, frames, true).value();
  EXPECT_EQ(Bytes(f.begin() + 6, f.begin() + 13), (Bytes{12, 0, 5, 0, 0x70, 0, 0}));
  EXPECT_EQ(std::string(f.begin() + 16, f.begin() + 27), "NETSCAPE2.0");
  EXPECT_EQ(Bytes(f.begin() + 27, f.begin() + 32), (Bytes{3, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(f.begin() + 32, f.begin() + 40), (Bytes{0x21, 0xF9, 4, 0x04, 10, 0, 0, 0}));
  EXPECT_EQ(f[40 + 9], 0x80);  // frame 1: 2 colours, local table of 2
  const GifFile g = giflib_read(f);
  ASSERT_EQ(g.frames, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.rasters[i], frames[i].indices) << i;
  // The second frame's control block: disposal 1 with transparency, delay 20.
  const std::size_t second = 40 + 10 + 6 + 1 + 1 + f[40 + 10 + 6 + 1] + 1;
  ASSERT_LT(second + 8, f.size());
  EXPECT_EQ(Bytes(f.begin() + static_cast<std::ptrdiff_t>(second),
                  f.begin() + static_cast<std::ptrdiff_t>(second + 8)),
            (Bytes{0x21, 0xF9, 4, 0x05, 20, 0, 1, 0}));

  const Bytes once = encode_animated_gif(12, 5, std::span(frames).first(1), false).value();
  EXPECT_EQ(std::string(once.begin(), once.end()).find("NETSCAPE"), std::string::npos);
  EXPECT_EQ(once[13], 0x21);
  EXPECT_EQ(once[14], 0xF9);

  const char* kFrame = "every frame's palette must have 1..=256 entries covering its indices";
  frames[2].indices.pop_back();
  EXPECT_EQ(encode_animated_gif(12, 5, frames, true).error(), CodecError::invalid_image(kFrame));
  frames[2].indices.push_back(200);
  EXPECT_EQ(encode_animated_gif(12, 5, frames, true).error(), CodecError::invalid_image(kFrame));
  EXPECT_EQ(encode_animated_gif(12, 5, {}, true).error(),
            CodecError::invalid_image("an animated GIF needs at least one frame"));
  EXPECT_EQ(gif_encode_animation(0, 5, frames, true).error(),
            CodecError::invalid_image("GIF size must be 1..=65535"));
}

namespace {

struct JpegInfo {
  int h_samp = 0, v_samp = 0;
  bool progressive = false;
  int density_unit = -1, x_density = 0;
  int scans = 0;
};
JpegInfo read_jpeg_info(const Bytes& f) {
  JpegInfo info;
  for (const auto& s : jpeg_segments(f)) {
    if (s.marker == 0xC0 || s.marker == 0xC1 || s.marker == 0xC2) {
      info.progressive = s.marker == 0xC2;
      info.h_samp = s.data[7] >> 4;
      info.v_samp = s.data[7] & 15;
    }
    if (s.marker == 0xE0 && s.data.size() >= 12) {
      info.density_unit = s.data[7];
      info.x_density = s.data[8] << 8 | s.data[9];
    }
  }
  for (std::size_t i = 0; i + 1 < f.size(); ++i) info.scans += f[i] == 0xFF && f[i + 1] == 0xDA;
  return info;
}

// Whether the file's Huffman tables are the library's standard ones: the
// standard luminance DC table has 12 symbols in the counts 0 1 5 1 1 1 1 1 1.
bool has_standard_huffman_tables(const Bytes& f) {
  for (const auto& s : jpeg_segments(f)) {
    if (s.marker != 0xC4) continue;
    const Bytes kStdDcLuma = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    if (s.data.size() >= 17 && std::equal(kStdDcLuma.begin(), kStdDcLuma.end(), s.data.begin())) {
      return true;
    }
  }
  return false;
}

Bytes rgb_pattern(std::uint32_t w, std::uint32_t h) {
  Bytes rgb(std::size_t{w} * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 97);
  return rgb;
}

}  // namespace

TEST(WebJpeg, SettingsFollowQualityAndFlags) {
  const Bytes rgb = rgb_pattern(40, 24);
  struct Case {
    std::uint8_t quality;
    bool progressive, optimized;
    int samp;
    bool prog;
    int scans;
    bool standard_tables;
  };
  for (const Case c :
       {Case{0, false, false, 2, false, 1, true}, Case{95, false, true, 1, false, 1, false},
        Case{80, false, true, 2, false, 1, true}, Case{89, true, false, 2, true, 4, false},
        Case{255, false, false, 1, false, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "quality " << int(c.quality) << " progressive "
                                    << c.progressive << " optimized " << c.optimized);
    const auto r = encode_web_jpeg(40, 24, rgb, c.quality, c.progressive, c.optimized, {}, {}, {});
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    const JpegInfo info = read_jpeg_info(r.value());
    EXPECT_EQ(info.h_samp, c.samp);
    EXPECT_EQ(info.v_samp, c.samp);
    EXPECT_EQ(info.progressive, c.prog);
    EXPECT_EQ(info.scans, c.scans);
    EXPECT_EQ(has_standard_huffman_tables(r.value()), c.standard_tables);
    EXPECT_EQ(decode_ok(r.value()).width, 40u);
  }
  // Quality 0 encodes as quality 1: the same file.
  EXPECT_EQ(encode_web_jpeg(40, 24, rgb, 0, false, false, {}, {}, {}).value(),
            encode_web_jpeg(40, 24, rgb, 1, false, false, {}, {}, {}).value());
}

TEST(WebJpeg, DensityMetadataAndRefusals) {
  const Bytes rgb = rgb_pattern(8, 8);
  struct D {
    std::optional<float> dpi;
    int unit, x;
  };
  for (const D d : {D{std::nullopt, 0, 1}, D{0.5f, 0, 1}, D{300.4f, 1, 300}, D{72.5f, 1, 73},
                    D{1e9f, 1, 65535}, D{std::numeric_limits<float>::quiet_NaN(), 0, 1}}) {
    const JpegInfo info =
        read_jpeg_info(encode_web_jpeg(8, 8, rgb, 80, false, false, {}, d.dpi, {}).value());
    EXPECT_EQ(info.density_unit, d.unit) << (d.dpi ? *d.dpi : -1);
    EXPECT_EQ(info.x_density, d.x) << (d.dpi ? *d.dpi : -1);
  }
  const std::string packet = "<x:xmpmeta/>";
  const Bytes xmp(packet.begin(), packet.end());
  const Bytes icc = encode_test::srgb_icc();
  const Bytes f = encode_web_jpeg(8, 8, rgb, 80, false, false, icc, {}, xmp).value();
  std::string order;
  for (const auto& s : jpeg_segments(f)) {
    if (s.marker == 0xE1) {
      order += "X";
      EXPECT_EQ(std::string(s.data.begin(), s.data.end()),
                std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet);
    }
    if (s.marker == 0xE2) order += "I";
  }
  EXPECT_EQ(order, "XI");
  EXPECT_EQ(decode_ok(f).icc_profile, icc);

  const Bytes big_xmp(65534 - 29 + 1, 'x');
  auto r = encode_web_jpeg(8, 8, rgb, 80, false, false, {}, {}, big_xmp);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), CodecError::encode_failed(ImageFormat::Jpeg, "Bogus marker length"));
  EXPECT_TRUE(encode_web_jpeg(8, 8, rgb, 80, false, false, {}, {}, Bytes(65533 - 29, 'x')).ok());

  EXPECT_EQ(encode_web_jpeg(65536, 1, Bytes(65536 * 3), 80, false, false, {}, {}, {}).error(),
            CodecError::encode_failed(ImageFormat::Jpeg, "JPEG dimensions are limited to 65535"));
  EXPECT_EQ(encode_web_jpeg(8, 8, Bytes(8 * 8 * 3 - 1), 80, false, false, {}, {}, {}).error(),
            CodecError::invalid_image("RGB data does not match the size"));
  EXPECT_EQ(encode_jpeg_web(rgb, 8, 8, 80, false, false, {}, {}, {}).value(),
            encode_web_jpeg(8, 8, rgb, 80, false, false, {}, {}, {}).value());
}

TEST(WebWriters, ExternalToolsAcceptTheFiles) {
  REQUIRE_TOOL("identify");
  codec_test::TempDir dir;
  std::vector<GifFrame> frames(2);
  for (auto& fr : frames) {
    fr.palette = grey_palette(16);
    fr.indices = random_indices(20 * 10, 16, 3);
  }
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"a.wbmp", encode_wbmp(20, 10, random_indices(200, 2, 1)).value()},
      {"b.gif",
       encode_indexed_gif(20, 10, random_indices(200, 7, 2), grey_palette(7), true, 3, true)
           .value()},
      {"c.gif", encode_animated_gif(20, 10, frames, true).value()},
      {"d.jpg",
       encode_web_jpeg(20, 10, rgb_pattern(20, 10), 75, true, false, {}, 96.0f, {}).value()},
  };
  for (const auto& [name, bytes] : files) {
    codec_test::write_file(dir / name, bytes);
    EXPECT_TRUE(codec_test::run("identify " + dir / name)) << name;
  }
  if (codec_test::have_tool("giftext")) {
    EXPECT_TRUE(codec_test::run("giftext " + dir / "c.gif"));
  }
  if (codec_test::have_tool("djpeg")) {
    EXPECT_TRUE(codec_test::run("djpeg -outfile /dev/null " + dir / "d.jpg"));
  }
}

TEST(GifRoute, EncodeEntryKeepsFewColoursExactlyAndAlphaOnOff) {
  // 5 colours and alpha values either side of 128: exact palette, on/off alpha.
  const std::uint8_t colours[5][3] = {
      {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}, {250, 250, 1}};
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 40; ++i) {
    const auto* c = colours[(i * 7) % 5];
    px.insert(px.end(), {c[0], c[1], c[2], static_cast<std::uint8_t>(i % 4 == 0 ? 127 : 128)});
  }
  const DecodedImage img =
      DecodedImage::from_raw(8, 5, ChannelLayout::Rgba, SampleFormat::U8, px).value();
  const auto file = encode_image(img, ImageFormat::Gif, {});
  ASSERT_TRUE(file.ok()) << file.error().to_string();
  const DecodedImage back = decode_ok(file.value());
  for (std::size_t i = 0; i < 40; ++i) {
    if (i % 4 == 0) {
      EXPECT_EQ(back.pixels[4 * i + 3], 0) << i;
    } else {
      EXPECT_EQ(Bytes(back.pixels.begin() + 4 * i, back.pixels.begin() + 4 * i + 4),
                (Bytes{px[4 * i], px[4 * i + 1], px[4 * i + 2], 255}))
          << i;
    }
  }
}

TEST(GifRoute, ManyColoursReduceToAPaletteCloseToTheImage) {
  // An RGB image with thousands of colours: GIF takes it as opaque RGBA
  // and the median cut brings it down to 256 colours.
  const DecodedImage img = encode_test::pattern_image(64, 64, ChannelLayout::Rgb, SampleFormat::U8);
  const auto file = encode_image(img, ImageFormat::Gif, {});
  ASSERT_TRUE(file.ok());
  const GifFile g = giflib_read(file.value());
  ASSERT_EQ(g.frames, 1);
  const DecodedImage back = decode_ok(file.value());
  double se = 0;
  for (std::size_t p = 0; p < 64 * 64; ++p) {
    for (int c = 0; c < 3; ++c) {
      const double d = double(img.pixels[3 * p + c]) - back.pixels[4 * p + c];
      se += d * d;
    }
    EXPECT_EQ(back.pixels[4 * p + 3], 255);
  }
  EXPECT_LT(se / (64 * 64 * 3), 60.0);  // mean squared error of a 256-colour palette
}
