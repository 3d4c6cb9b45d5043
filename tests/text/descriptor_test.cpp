#include "text/descriptor.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

Descriptor sample() {
  Descriptor inner;
  inner.class_id = DescKey::from("bounds");
  inner.with_item("Left", DescValue{DescUnitFloat{{'#', 'P', 'n', 't'}, 10.5}});
  Descriptor d;
  d.class_id = DescKey::from("TxLr");
  d.with_item("Txt ", DescValue{DescText{string_to_utf16("a\rb\xF0\x9F\x98\x80")}})
      .with_item("textGridding", DescValue{DescEnum{DescKey::from("textGridding"), DescKey::from("None")}})
      .with_item("bounds", DescValue{DescValue::Object(inner)})
      .with_item("TextIndex", DescValue{std::int32_t{-3}})
      .with_item("EngineData", DescValue{DescRaw{{1, 2, 3}}})
      .with_item("flag", DescValue{true})
      .with_item("list", DescValue{DescList{{DescValue{1.5}, DescValue{std::int64_t{7}}}}});
  return d;
}

TEST(Descriptor, VersionedRoundTrip) {
  const Descriptor d = sample();
  const auto bytes = d.to_versioned_bytes();
  const auto back = descriptor_from_bytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first, d);
  EXPECT_EQ(back->second, bytes.size());
  EXPECT_TRUE(back->first.items[0].first.code);   // four bytes: a code
  EXPECT_FALSE(back->first.items[2].first.code);  // "bounds": a string key
  EXPECT_EQ(descriptor_enum_value(d, "textGridding"), std::optional<std::string>("None"));
  EXPECT_EQ(descriptor_enum_value(d, "TextIndex"), std::nullopt);
  EXPECT_EQ(string_from_utf16_lossy(std::get<DescText>(d.items[0].second.v).units), "a\rb\xF0\x9F\x98\x80");
  const std::uint16_t lone[] = {'a', 0xD800};
  EXPECT_EQ(string_from_utf16_lossy(lone), "a\xEF\xBF\xBD");
}

TEST(Descriptor, MalformedBytesAreRefused) {
  auto bytes = sample().to_versioned_bytes();
  bytes[3] = 15;  // another version
  EXPECT_FALSE(descriptor_from_bytes(bytes));
  const auto good = sample().to_versioned_bytes();
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{10}, good.size() - 1}) {
    EXPECT_FALSE(descriptor_from_bytes(std::span(good).first(cut))) << cut;
  }
  // A text longer than the bytes left is refused before anything is allocated.
  std::vector<std::uint8_t> huge = {0, 0, 0, 16, 0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(descriptor_from_bytes(huge));
  // Objects nested past the limit are refused.
  Descriptor deep;
  for (int i = 0; i < 70; ++i) {
    Descriptor outer;
    outer.with_item("in", DescValue{DescValue::Object(deep)});
    deep = std::move(outer);
  }
  EXPECT_FALSE(descriptor_from_bytes(deep.to_versioned_bytes()));
}

TEST(Descriptor, AnEmptyKeyStillWritesAReadableStream) {
  Descriptor d;  // no class given
  d.with_item("x", DescValue{1.0});
  const auto back = descriptor_from_bytes(d.to_versioned_bytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->first.class_id, (DescKey{std::string(4, '\0'), true}));
  EXPECT_EQ(back->first.items, d.items);
}

TEST(Descriptor, SetItemReplacesInPlaceOrAppends) {
  Descriptor d = sample();
  descriptor_set_item(d, "TextIndex", DescValue{std::int32_t{3}});
  EXPECT_EQ(d.items[3].second, DescValue{std::int32_t{3}});
  descriptor_set_item(d, "Ornt", DescValue{DescEnum{DescKey::from("Ornt"), DescKey::from("Hrzn")}});
  EXPECT_EQ(d.items.back().first, DescKey::from("Ornt"));
  EXPECT_EQ(d.items.size(), 8u);
}

TEST(TypeToolBlock, WriteAndRead) {
  TypeToolBlock b;
  b.transform = {1, 0, 0, 1, 10.5, -4};
  b.text = sample();
  b.bounds = {10, 20, 111, -71};
  const auto bytes = type_tool_block_write(b);
  const auto back = type_tool_block_read(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->transform, b.transform);
  EXPECT_EQ(back->text, b.text);
  ASSERT_TRUE(back->warp);  // the default warp descriptor
  EXPECT_EQ(descriptor_enum_value(*back->warp, "warpStyle"), std::optional<std::string>("warpNone"));
  EXPECT_EQ(back->warp->class_id, DescKey::from("warp"));
  EXPECT_EQ(back->bounds, b.bounds);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[51], 50);
}

TEST(TypeToolBlock, ShortBlocks) {
  TypeToolBlock b;
  b.text = sample();
  const auto full = type_tool_block_write(b);
  EXPECT_FALSE(type_tool_block_read(std::span(full).first(51)));
  // The header and the text descriptor only: no warp, bounds 0.
  const std::size_t text_end = 52 + b.text.to_versioned_bytes().size();
  const auto only_text = type_tool_block_read(std::span(full).first(text_end));
  ASSERT_TRUE(only_text);
  EXPECT_FALSE(only_text->warp);
  EXPECT_EQ(only_text->bounds, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  // A broken warp: the bounds are read where the warp version begins.
  std::vector<std::uint8_t> broken(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(text_end));
  for (std::uint8_t x : {0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7}) broken.push_back(x);
  const auto partial = type_tool_block_read(broken);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->warp);
  EXPECT_EQ(partial->bounds, (std::array<std::int32_t, 4>{5, 6, 7, 0}));
}

}  // namespace
}  // namespace av::text
