#include "psd/layers.h"

#include <gtest/gtest.h>

#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;

TaggedBlock blk(const char (&key)[5], Bytes data) {
  TaggedBlock b;
  b.signature = fourcc("8BIM");
  b.key = fourcc(key);
  b.data = std::move(data);
  return b;
}

LayerRecord with_blocks(std::vector<TaggedBlock> blocks, Bytes name = {}) {
  LayerRecord r;
  r.blocks = std::move(blocks);
  r.name = std::move(name);
  return r;
}

TEST(LayerQueries, RecordWithoutBlocksFallsBack) {
  const LayerRecord r = with_blocks({}, Bytes{0x41, 0xE9});
  EXPECT_EQ(psd_layer_fill_opacity(r), 255);
  EXPECT_FALSE(psd_layer_section_divider(r).has_value());
  EXPECT_FALSE(psd_layer_id(r).has_value());
  EXPECT_EQ(psd_layer_name(r), "A\xC3\xA9");  // Latin-1 when not UTF-8
  EXPECT_EQ(psd_layer_name(with_blocks({}, Bytes{'h', 0xC3, 0xA9})), "h\xC3\xA9");
}

TEST(LayerQueries, FirstDecodableBlockAnswers) {
  const LayerRecord r = with_blocks({
      blk("luni", {0, 0}),  // too short: skipped
      blk("luni", Be().u32(3).u16('N').u16('o').u16(0).b),
      blk("lyid", {0, 0, 1}),  // the first lyid does not decode: no id
      blk("lyid", {0, 0, 0, 7}),
      blk("iOpa", {128}),
      blk("lsct", {0, 0, 0, 9, 1}),  // decodes: Unknown(9)
      blk("lsdk", {0, 0, 0, 1}),
  });
  EXPECT_EQ(psd_layer_name(r), "No");
  EXPECT_FALSE(psd_layer_id(r).has_value());
  EXPECT_EQ(psd_layer_fill_opacity(r), 128);
  ASSERT_TRUE(psd_layer_section_divider(r).has_value());
  EXPECT_EQ(psd_layer_section_divider(r)->kind, SectionKind::Unknown);
  EXPECT_EQ(psd_layer_section_divider(r)->kind_value, 9u);
  // A broken lsct leaves the lsdk block to answer.
  const LayerRecord r2 = with_blocks({blk("lsct", {0, 0}), blk("lsdk", {0, 0, 0, 1})});
  EXPECT_EQ(psd_layer_section_divider(r2)->kind, SectionKind::OpenFolder);
}

TEST(LayerQueries, SectionDividerLayouts) {
  auto d8 = decode_section_divider(Be().u32(1).u32(0).b);
  ASSERT_TRUE(d8.ok());
  EXPECT_FALSE(d8->blend_mode.has_value());
  auto d12 = decode_section_divider(Be().u32(2).str("8BIMnorm").b);
  ASSERT_TRUE(d12.ok());
  EXPECT_EQ(d12->blend_mode->mode, PsdBlendMode::Normal);
  EXPECT_FALSE(d12->sub_type.has_value());
  auto d16 = decode_section_divider(Be().u32(3).str("8BIMpass").u32(1).b);
  ASSERT_TRUE(d16.ok());
  EXPECT_EQ(d16->sub_type, 1u);
  EXPECT_EQ(err_text(decode_section_divider(Be().u32(1).str("8BPSnorm").b)),
            "invalid signature [56, 66, 80, 83], expected 8BIM");
  EXPECT_EQ(err_text(decode_section_divider(Bytes{0, 1})),
            "unexpected end of data at offset 0 (needed 2 more bytes)");
  // Built blocks read back, with unknown kinds and blend keys kept.
  SectionDivider s;
  s.kind = SectionKind::Unknown;
  s.kind_value = 7;
  s.blend_mode = BlendKey{PsdBlendMode::Other, fourcc("zzzz")};
  s.sub_type = 0;
  const TaggedBlock b = section_divider_block(s);
  EXPECT_EQ(b.data.size(), 16u);
  EXPECT_EQ(decode_section_divider(b.data).value(), s);
}

TEST(LayerQueries, BlockDecoderSizes) {
  struct Case {
    TaggedBlock block;
    std::string error;  // empty: decodes
  };
  const Case cases[] = {
      {blk("lspf", {0, 0, 1}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {blk("lnsr", {}), "unexpected end of data at offset 0 (needed 4 more bytes)"},
      {blk("lclr", {3}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {blk("knko", {}), "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {blk("luni", Be().u32(2).u16(0).b), "unexpected end of data at offset 4 (needed 2 more bytes)"},
      {blk("shmd", {}), ""},
      {blk("tsly", {2, 9}), ""},
  };
  for (const Case& c : cases) {
    auto v = decode_layer_block(c.block);
    EXPECT_EQ(v.ok() ? std::string() : v.error().text(), c.error);
    if (v.ok()) {
      EXPECT_TRUE(v->has_value());
    }
  }
  auto other = decode_layer_block(blk("abcd", {}));
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other->has_value());
  auto tsly = decode_layer_block(blk("tsly", {2}));
  EXPECT_TRUE(std::get<LayerBlockValue::TransparencyShapesLayer>((*tsly)->kind).value);
}

LayerRecord rec(std::optional<std::uint32_t> divider) {
  if (!divider) return with_blocks({});
  return with_blocks({blk("lsct", Be().u32(*divider).b)});
}

std::string shape(const std::vector<LayerTreeNode>& nodes) {
  std::string s;
  for (const LayerTreeNode& n : nodes) {
    if (!n.is_group) {
      s += "L" + std::to_string(n.record);
    } else {
      s += "G" + std::to_string(n.record) +
           (n.divider ? "/" + std::to_string(*n.divider) : std::string()) + "(" +
           shape(n.children) + ")";
    }
    s += " ";
  }
  return s;
}

TEST(LayerTree, GroupsFromFlatRecords) {
  struct Case {
    std::vector<std::optional<std::uint32_t>> records;  // bottom first
    std::string tree;
  };
  const std::optional<std::uint32_t> L;
  const Case cases[] = {
      {{3, L, 1}, "G2/0(L1 ) "},
      {{L, 1}, "L0 G1() "},
      {{3, L}, "L1 "},
      {{3, 3, L, 2, L, 1}, "G5/0(G3/1(L2 ) L4 ) "},
      {{3, 3, L, 1}, "G3/1(L2 ) "},  // the outer level dissolves
      {{9, L}, "L0 L1 "},             // unknown kinds are layers
  };
  for (const Case& c : cases) {
    PsdFile f;
    f.layer_info.emplace();
    for (const auto& d : c.records) f.layer_info->records.push_back(rec(d));
    EXPECT_EQ(shape(psd_layer_tree(f)), c.tree);
  }
  EXPECT_TRUE(psd_layer_tree(PsdFile{}).empty());
}

TEST(LayerTree, DeepNestingBuildsAndReleasesWithoutRecursion) {
  PsdFile f;
  f.layer_info.emplace();
  const int depth = 16384;
  for (int i = 0; i < depth; ++i) f.layer_info->records.push_back(rec(3));
  f.layer_info->records.push_back(rec(std::nullopt));
  for (int i = 0; i < depth; ++i) f.layer_info->records.push_back(rec(1));
  auto tree = psd_layer_tree(f);
  ASSERT_EQ(tree.size(), 1u);
  const LayerTreeNode* n = &tree[0];
  int levels = 1;
  while (!n->children.empty() && n->children[0].is_group) n = &n->children[0], ++levels;
  EXPECT_EQ(levels, depth);
}

TEST(LayerQueries, RectSizeLimits) {
  EXPECT_EQ(err_text(layer_rect_size({0, 10, 5, 0})), "invalid data: rectangle has negative size");
  EXPECT_EQ(err_text(layer_rect_size({0, 0, 300001, 1})),
            "limit exceeded: layer dimensions exceed 300000");
  auto ok = layer_rect_size({0, 0, 300000, 300000});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->first, 300000u);
  auto wide = layer_rect_size({0, INT32_MIN, 0, INT32_MAX});  // no 32-bit overflow
  EXPECT_EQ(err_text(wide), "limit exceeded: layer dimensions exceed 300000");
}

TEST(LayerBlocks, BuildersAndRanges) {
  EXPECT_EQ(default_blending_ranges(3).size(), 32u);
  EXPECT_EQ(Bytes(default_blending_ranges(0)), (Bytes{0, 0, 255, 255, 0, 0, 255, 255}));
  EXPECT_EQ(unicode_name_block("Ab").data, (Bytes{0, 0, 0, 2, 0, 'A', 0, 'b'}));
  EXPECT_EQ(unicode_name_block("A").data, (Bytes{0, 0, 0, 1, 0, 'A', 0, 0}));
  EXPECT_EQ(psd_layer_name(with_blocks({unicode_name_block("A")})), "A");
  const TaggedBlock c = sheet_color_block(0x0102);
  EXPECT_EQ(c.key, fourcc("lclr"));
  EXPECT_EQ(c.data, (Bytes{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(c.padding.has_value());
}

TEST(LayerBlocks, MetadataItems) {
  Be one;
  one.u32(1).str("8BIMcust").u8(2).raw({1, 2, 3}).u32(0);
  auto items = read_metadata_items(one.b);
  ASSERT_TRUE(items.ok()) << err_text(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_TRUE((*items)[0].copy_on_duplicate);
  // The flag comes out as 1; the pad bytes as kept.
  Bytes back = one.b;
  back[12] = 1;
  EXPECT_EQ(write_metadata_items(*items), back);
  Bytes extra = one.b;
  extra.push_back(0);
  EXPECT_EQ(err_text(read_metadata_items(extra)),
            "invalid data: trailing bytes after metadata items");
  EXPECT_EQ(err_text(read_metadata_items(Be().u32(2).zeros(16).b)),
            "unexpected end of data at offset 4 (needed 16 more bytes)");
  EXPECT_EQ(err_text(read_metadata_items(Be().u32(0).u8(0).b)),
            "invalid data: trailing bytes after metadata items");
}

TEST(LayerBlocks, SamplesToUnitFloats) {
  const auto f16 = samples_to_unit_floats(Bytes{0xFF, 0xFF, 0, 0, 7}, 16);
  EXPECT_EQ(f16, (std::vector<float>{1.0f, 0.0f}));
  const auto f8 = samples_to_unit_floats(Bytes{255, 0}, 8);
  EXPECT_EQ(f8, (std::vector<float>{1.0f, 0.0f}));
}

}  // namespace
}  // namespace av::psd
