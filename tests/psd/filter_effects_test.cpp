#include <gtest/gtest.h>

#include "psd/byte_order.h"
#include "psd/filter_effects.h"
#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;

FilterEffectsPlane raw_plane(Bytes data) {
  return FilterEffectsPlane{PsdCompression::Raw, 0, std::move(data)};
}

FilterEffectsEntry entry(std::string id, std::uint32_t channels, bool with_extra) {
  FilterEffectsEntry e;
  e.identifier = std::move(id);
  e.version = 1;
  e.rect = {0, 0, 2, 3};
  e.depth = 8;
  e.max_channels = channels;
  e.channels.resize(channels + 2);
  e.channels[0] = raw_plane(Bytes(6, 7));
  if (channels > 0) e.channels[1] = FilterEffectsPlane{PsdCompression::Rle, 1, {0, 2, 0, 2, 1, 5, 1, 5}};
  if (with_extra) e.extra = FilterEffectsExtra{{0, 0, 2, 2}, raw_plane({1, 2, 3, 4})};
  return e;
}

TEST(FilterEffects, WriteReadRoundTripAndGroups) {
  FilterEffectsData d;
  d.version = 3;
  d.entries = {entry("first", 1, true), entry("é-second", 0, false), entry(std::string(300, 'x'), 3, true)};
  const Bytes bytes = write_filter_effects(d);
  auto back = psd_filter_effects_data(bytes);
  ASSERT_TRUE(back.ok()) << err_text(back);
  FilterEffectsData expected = d;
  expected.entries[2].identifier.resize(255);  // cut to the length byte's reach
  EXPECT_EQ(*back, expected);
  // Each group starts on a multiple of 4: walk the group lengths.
  PsdCursor c(bytes);
  (void)c.read_u32();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.position() % 4, 0u);
    const std::uint64_t g = *c.read_u64();
    (void)c.read_bytes(g + (4 - g % 4) % 4);
  }
  EXPECT_EQ(c.remaining(), 0u);

  // Three groups converted to little-endian and back give the same bytes.
  Be blockbe;
  blockbe.str("8BIMFEid").u32(static_cast<std::uint32_t>(bytes.size())).raw(bytes);
  auto le = convert_block_byte_order(blockbe.b, false, false, true);
  ASSERT_TRUE(le.ok());
  EXPECT_TRUE(le->warnings.empty());
  EXPECT_NE(le->bytes, blockbe.b);
  auto be = convert_block_byte_order(le->bytes, false, true, false);
  ASSERT_TRUE(be.ok());
  EXPECT_EQ(be->bytes, blockbe.b);

  const Bytes empty = write_filter_effects(FilterEffectsData{1, {}});
  EXPECT_EQ(empty.size(), 12u);
  auto none = psd_filter_effects_data(empty);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->entries.empty());
}

Bytes plane_bytes(std::uint64_t length, std::uint16_t code, std::size_t data) {
  Be p;
  p.u64(length).u16(code).zeros(data);
  return p.b;
}

Bytes one_entry_group(std::uint32_t channels, std::size_t slots_written) {
  Be body;
  body.u32(0).u32(0).u32(1).u32(1).u32(8).u32(channels);
  for (std::uint32_t i = 0; i < channels + 2; ++i) {
    if (i < slots_written)
      body.u32(1).raw(plane_bytes(3, 0, 1));
    else
      body.u32(0);
  }
  Be group;
  group.u8(2).str("id").u32(1).u64(body.b.size()).raw(body.b);
  return group.b;
}

TEST(FilterEffects, ReadingErrors) {
  const auto payload = [](std::uint32_t version, const Bytes& group, std::size_t after) {
    Be p;
    p.u32(version).u64(group.size()).raw(group).zeros((4 - group.size() % 4) % 4).zeros(after);
    return p.b;
  };
  Be extra_body;
  extra_body.u32(0).u32(0).u32(1).u32(1).u32(8).u32(0).u32(0).u32(0).u32(9);
  Be extra_group;
  extra_group.u8(1).str("e").u32(1).u64(extra_body.b.size()).raw(extra_body.b);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
  } cases[] = {
      {"version only", Be().u32(1).b, "unexpected end of data at offset 4 (needed 8 more bytes)"},
      {"version 4", payload(4, {}, 0), "invalid data: filter effects version 4"},
      {"five after", payload(1, {}, 5), "invalid data: filter effects: 5 unexpected bytes after the data"},
      {"65 channels", payload(1, one_entry_group(65, 0), 0), "limit exceeded: filter effects: too many channels"},
      {"left in body", payload(1, extra_group.b, 0), "invalid data: filter effects item e: 4 unexpected bytes"},
      {"plane of 1", payload(1, [] {
         Be body;
         body.u32(0).u32(0).u32(1).u32(1).u32(8).u32(0).u32(1).raw(plane_bytes(1, 0, 0)).u32(0);
         Be group;
         group.u8(0).u32(1).u64(body.b.size()).raw(body.b);
         return group.b;
       }(), 0),
       "invalid data: filter effects: plane shorter than its compression field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(err_text(psd_filter_effects_data(c.bytes)), c.text);
  }
  // Accepted ends: an empty group with up to 3 zeros, or a second group.
  for (std::size_t after : {0u, 8u}) {
    auto r = psd_filter_effects_data(payload(1, {}, after));
    EXPECT_TRUE(r.ok()) << err_text(r);
  }
  auto full = psd_filter_effects_data(payload(2, one_entry_group(64, 66), 0));
  ASSERT_TRUE(full.ok()) << err_text(full);
  ASSERT_EQ(full->entries.size(), 1u);
  EXPECT_EQ(full->entries[0].channels.size(), 66u);
  EXPECT_FALSE(full->entries[0].extra);
  EXPECT_EQ(full->entries[0].channels[65]->data, Bytes(1, 0));
}

TEST(FilterEffects, MaskDecodeChecksItsSize) {
  FilterEffectsEntry e = entry("m", 0, true);
  auto m = filter_effects_mask(e);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->second, (Bytes{1, 2, 3, 4}));
  e.extra->plane.data.pop_back();  // one byte short of 2 x 2
  EXPECT_FALSE(filter_effects_mask(e));
  EXPECT_EQ(err_text(decode_filter_effects_plane(e.extra->plane, 2, 2, 8)),
            "invalid data: filter effects: plane larger than its data can hold");
  e.extra->rect = {0, 0, 1, 300001};
  EXPECT_FALSE(filter_effects_mask(e));
  e.extra->rect = {0, 0, 1, 300000};
  e.extra->plane.data.assign(300000, 9);
  auto wide = filter_effects_mask(e);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->second.size(), 300000u);
  e.extra.reset();
  EXPECT_FALSE(filter_effects_mask(e));
}

}  // namespace
}  // namespace av::psd
