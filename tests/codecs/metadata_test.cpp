#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/metadata.h"

using namespace av::codecs;

namespace {

// A classic TIFF block with one IFD0 entry (plus an unrelated one first).
std::vector<std::uint8_t> exif_block(bool big_endian, std::uint16_t type, std::uint32_t count,
                                     std::uint32_t value, bool with_id = false) {
  std::vector<std::uint8_t> b;
  auto put = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      b.push_back(static_cast<std::uint8_t>(big_endian ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
    }
  };
  if (with_id) b = {'E', 'x', 'i', 'f', 0, 0};
  b.push_back(big_endian ? 'M' : 'I');
  b.push_back(big_endian ? 'M' : 'I');
  put(42, 2);
  put(8, 4);
  put(2, 2);
  put(271, 2), put(2, 2), put(4, 4), put(0x41424300, 4);  // Make, inline text
  put(274, 2), put(type, 2), put(count, 4);
  if (type == 3) {
    put(value, 2);
    put(0, 2);
  } else {
    put(value, 4);
  }
  put(0, 4);
  return b;
}

}  // namespace

TEST(CodecMetadata, ExifOrientationReadAndReset) {
  for (bool be : {false, true}) {
    for (bool id : {false, true}) {
      auto block = exif_block(be, 3, 1, 6, id);
      EXPECT_EQ(exif_orientation(block), 6);
      auto reset = exif_reset_orientation(block);
      std::size_t diffs = 0;
      for (std::size_t i = 0; i < block.size(); ++i) diffs += block[i] != reset[i];
      EXPECT_EQ(diffs, 1u);
      const std::size_t at = (id ? 6 : 0) + 10 + 12 + 8;
      EXPECT_EQ(reset[at], be ? 0 : 1);
      EXPECT_EQ(reset[at + 1], be ? 1 : 0);
      EXPECT_EQ(exif_orientation(reset), 1);
      auto payload = exif_app1_payload(block).value();
      EXPECT_EQ(std::string(payload.begin(), payload.begin() + 6), std::string("Exif\0\0", 6));
      EXPECT_NE(payload[6], 'E');
      EXPECT_EQ(payload.size(), (id ? block.size() : block.size() + 6));
    }
  }
  EXPECT_EQ(exif_orientation(exif_block(false, 4, 1, 8)), 8);
  EXPECT_EQ(exif_orientation(exif_block(false, 3, 1, 9)), 1);
  EXPECT_EQ(exif_orientation(exif_reset_orientation(exif_block(false, 3, 1, 0))), 1);
  EXPECT_NE(exif_reset_orientation(exif_block(false, 3, 1, 9)), exif_block(false, 3, 1, 9));
  // Count 2 and RATIONAL are ignored by both.
  for (auto block : {exif_block(false, 3, 2, 6), exif_block(false, 5, 1, 6)}) {
    EXPECT_EQ(exif_orientation(block), 1);
    EXPECT_EQ(exif_reset_orientation(block), block);
  }
  // Unreadable: IFD0 offset 4, entry table past the end.
  auto bad_offset = exif_block(false, 3, 1, 6);
  bad_offset[4] = 4;
  EXPECT_EQ(exif_orientation(bad_offset), 1);
  EXPECT_EQ(exif_reset_orientation(bad_offset), bad_offset);
  const auto whole = exif_block(false, 3, 1, 6);
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 1);
  EXPECT_EQ(exif_orientation(cut), 1);
  EXPECT_FALSE(exif_ifd0_walk(cut));
}

TEST(CodecMetadata, BigTiffExif) {
  std::vector<std::uint8_t> b = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  auto put = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(1, 8);
  put(274, 2), put(3, 2), put(1, 8), put(3, 8);
  put(0, 8);
  auto table = exif_ifd0_walk(b).value();
  EXPECT_TRUE(table.big_tiff);
  EXPECT_EQ(table.entry_size, 20);
  EXPECT_EQ(exif_orientation(b), 3);
  auto reset = exif_reset_orientation(b);
  EXPECT_EQ(reset[24 + 12], 1);
  EXPECT_EQ(exif_orientation(reset), 1);
}

TEST(CodecMetadata, ExifPayloadSizeLimit) {
  auto block = exif_block(false, 3, 1, 1);
  block.resize(65527, 0);
  EXPECT_EQ(exif_app1_payload(block)->size(), 65533u);
  block.push_back(0);
  EXPECT_FALSE(exif_app1_payload(block));
}

TEST(CodecMetadata, XmpOrientationReset) {
  const std::pair<std::string, std::string> cases[] = {
      {"<x tiff:Orientation=\"6\"/>", "<x tiff:Orientation=\"1\"/>"},
      {"<x tiff:Orientation='8'/>", "<x tiff:Orientation='1'/>"},
      {"<tiff:Orientation>3</tiff:Orientation>", "<tiff:Orientation>1</tiff:Orientation>"},
      {"<tiff:Orientation> 3</tiff:Orientation>", "<tiff:Orientation> 3</tiff:Orientation>"},
      {"<x tiff:Orientation=6/>", "<x tiff:Orientation=6/>"},
      {"a tiff:Orientation=\"1\" b tiff:Orientation=\"12\"",
       "a tiff:Orientation=\"1\" b tiff:Orientation=\"1\""},
      {"no orientation", "no orientation"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(xmp_reset_orientation(in), out) << in;
}

TEST(CodecMetadata, XmpPayloadCutsLargeElements) {
  const std::string ns = "http://ns.adobe.com/xap/1.0/";
  auto packet_of = [](std::size_t n) { return std::string(n, ' '); };
  auto whole = xmp_app1_payload(packet_of(65504)).value();
  EXPECT_EQ(whole.size(), 65533u);
  EXPECT_EQ(std::string(whole.begin(), whole.begin() + 28), ns);
  EXPECT_EQ(whole[28], 0);
  EXPECT_FALSE(xmp_app1_payload(packet_of(65505)));

  const std::string keep =
      "<a><photoshop:DocumentAncestorsList>k</photoshop:DocumentAncestorsList>"
      "<p:DocumentAncestors/>";
  const std::string big = "<x:DocumentAncestors>" + std::string(70000, 'z') +
                          "</x:DocumentAncestors><ab.c:TextLayers a='1'>t</ab.c:TextLayers></a>";
  auto cut = xmp_app1_payload(keep + big).value();
  EXPECT_EQ(std::string(cut.begin() + 29, cut.end()),
            "<a><photoshop:DocumentAncestorsList>k</photoshop:DocumentAncestorsList></a>");
  // A missing closing tag stops the pass and keeps the rest.
  const std::string open = "<x:DocumentAncestors>" + std::string(70000, 'z');
  EXPECT_FALSE(xmp_app1_payload(open));
}
