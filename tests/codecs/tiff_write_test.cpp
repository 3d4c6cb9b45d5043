#include <gtest/gtest.h>

#include <map>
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
  auto r = encode_image(img, ImageFormat::Tiff, options);
  if (!r.ok()) throw std::runtime_error(r.error().to_string());
  return std::move(r).value();
}

struct Entry {
  std::uint16_t type;
  std::uint64_t count;
  std::vector<std::uint8_t> value;  // the value bytes, wherever they are stored
};

// The first directory of a little-endian TIFF or BigTIFF, by tag.
std::map<std::uint16_t, Entry> ifd0(const std::vector<std::uint8_t>& f) {
  auto u16 = [&](std::size_t at) { return std::uint16_t(f[at] | (f[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(f[at]) | (std::uint32_t(f[at + 1]) << 8) |
           (std::uint32_t(f[at + 2]) << 16) | (std::uint32_t(f[at + 3]) << 24);
  };
  auto u64 = [&](std::size_t at) { return std::uint64_t(u32(at)) | (std::uint64_t(u32(at + 4)) << 32); };
  const bool big = u16(2) == 43;
  const std::size_t ifd = big ? u64(8) : u32(4);
  const std::size_t count = big ? u64(ifd) : u16(ifd);
  const std::size_t size_of[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
  std::map<std::uint16_t, Entry> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = ifd + (big ? 8 : 2) + i * (big ? 20 : 12);
    Entry entry;
    entry.type = u16(e + 2);
    entry.count = big ? u64(e + 4) : u32(e + 8 - 4);
    const std::size_t bytes = entry.count * size_of[entry.type];
    const std::size_t field = e + (big ? 12 : 8);
    const std::size_t at = bytes <= (big ? 8u : 4u) ? field : (big ? u64(field) : u32(field));
    entry.value.assign(f.begin() + at, f.begin() + at + bytes);
    out[u16(e)] = std::move(entry);
  }
  return out;
}

std::uint32_t short_value(const Entry& e) { return e.value[0] | (e.value[1] << 8); }

}  // namespace

TEST(TiffWriter, FieldsPerLayoutSampleAndCompression) {
  struct Case {
    L layout;
    S sample;
    std::uint8_t compression;
    std::uint32_t tiff_compression, predictor, photometric, spp, bits, sample_format;
    bool extra;
  };
  const Case cases[] = {
      {L::Rgb, S::U8, 1, 5, 2, 2, 3, 8, 1, false},
      {L::Rgb, S::F32, 1, 5, 1, 2, 3, 32, 3, false},
      {L::Gray, S::U16, 3, 32773, 1, 1, 1, 16, 1, false},
      {L::Rgba, S::U8, 2, 8, 2, 2, 4, 8, 1, true},
      {L::GrayA, S::U16, 0, 1, 1, 1, 2, 16, 1, true},
      {L::Cmyk, S::U8, 2, 8, 2, 5, 4, 8, 1, false},
      {L::CmykA, S::U16, 1, 5, 2, 5, 5, 16, 1, true},
      {L::Gray, S::F32, 2, 8, 1, 1, 1, 32, 3, false},
  };
  for (const Case& c : cases) {
    const DecodedImage img = pattern_image(19, 7, c.layout, c.sample);
    EncodeOptions o;
    o.tiff_compression = c.compression;
    const auto file = encode_ok(img, o);
    auto tags = ifd0(file);
    const std::string what = std::string(channel_layout_name(c.layout)) + " " +
                             std::string(sample_format_name(c.sample)) + " " +
                             std::to_string(c.compression);
    EXPECT_EQ(short_value(tags[259]), c.tiff_compression) << what;
    EXPECT_EQ(tags.count(317) ? short_value(tags[317]) : 1u, c.predictor) << what;
    EXPECT_EQ(short_value(tags[262]), c.photometric) << what;
    EXPECT_EQ(short_value(tags[277]), c.spp) << what;
    EXPECT_EQ(short_value(tags[258]), c.bits) << what;
    EXPECT_EQ(tags.count(339) ? short_value(tags[339]) : 1u, c.sample_format) << what;
    EXPECT_EQ(tags.count(338) == 1, c.extra) << what;
    if (c.extra) {
      EXPECT_EQ(short_value(tags[338]), 2u) << what;
    }
    const DecodedImage back = decode_ok(file);
    EXPECT_EQ(back.layout, c.layout) << what;
    EXPECT_EQ(back.sample, c.sample) << what;
    EXPECT_EQ(back.pixels, img.pixels) << what;
  }
}

TEST(TiffWriter, TextTagsByNameIgnoringCase) {
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"model", "X100"}, {"Comment", "no tag"}, {"Make", "Fran\xc3\xa7"},
      {"COPYRIGHT", "(c) me"}, {"Description", "d"}};
  const auto tags = tiff_text_tags(texts);
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {272, "X100"}, {33432, "(c) me"}, {270, "d"}};
  EXPECT_EQ(tags, expected);
}

TEST(TiffWriter, MetadataTagsFollowTheOptions) {
  DecodedImage img = pattern_image(4, 4, L::Rgb, S::U8);
  img.metadata.dpi = std::pair{300.0f, 72.5f};
  img.metadata.xmp = "<x tiff:Orientation=\"6\"/>";
  img.metadata.texts = {{"Artist", "A"}};
  img.metadata.image_resources = std::vector<std::uint8_t>{'8', 'B', 'I', 'M', 1, 2};
  img.metadata.layer_data = std::vector<std::uint8_t>{'L', 'D', 9};
  img.icc_profile = srgb_icc();
  auto tags = ifd0(encode_ok(img));
  const std::vector<std::uint8_t> x300 = {0xE0, 0x93, 0x04, 0, 0xE8, 0x03, 0, 0};  // 300000/1000
  const std::vector<std::uint8_t> y72 = {0x34, 0x1B, 0x01, 0, 0xE8, 0x03, 0, 0};   // 72500/1000
  EXPECT_EQ(tags[282].value, x300);
  EXPECT_EQ(tags[283].value, y72);
  EXPECT_EQ(short_value(tags[296]), 2u);
  EXPECT_EQ(std::string(tags[700].value.begin(), tags[700].value.end()),
            "<x tiff:Orientation=\"1\"/>");
  EXPECT_EQ(tags[315].value, (std::vector<std::uint8_t>{'A', 0}));
  EXPECT_EQ(tags[34675].value, img.icc_profile);
  EXPECT_EQ(tags[34377].value, *img.metadata.image_resources);
  EXPECT_EQ(tags[37724].value, *img.metadata.layer_data);
  EXPECT_EQ(tags[37724].type, 7) << "UNDEFINED";

  const DecodedImage back = decode_ok(encode_ok(img));
  ASSERT_TRUE(back.metadata.dpi);
  EXPECT_FLOAT_EQ(back.metadata.dpi->first, 300.0f);
  EXPECT_EQ(back.metadata.layer_data, img.metadata.layer_data);

  EncodeOptions off;
  off.write_metadata = false;
  off.embed_icc = false;
  tags = ifd0(encode_ok(img, off));
  for (std::uint16_t gone : {282, 283, 700, 315, 34675}) EXPECT_EQ(tags.count(gone), 0u) << gone;
  EXPECT_EQ(tags.count(34377), 1u);
  EXPECT_EQ(tags.count(37724), 1u);
}

TEST(TiffWriter, BigTiffOnRequestAndHalfFloatsRefused) {
  EncodeOptions o;
  o.big_tiff = true;
  const DecodedImage img = pattern_image(3, 2, L::Rgb, S::U16);
  const auto file = encode_ok(img, o);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8),
            (std::vector<std::uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0}));
  EXPECT_EQ(decode_ok(file).pixels, img.pixels);
  EXPECT_EQ(encode_tiff(img, S::F16, L::Rgb, o).error().to_string(),
            "Tiff: encode failed: unsupported Rgb F16");
  // A half-float image reaches the writer as F32.
  EXPECT_EQ(decode_ok(encode_ok(pattern_image(3, 2, L::Gray, S::F16))).sample, S::F32);
}

TEST(TiffWriter, ExternalReaderAcceptsTheOutput) {
  REQUIRE_TOOL("tiffinfo");
  codec_test::TempDir dir;
  DecodedImage img = pattern_image(21, 9, L::CmykA, S::U16);
  img.metadata.dpi = std::pair{300.0f, 300.0f};
  img.metadata.texts = {{"Software", "Quillmere"}};
  for (std::uint8_t c : {0, 1, 2, 3}) {
    EncodeOptions o;
    o.tiff_compression = c;
    codec_test::write_file(dir / "a.tif", encode_ok(img, o));
    EXPECT_TRUE(codec_test::run("tiffinfo -D " + (dir / "a.tif"))) << int(c);
  }
}
