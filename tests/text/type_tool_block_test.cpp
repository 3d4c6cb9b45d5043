#include "text/type_tool_block.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

psd::Descriptor sample() {
  psd::Descriptor inner =
      psd::descriptor_new("bounds").with_item("Left", psd::DescUnitFloat{psd::fourcc("#Pnt"), 10.5});
  return psd::descriptor_new("TxLr")
      .with_item("Txt ", psd::desc_text("a\rb\xF0\x9F\x98\x80"))
      .with_item("textGridding", desc_enum("textGridding", "None"))
      .with_item("bounds", psd::DescObject{inner})
      .with_item("TextIndex", psd::DescInteger{-3})
      .with_item("EngineData", psd::DescRawData{{1, 2, 3}})
      .with_item("flag", psd::DescBoolean{true})
      .with_item("list", psd::DescList{std::vector<psd::DescValue>{psd::DescDouble{1.5}, psd::DescLargeInteger{7}}});
}

TEST(TypeToolDescriptor, SetItemReplacesInPlaceOrAppends) {
  psd::Descriptor d = sample();
  descriptor_set_item(d, "TextIndex", psd::DescInteger{3});
  EXPECT_EQ(d.items[3].value, psd::DescValue(psd::DescInteger{3}));
  descriptor_set_item(d, "Ornt", desc_enum("Ornt", "Hrzn"));
  EXPECT_EQ(d.items.back().key, psd::DescKey::from_bytes("Ornt"));
  EXPECT_TRUE(d.items.back().key.is_code);
  EXPECT_EQ(d.items.size(), 8u);
  // A four-byte name also finds a string key of those bytes.
  d.items.push_back({psd::DescKey{{'A', 'n', 't', 'A'}, false}, psd::DescInteger{0}});
  descriptor_set_item(d, "AntA", desc_enum("Annt", "AnSm"));
  EXPECT_EQ(d.items.size(), 9u);
  EXPECT_EQ(psd::descriptor_enum_value(d.items, "AntA"), std::optional<std::string>("AnSm"));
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
  EXPECT_EQ(psd::descriptor_enum_value(back->warp->items, "warpStyle"), std::optional<std::string>("warpNone"));
  EXPECT_EQ(back->warp->class_id, psd::DescKey::from_bytes("warp"));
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
  // A text descriptor cut short or of another version: no block.
  EXPECT_FALSE(type_tool_block_read(std::span(full).first(text_end - 1)));
  auto other_version = full;
  other_version[55] = 15;
  EXPECT_FALSE(type_tool_block_read(other_version));
  // A broken warp: the bounds are read where the warp version begins.
  std::vector<std::uint8_t> broken(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(text_end));
  for (std::uint8_t x : {0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7}) broken.push_back(x);
  const auto partial = type_tool_block_read(broken);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->warp);
  EXPECT_EQ(partial->bounds, (std::array<std::int32_t, 4>{5, 6, 7, 0}));
}

// Every descriptor kind reads, so a text descriptor holding a reference (or
// any kind the type layer does not use itself) is kept and written back.
TEST(TypeToolBlock, KeepsItemsOfEveryKind) {
  TypeToolBlock b;
  psd::DescReference ref;
  ref.items.push_back({psd::DescRefItem::Identifier{42}});
  b.text = sample()
               .with_item("ref ", ref)
               .with_item("GlbO", psd::DescGlobalObject{psd::descriptor_new("null")})
               .with_item("alis", psd::DescAlias{{9, 8}});
  const auto bytes = type_tool_block_write(b);
  const auto back = type_tool_block_read(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, b.text);
  EXPECT_EQ(type_tool_block_write(*back), bytes);
}

}  // namespace
}  // namespace av::text
