#include <gtest/gtest.h>

#include "../psd/psd_test_util.h"
#include "io/resource_pattern.h"

namespace av::io {
namespace {

using psd::Bytes;
using psd::test::Be;
using psd::test::err_text;

struct Record {
  std::uint32_t pixel_depth = 8;
  psd::Rect4 rect;
  std::uint16_t depth = 8;
  std::uint8_t compression = 0;
  Bytes data;
  std::optional<std::uint32_t> length;  // overrides data + 23
};

Bytes pattern_bytes(std::uint32_t mode, psd::Rect4 rect, const std::vector<Record>& records,
                    bool extra_after_table = false, std::uint32_t channels = 24) {
  Be list;
  list.u32(rect.top).u32(rect.left).u32(rect.bottom).u32(rect.right).u32(channels);
  for (const Record& r : records) {
    list.u32(1).u32(r.length.value_or(static_cast<std::uint32_t>(r.data.size() + 23)));
    if (r.length && *r.length < 23) continue;
    list.u32(r.pixel_depth).u32(r.rect.top).u32(r.rect.left).u32(r.rect.bottom).u32(r.rect.right);
    list.u16(r.depth).u8(r.compression).raw(r.data);
  }
  list.u32(0);
  Be p;
  p.u32(1).u32(mode).u16(0).u16(0).u32(3).u16('P').u16('t').u16(0).u8(2).str("id");
  if (mode == 2) {
    p.zeros(768);
    if (extra_after_table) p.u32(0x10);
  }
  p.u32(3).u32(static_cast<std::uint32_t>(list.b.size())).raw(list.b);
  return p.b;
}

psd::PsdResult<PsdPattern> read_one(const Bytes& b) {
  psd::PsdCursor c(b);
  return read_pattern(c);
}

Record full(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  Record r;
  r.rect = {0, 0, static_cast<std::int32_t>(h), static_cast<std::int32_t>(w)};
  r.data.assign(std::size_t(w) * h, value);
  return r;
}

TEST(Pattern, WriteReadRoundTrips) {
  PsdPattern rgb;
  rgb.name = "Dots";
  rgb.id = "abc-1";
  rgb.mode = 3;
  rgb.width = 3;
  rgb.height = 2;
  rgb.planes = {{1, 2, 3, 4, 5, 6}, {7, 7, 7, 7, 7, 7}, {0, 0, 0, 9, 9, 9}};
  rgb.alpha = Bytes{255, 255, 0, 0, 255, 255};
  PsdPattern gray16;
  gray16.mode = 1;
  gray16.width = 2;
  gray16.height = 1;
  gray16.depth = 16;
  gray16.planes = {{0x12, 0x34, 0xAB, 0xCD}};
  PsdPattern bits;
  bits.mode = 0;
  bits.width = 10;
  bits.height = 2;
  bits.depth = 1;
  bits.planes = {{0xFF, 0xC0, 0x55, 0x40}};
  PsdPattern indexed;
  indexed.mode = 2;
  indexed.width = 1;
  indexed.height = 1;
  indexed.planes = {{3}};
  indexed.color_table = Bytes(768, 9);
  const std::vector<PsdPattern> all = {rgb, gray16, bits, indexed};

  auto file = write_pat_file(all);
  ASSERT_TRUE(file.ok());
  auto back = read_pat_file(*file);
  ASSERT_TRUE(back.ok()) << err_text(back);
  EXPECT_EQ(*back, all);
  auto list = write_pattern_list(all);
  ASSERT_TRUE(list.ok());
  auto from_list = read_pattern_list(*list);
  ASSERT_TRUE(from_list.ok()) << err_text(from_list);
  EXPECT_EQ(*from_list, all);

  // The name is stored with its terminating unit counted.
  Bytes one;
  ASSERT_TRUE(write_pattern(rgb, one).ok());
  EXPECT_EQ(Bytes(one.begin() + 12, one.begin() + 26),
            (Bytes{0, 0, 0, 5, 0, 'D', 0, 'o', 0, 't', 0, 's', 0, 0}));
  PsdPattern huge = rgb;
  huge.width = 30001;
  EXPECT_EQ(err_text(write_pattern(huge, one)), "limit exceeded: pattern size");
}

TEST(Pattern, ChannelRecordsAndPlanes) {
  const psd::Rect4 r2{0, 0, 1, 2};
  auto two = read_one(pattern_bytes(3, r2, {full(2, 1, 1), full(2, 1, 2)}));
  EXPECT_EQ(err_text(two), "invalid data: pattern has fewer channels than its colour mode");
  auto four = read_one(pattern_bytes(3, r2, {full(2, 1, 1), full(2, 1, 2), full(2, 1, 3), full(2, 1, 4)}));
  ASSERT_TRUE(four.ok()) << err_text(four);
  EXPECT_EQ(four->planes.size(), 3u);
  EXPECT_EQ(four->alpha, (Bytes{4, 4}));
  auto five = read_one(pattern_bytes(
      3, r2, {full(2, 1, 1), full(2, 1, 2), full(2, 1, 3), full(2, 1, 4), full(2, 1, 5)}));
  ASSERT_TRUE(five.ok());
  EXPECT_EQ(five->alpha, (Bytes{4, 4}));

  // A partial channel lands at its offset in a zeroed plane.
  Record part;
  part.rect = {2, 3, 6, 7};
  for (int i = 0; i < 16; ++i) part.data.push_back(static_cast<std::uint8_t>(i + 1));
  auto placed = read_one(pattern_bytes(1, {0, 0, 10, 10}, {part}));
  ASSERT_TRUE(placed.ok()) << err_text(placed);
  ASSERT_EQ(placed->planes[0].size(), 100u);
  EXPECT_EQ(placed->planes[0][2 * 10 + 3], 1);
  EXPECT_EQ(placed->planes[0][5 * 10 + 6], 16);
  EXPECT_EQ(placed->planes[0][5 * 10 + 7], 0);
  EXPECT_EQ(placed->planes[0][1 * 10 + 3], 0);

  // Depth 1: the unused low bits of a row's last byte are cleared.
  Record bitrec;
  bitrec.rect = {0, 0, 1, 10};
  bitrec.depth = 1;
  bitrec.pixel_depth = 1;
  bitrec.data = {0xFF, 0xFF};
  auto bits = read_one(pattern_bytes(0, {0, 0, 1, 10}, {bitrec}));
  ASSERT_TRUE(bits.ok()) << err_text(bits);
  EXPECT_EQ(bits->planes[0], (Bytes{0xFF, 0xC0}));

  // The 16-bit depth field falls back to the pixel depth.
  Record fallback = full(2, 1, 7);
  fallback.depth = 0;
  auto fb = read_one(pattern_bytes(1, r2, {fallback}));
  ASSERT_TRUE(fb.ok());
  EXPECT_EQ(fb->depth, 8);

  // Zero-length records are passed over; 1 to 22 are refused.
  Record empty;
  empty.length = 0;
  EXPECT_TRUE(read_one(pattern_bytes(1, r2, {empty, full(2, 1, 1)})).ok());
  Record shorty;
  shorty.length = 22;
  EXPECT_EQ(err_text(read_one(pattern_bytes(1, r2, {shorty}))), "invalid data: short virtual memory array");

  // The colour table may or may not be followed by 4 more bytes.
  auto with = read_one(pattern_bytes(2, r2, {full(2, 1, 1)}, true));
  auto without = read_one(pattern_bytes(2, r2, {full(2, 1, 1)}, false));
  ASSERT_TRUE(with.ok()) << err_text(with);
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(*with, *without);
}

TEST(Pattern, HostileSizesAndFramings) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
  };
  Record tiny;  // a 1x1 channel of a 30000 x 30000 pattern at depth 32
  tiny.rect = {0, 0, 1, 1};
  tiny.depth = 32;
  tiny.pixel_depth = 32;
  tiny.data = {0, 0, 0, 0};
  Record other_depth = full(2, 1, 1);
  other_depth.depth = 16;
  other_depth.data.assign(4, 0);
  Record outside = full(2, 1, 1);
  outside.rect = {0, 1, 1, 3};
  Record rle_bomb = full(2, 1, 1);
  rle_bomb.rect = {0, 0, 1, 2};
  rle_bomb.data = {};
  rle_bomb.compression = 0;
  const Case cases[] = {
      {"budget", pattern_bytes(1, {0, 0, 30000, 30000}, {tiny, tiny, tiny}),
       "limit exceeded: pattern data exceeds its input-derived size limit"},
      {"depths", pattern_bytes(1, {0, 0, 1, 2}, {full(2, 1, 1), other_depth}),
       "invalid data: pattern channels of different depths"},
      {"outside", pattern_bytes(1, {0, 0, 1, 2}, {outside}),
       "invalid data: pattern channel rectangle falls outside pattern rectangle"},
      {"raw too short", pattern_bytes(1, {0, 0, 1, 2}, {rle_bomb}),
       "limit exceeded: pattern channel exceeds its input-derived size limit"},
      {"size", pattern_bytes(1, {0, 0, 1, 30001}, {}), "limit exceeded: pattern size"},
      {"channels", pattern_bytes(1, {0, 0, 1, 2}, {}, false, 65), "limit exceeded: pattern channel count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(err_text(read_one(c.bytes)), c.text);
  }
  // A .pat file announcing 3 patterns holding 2.
  PsdPattern p;
  p.mode = 1;
  p.width = p.height = 1;
  p.planes = {{5}};
  auto file = write_pat_file({p, p});
  ASSERT_TRUE(file.ok());
  (*file)[9] = 3;
  EXPECT_EQ(err_text(read_pat_file(*file)).rfind("unexpected end of data", 0), 0u);
  EXPECT_EQ(err_text(read_pat_file(Bytes{'8', 'B', 'P', 'S', 0, 1})),
            "invalid signature [56, 66, 80, 83], expected 8BPT");
  // A zero entry length ends a list; odd entries are padded to 4.
  auto list = write_pattern_list({p});
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size() % 4, 0u);
  Bytes ended = *list;
  ended.insert(ended.end(), {0, 0, 0, 0, 0xFF, 0xFF});
  auto read = read_pattern_list(ended);
  ASSERT_TRUE(read.ok()) << err_text(read);
  EXPECT_EQ(read->size(), 1u);
}

}  // namespace
}  // namespace av::io
