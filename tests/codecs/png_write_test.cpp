#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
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
  auto r = encode_image(img, ImageFormat::Png, options);
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

// The image data: every IDAT joined and inflated.
std::vector<std::uint8_t> inflate_idat(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> stream;
  for (const auto& c : png_chunks(file)) {
    if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
  }
  std::vector<std::uint8_t> out(64 << 20);
  uLongf len = out.size();
  if (uncompress(out.data(), &len, stream.data(), stream.size()) != Z_OK) {
    throw std::runtime_error("IDAT does not inflate");
  }
  out.resize(len);
  return out;
}

std::vector<std::uint8_t> idat_stream(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> stream;
  for (const auto& c : png_chunks(file)) {
    if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
  }
  return stream;
}

// Replaces the hardware thread count for one scope.
template <unsigned N>
struct ThreadsScope {
  HardwareThreadsHook saved = set_png_hardware_threads_hook([] { return N; });
  ~ThreadsScope() { set_png_hardware_threads_hook(saved); }
};

}  // namespace

TEST(PngWriter, RoundTripsEveryLayoutDepthAndRoute) {
  for (L layout : {L::Gray, L::GrayA, L::Rgb, L::Rgba}) {
    for (S sample : {S::U8, S::U16}) {
      const DecodedImage img = pattern_image(13, 11, layout, sample);
      for (bool interlace : {false, true}) {
        for (auto c : {PngCompression::Uncompressed, PngCompression::Fast,
                       PngCompression::Default, PngCompression::Best}) {
          EncodeOptions o;
          o.interlace = interlace;
          o.png_compression = c;
          const DecodedImage back = decode_ok(encode_ok(img, o));
          EXPECT_EQ(back.pixels, img.pixels)
              << channel_layout_name(layout) << " " << sample_format_name(sample)
              << " interlace " << interlace << " compression " << int(c);
          EXPECT_EQ(back.layout, layout);
          EXPECT_EQ(back.sample, sample);
        }
      }
    }
  }
}

TEST(PngWriter, RefusesCmykAndFloatTargetsLayoutFirst) {
  const DecodedImage img = pattern_image(2, 2, L::Rgb, S::U8);
  const EncodeOptions o;
  EXPECT_EQ(encode_png(img, S::F32, L::Cmyk, o).error().to_string(),
            "Png: encode failed: unsupported layout Cmyk");
  EXPECT_EQ(encode_png(img, S::U8, L::CmykA, o).error().to_string(),
            "Png: encode failed: unsupported layout CmykA");
  EXPECT_EQ(encode_png(img, S::F16, L::Rgb, o).error().to_string(),
            "Png: encode failed: unsupported sample F16");
}

TEST(PngWriter, SixteenBitSamplesAreBigEndianInTheFile) {
  DecodedImage img = DecodedImage::from_raw(1, 1, L::Gray, S::U16, {0x34, 0x12}).value();
  EncodeOptions o;
  o.png_compression = PngCompression::Uncompressed;
  EXPECT_EQ(inflate_idat(encode_ok(img, o)), (std::vector<std::uint8_t>{0, 0x12, 0x34}));
}

TEST(PngWriter, AncillaryChunksInTheirFixedOrder) {
  DecodedImage img = pattern_image(4, 3, L::Rgb, S::U8);
  img.icc_profile = srgb_icc();
  // Little-endian EXIF with Orientation 6, behind the JPEG identifier.
  img.metadata.exif = std::vector<std::uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0,
                                                0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6,
                                                0, 0, 0, 0, 0, 0, 0};
  img.metadata.xmp = "<x:xmpmeta tiff:Orientation=\"6\"/>";
  img.metadata.dpi = std::pair{72.0f, 300.0f};
  img.metadata.texts = {{"Title", "caf\xc3\xa9"},
                        {"Price", "5 \xe2\x82\xac"},
                        {"Author", "me"},
                        {std::string(80, 'k'), "long keyword"},
                        {"", "empty keyword"},
                        {"bad\x01", "control"},
                        {"nb\xc2\xa0sp", "U+00A0"},
                        {"\xc3\xa9t\xc3\xa9", "latin-1 keyword"}};
  const auto file = encode_ok(img);
  EXPECT_EQ(chunk_types(file), "IHDR pHYs iCCP eXIf tEXt tEXt tEXt iTXt iTXt IDAT IEND");
  const auto chunks = png_chunks(file);
  EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0, 0, 0x0B, 0x13, 0, 0, 0x2E, 0x23, 1}));
  // eXIf: the bare TIFF structure, orientation reset.
  ASSERT_TRUE(starts_with(chunks[3].data, "II"));
  EXPECT_EQ(chunks[3].data[18], 1);
  EXPECT_TRUE(starts_with(chunks[4].data, std::string_view("Title\0caf\xe9", 10)));
  EXPECT_TRUE(starts_with(chunks[6].data, std::string_view("\xe9t\xe9\0latin-1", 11)));
  EXPECT_TRUE(starts_with(chunks[7].data, std::string_view("Price\0\0\0\0\0005 \xe2\x82\xac", 15)));
  const std::string xmp(chunks[8].data.begin(), chunks[8].data.end());
  EXPECT_EQ(xmp, "XML:com.rarev.xmp" + std::string(5, '\0') +
                     "<x:xmpmeta tiff:Orientation=\"1\"/>");

  const DecodedImage back = decode_ok(file);
  EXPECT_EQ(back.icc_profile, img.icc_profile);
  EXPECT_EQ(back.metadata.texts.size(), 4u);

  EncodeOptions bare;
  bare.write_metadata = false;
  bare.embed_icc = false;
  EXPECT_EQ(chunk_types(encode_ok(img, bare)), "IHDR IDAT IEND");
  bare.embed_icc = true;
  EXPECT_EQ(chunk_types(encode_ok(img, bare)), "IHDR iCCP IDAT IEND");
}

TEST(PngWriter, ResolutionToPixelsPerMetre) {
  struct Case {
    float x, y;
    std::optional<std::uint32_t> ppm_x;
  };
  const Case cases[] = {{72, 72, 2835}, {96, 96, 3780}, {300, 300, 11811},
                        {0, 72, std::nullopt}, {72, -1, std::nullopt}, {1e12f, 72, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    DecodedImage img = pattern_image(1, 1, L::Gray, S::U8);
    img.metadata.dpi = std::pair{c.x, c.y};
    const auto chunks = png_chunks(encode_ok(img));
    const auto it = std::find_if(chunks.begin(), chunks.end(),
                                 [](const PngChunk& k) { return k.type == "pHYs"; });
    if (!c.ppm_x) {
      EXPECT_EQ(it, chunks.end()) << c.x << "x" << c.y;
    } else {
      ASSERT_NE(it, chunks.end()) << c.x;
      EXPECT_EQ(be32(it->data.data()), *c.ppm_x) << c.x;
    }
  }
}

TEST(PngWriter, Adam7PassesAndStoredBlocks) {
  EncodeOptions o;
  o.interlace = true;
  o.png_compression = PngCompression::Uncompressed;
  // 1 x 1: only the first pass, one row of a filter byte and one pixel.
  const DecodedImage one = DecodedImage::from_raw(1, 1, L::Rgb, S::U8, {9, 8, 7}).value();
  const auto file = encode_ok(one, o);
  EXPECT_EQ(inflate_idat(file), (std::vector<std::uint8_t>{0, 9, 8, 7}));
  EXPECT_EQ(file[8 + 8 + 12], 1) << "IHDR interlace method";
  // 3 x 2 gray: passes 1 (x0), 4 (x2), 6 (x1) and 7 (row 1), filter None.
  const DecodedImage small =
      DecodedImage::from_raw(3, 2, L::Gray, S::U8, {10, 11, 12, 20, 21, 22}).value();
  const auto idat = idat_stream(encode_ok(small, o));
  EXPECT_EQ(idat[2] & 0x06, 0) << "a stored block";
  EXPECT_EQ(inflate_idat(encode_ok(small, o)),
            (std::vector<std::uint8_t>{0, 10, 0, 12, 0, 11, 0, 20, 21, 22}));
}

TEST(PngWriter, AdlerCombinationMatchesOneRun) {
  std::vector<std::uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{65521}, std::size_t{131042},
                          std::size_t{199999}, data.size()}) {
    const auto a = static_cast<std::uint32_t>(adler32(1, data.data(), cut));
    const auto b = static_cast<std::uint32_t>(adler32(1, data.data() + cut, data.size() - cut));
    const auto whole = static_cast<std::uint32_t>(adler32(1, data.data(), data.size()));
    EXPECT_EQ(adler32_combine_values(a, b, data.size() - cut), whole) << cut;
  }
}

TEST(PngWriter, RowPiecesPerThreadCount) {
  EXPECT_EQ(png_row_pieces(1, 16).size(), 1u);
  const auto p = png_row_pieces(100, 32);
  ASSERT_EQ(p.size(), 100u);
  EXPECT_EQ(p[99].start, 99u);
  const auto q = png_row_pieces(1000, 8);  // R = ceil(1000 / 32) = 32
  ASSERT_EQ(q.size(), 32u);
  EXPECT_EQ(q[1].start, 32u);
  EXPECT_EQ(q.back().end, 1000u);
}

TEST(PngWriter, ParallelRouteFromFourMebibytesOnTwoOrMoreThreads) {
  // 2048 x 2048 gray is exactly the threshold.
  const DecodedImage at = pattern_image(2048, 2048, L::Gray, S::U8);
  std::vector<std::uint8_t> single, none, parallel;
  {
    ThreadsScope<1> t;
    single = encode_ok(at);
  }
  {
    ThreadsScope<0> t;  // the query failed
    none = encode_ok(at);
  }
  EXPECT_EQ(none, single);
  const std::pair<PngCompression, std::uint8_t> headers[] = {
      {PngCompression::Fast, 0x01}, {PngCompression::Default, 0x9C}, {PngCompression::Best, 0xDA}};
  for (const auto& [compression, second] : headers) {
    ThreadsScope<8> t;
    EncodeOptions o;
    o.png_compression = compression;
    parallel = encode_ok(at, o);
    EXPECT_EQ(chunk_types(parallel), "IHDR IDAT IEND");
    const auto stream = idat_stream(parallel);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], second);
    const auto filtered = inflate_idat(parallel);  // checks the Adler-32 too
    EXPECT_EQ(be32(&stream[stream.size() - 4]),
              static_cast<std::uint32_t>(adler32(1, filtered.data(), filtered.size())));
    EXPECT_EQ(decode_ok(parallel).pixels, at.pixels);
  }
  EXPECT_NE(parallel, single);
  // The filtered rows equal the single encoder's.
  EXPECT_EQ(inflate_idat(parallel), inflate_idat(single));

  // One byte less never starts threads.
  const DecodedImage below = pattern_image(4194303, 1, L::Gray, S::U8);
  std::vector<std::uint8_t> below_single;
  {
    ThreadsScope<1> t;
    below_single = encode_ok(below);
  }
  ThreadsScope<8> t;
  EXPECT_EQ(encode_ok(below), below_single);
}

TEST(PngWriter, IndexedPng) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::vector<std::uint8_t> idx = {0, 1, 2, 2, 1, 0};
  const auto file = encode_indexed_png(3, 2, idx, palette, 3, true, 1).value();
  EXPECT_EQ(chunk_types(file), "IHDR PLTE tRNS IDAT IEND");
  const auto chunks = png_chunks(file);
  EXPECT_EQ(chunks[2].data, (std::vector<std::uint8_t>{255, 0}));
  const DecodedImage back = decode_ok(file);
  ASSERT_EQ(back.layout, L::Rgba);
  EXPECT_EQ(back.pixels[0], 255);
  EXPECT_EQ(back.pixels[3], 255);
  EXPECT_EQ(back.pixels[7], 0) << "index 1 is transparent";

  EXPECT_EQ(chunk_types(encode_indexed_png(3, 2, idx, palette, 3, true, 3).value()),
            "IHDR PLTE IDAT IEND");

  struct Bad {
    std::uint32_t w, h;
    std::vector<std::uint8_t> indices;
    std::size_t count;
    std::string message;
  };
  const std::vector<std::uint8_t> big_palette(257 * 3, 1);
  const Bad bad[] = {
      {0, 5, {}, 3, "invalid image: index data does not match the size"},
      {3, 3, std::vector<std::uint8_t>(12, 0), 3, "invalid image: index data does not match the size"},
      {1, 1, {0}, 257, "invalid image: palette must have 1..=256 entries covering every index"},
      {1, 1, {0}, 0, "invalid image: palette must have 1..=256 entries covering every index"},
      {2, 1, {0, 3}, 3, "invalid image: palette must have 1..=256 entries covering every index"},
  };
  for (const Bad& b : bad) {
    const auto r = encode_indexed_png(b.w, b.h, b.indices, big_palette, b.count, false, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), b.message);
  }
}

TEST(PngWriter, ExternalCheckerAcceptsTheOutput) {
  REQUIRE_TOOL("pngcheck");
  codec_test::TempDir dir;
  DecodedImage img = pattern_image(40, 30, L::Rgba, S::U16);
  img.metadata.dpi = std::pair{300.0f, 300.0f};
  img.metadata.texts = {{"Comment", "x"}, {"Title", "\xe2\x82\xac"}};
  img.metadata.xmp = "<x/>";
  for (bool interlace : {false, true}) {
    EncodeOptions o;
    o.interlace = interlace;
    codec_test::write_file(dir / "a.png", encode_ok(img, o));
    EXPECT_TRUE(codec_test::run("pngcheck -q " + (dir / "a.png"))) << interlace;
  }
  const std::vector<std::uint8_t> palette = {1, 2, 3, 4, 5, 6};
  codec_test::write_file(dir / "p.png",
                         encode_indexed_png(2, 2, std::vector<std::uint8_t>{0, 1, 1, 0}, palette,
                                            2, true, 0)
                             .value());
  EXPECT_TRUE(codec_test::run("pngcheck -q " + (dir / "p.png")));
}
