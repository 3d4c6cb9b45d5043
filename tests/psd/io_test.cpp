#include <gtest/gtest.h>

#include "psd/io.h"
#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;

TEST(PsdError, DisplayTexts) {
  EXPECT_EQ(PsdError::unexpected_end(4, 2).text(),
            "unexpected end of data at offset 4 (needed 2 more bytes)");
  EXPECT_EQ(PsdError(PsdError::InvalidSignature{fourcc("GIF8"), "8BPS"}).text(),
            "invalid signature [71, 73, 70, 56], expected 8BPS");
  EXPECT_EQ(PsdError(PsdError::UnsupportedVersion{3}).text(), "unsupported file version 3");
  EXPECT_EQ(PsdError::limit("x").text(), "limit exceeded: x");
  EXPECT_EQ(PsdError::invalid("x").text(), "invalid data: x");
  EXPECT_EQ(PsdError::decompression("x").text(), "decompression failed: x");
  EXPECT_EQ(PsdError::unsupported("x").text(), "unsupported: x");
}

TEST(PsdCursor, PrimitivesAndShortReads) {
  const Bytes b = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  PsdCursor psb(b);
  EXPECT_EQ(*psb.read_length(true), 4294967296ull);
  PsdCursor psd(b);
  EXPECT_EQ(*psd.read_length(false), 1u);
  EXPECT_EQ(psd.position(), 4u);
  // A failing read reports where it began and does not move.
  auto r = psd.read_u64();
  EXPECT_EQ(err_text(r), "unexpected end of data at offset 4 (needed 4 more bytes)");
  EXPECT_EQ(psd.position(), 4u);
  EXPECT_EQ(*psd.read_u32(), 0u);
  EXPECT_EQ(err_text(psd.read_u16()), "unexpected end of data at offset 8 (needed 2 more bytes)");

  const Bytes le = {0x01, 0x00, 'M', 'I', 'B', '8'};
  PsdCursor little(le, true);
  EXPECT_EQ(*little.read_u16(), 1u);
  EXPECT_EQ(*little.read_signature(), fourcc("MIB8"));

  PsdCursor parent(b);
  auto sub = parent.range_cursor(0);
  ASSERT_TRUE(sub.ok());
  EXPECT_EQ(err_text(sub->read_u8()), "unexpected end of data at offset 0 (needed 1 more bytes)");
}

TEST(PsdCursor, PascalStrings) {
  struct Case {
    Bytes in;
    std::uint32_t align;
    std::uint64_t consumed;
    std::string error;
  };
  const Case cases[] = {
      {{0, 0}, 2, 2, ""},
      {{0, 0, 0, 0}, 4, 4, ""},
      {{3, 'a', 'b', 'c'}, 2, 4, ""},
      {{3, 'a', 'b', 'c'}, 4, 4, ""},
      {{1, 'a'}, 2, 2, ""},
      // Short text: offset just after the length byte.
      {{3, 'a'}, 2, 0, "unexpected end of data at offset 1 (needed 2 more bytes)"},
      // Short padding: offset just after the text.
      {{1, 'a', 0}, 4, 0, "unexpected end of data at offset 2 (needed 1 more bytes)"},
      {{}, 2, 0, "unexpected end of data at offset 0 (needed 1 more bytes)"},
  };
  for (const Case& c : cases) {
    PsdCursor cur(c.in);
    auto r = cur.read_pascal_string(c.align);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(cur.position(), c.consumed);
    } else {
      EXPECT_EQ(err_text(r), c.error);
    }
  }
}

TEST(PsdUnicode, TrailingNulsAndSurrogates) {
  const std::uint16_t a[] = {'A', 0, 0};
  EXPECT_EQ(psd_unicode_to_string(a), "A");
  const std::uint16_t b[] = {0, 'A'};
  EXPECT_EQ(psd_unicode_to_string(b), std::string("\0A", 2));
  const std::uint16_t c[] = {0xD800, 'x', 0xD83D, 0xDE00};
  EXPECT_EQ(psd_unicode_to_string(c), "\xEF\xBF\xBDx\xF0\x9F\x98\x80");
  EXPECT_EQ(psd_unicode_from_str("\xF0\x9F\x98\x80"),
            (std::vector<std::uint16_t>{0xD83D, 0xDE00, 0}));
  EXPECT_EQ(string_to_utf16("Ab"), (std::vector<std::uint16_t>{'A', 'b'}));
}

TEST(TaggedBlocks, LengthWidthByKeyAndFileKind) {
  EXPECT_TRUE(key_has_long_length(true, fourcc("Lr16")));
  EXPECT_FALSE(key_has_long_length(true, fourcc("lnkD")));
  EXPECT_FALSE(key_has_long_length(false, fourcc("Layr")));
  Be psb;
  psb.str("8BIM").str("Layr").u64(2).raw({7, 8}).str("8BIM").str("lnkD").u32(1).raw({9, 0});
  PsdCursor c(psb.b);
  auto run = read_tagged_blocks(c, true);
  ASSERT_TRUE(run.ok()) << run.error().text();
  ASSERT_EQ(run->blocks.size(), 2u);
  EXPECT_EQ(run->blocks[0].data, (Bytes{7, 8}));
  EXPECT_EQ(run->blocks[1].data, (Bytes{9}));
  EXPECT_FALSE(run->blocks[1].padding);
  Bytes back;
  ASSERT_TRUE(write_tagged_blocks(run->blocks, back, true).ok());
  EXPECT_EQ(back, psb.b);
}

TEST(TaggedBlocks, PaddingIsKeptUnlessStandard) {
  struct Case {
    const char* name;
    Bytes payload;
    Bytes between;  // bytes between the payload and the next block
    std::optional<Bytes> padding;
  };
  const Case cases[] = {
      {"odd payload, one zero", {1, 2, 3, 4, 5}, {0}, std::nullopt},
      {"even payload, two zeros", {1, 2, 3, 4}, {0, 0}, Bytes{0, 0}},
      {"odd payload, no pad", {1, 2, 3, 4, 5}, {}, Bytes{}},
      {"non-zero pad", {1, 2, 3, 4, 5}, {7}, Bytes{7}},
  };
  for (const Case& c : cases) {
    Be b;
    b.str("8BIM").str("abcd").u32(std::uint32_t(c.payload.size())).raw(c.payload).raw(c.between);
    b.str("8BIM").str("efgh").u32(0);
    PsdCursor cur(b.b);
    auto run = read_tagged_blocks(cur, false);
    ASSERT_TRUE(run.ok()) << c.name;
    ASSERT_EQ(run->blocks.size(), 2u) << c.name;
    EXPECT_EQ(run->blocks[0].padding, c.padding) << c.name;
    Bytes back;
    ASSERT_TRUE(write_tagged_blocks(run->blocks, back, false).ok());
    EXPECT_EQ(back, b.b) << c.name;
  }
}

TEST(TaggedBlocks, UnknownBytesEndTheRunAsTrailing) {
  Be b;
  b.str("8BIM").str("abcd").u32(4).raw({1, 2, 3, 4}).raw({9, 9, 9, 9});
  PsdCursor cur(b.b);
  auto run = read_tagged_blocks(cur, false);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->blocks.size(), 1u);
  EXPECT_FALSE(run->blocks[0].padding);
  EXPECT_EQ(run->trailing, (Bytes{9, 9, 9, 9}));
  EXPECT_EQ(cur.remaining(), 0u);

  Be cut;
  cut.str("8BIM").str("abcd").u32(10).raw({1, 2});
  PsdCursor c2(cut.b);
  EXPECT_EQ(err_text(read_tagged_blocks(c2, false)),
            "unexpected end of data at offset 12 (needed 8 more bytes)");
}

}  // namespace
}  // namespace av::psd
