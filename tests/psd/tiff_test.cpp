#include <gtest/gtest.h>

#include <string>

#include "psd/byte_order.h"
#include "psd/tiff.h"
#include "psd_test_util.h"
#include "two_order.h"

namespace av::psd {
namespace {

using test::block;
using test::err_text;
using test::Fields;

const std::string kBlockHeader("Rarev Radozovor Document Data Block\0", 36);
const std::string kV2Header("Rarev Radozovor Document Data V0002\0", 36);

Bytes tag(const std::string& header, const Bytes& body) {
  Bytes b(header.begin(), header.end());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Fields simple_layers() {
  Fields rec;
  rec.u32(0).u32(0).u32(2).u32(2).u16(1).u16(0).u32(6);
  rec.code("8BIM").code("norm").raw("\xff\x00\x08\x00");
  rec.len32(Fields().u32(0).u32(0).pascal("Sky", 4).then(block("lyid", Fields().u32(3))));
  Fields info;
  info.u16(1).then(rec).u16(0).raw("\x01\x02\x03\x04");
  return info;
}

TEST(TiffLayerData, HeadersAndShortTags) {
  auto empty = read_tiff_layer_data(tag(kBlockHeader, {}));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->blocks.empty());
  EXPECT_FALSE(empty->layer_info);
  EXPECT_EQ(empty->layer_key, fourcc("Layr"));
  EXPECT_FALSE(empty->is_psb);
  auto three = read_tiff_layer_data(tag(kV2Header, {1, 2, 3}));
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three->trailing, (Bytes{1, 2, 3}));
  EXPECT_TRUE(three->is_psb);
  EXPECT_EQ(err_text(read_tiff_layer_data(Bytes(kBlockHeader.begin(), kBlockHeader.end() - 1))),
            "invalid data: not Radozovor image source data (missing \"Rarev Radozovor Document "
            "Data Block\")");
  EXPECT_EQ(err_text(read_tiff_layer_data(tag(kBlockHeader, {'G', 'I', 'F', '8'}))),
            "invalid signature [71, 73, 70, 56], expected 8BIM or MIB8 (Radozovor image source "
            "data block)");
}

TEST(TiffLayerData, LittleEndianTagReadsLikeTheBigEndianOne) {
  Fields run;
  run.then(block("Layr", simple_layers()));
  run.zeros(simple_layers().be().size() % 4 ? 4 - simple_layers().be().size() % 4 : 0);
  run.then(block("LMsk", Fields().u16(0).u16(1).u16(2).u16(3).u16(4).u16(50).u8(0).zeros(1)));
  run.then(block("Layr", Fields().u16(0)));
  run.then(block("lnsr", Fields().code("rend")));
  auto le = read_tiff_layer_data(tag(kBlockHeader, run.le()));
  ASSERT_TRUE(le.ok()) << err_text(le);
  auto be = read_tiff_layer_data(tag(kBlockHeader, run.be()));
  ASSERT_TRUE(be.ok()) << err_text(be);
  EXPECT_TRUE(le->little_endian);
  EXPECT_FALSE(be->little_endian);
  ASSERT_TRUE(le->layer_info);
  EXPECT_EQ(le->layer_info, be->layer_info);
  ASSERT_EQ(le->layer_info->records.size(), 1u);
  EXPECT_EQ(le->layer_info->records[0].name, (Bytes{'S', 'k', 'y'}));
  EXPECT_EQ(le->global_layer_mask, be->global_layer_mask);
  // The second layer block stays among the others; padding to 4 is not kept.
  ASSERT_EQ(le->blocks.size(), 2u);
  EXPECT_EQ(le->blocks[0].key, fourcc("Layr"));
  EXPECT_EQ(le->blocks, be->blocks);
  for (const TaggedBlock& b : le->blocks) EXPECT_FALSE(b.padding);
}

TEST(TiffLayerData, PsbHeaderWidensLayerLengths) {
  Fields rec;
  rec.u32(0).u32(0).u32(1).u32(1).u16(1).u16(0).u64(3);
  rec.code("8BIM").code("norm").raw("\xff\x00\x08\x00");
  rec.len32(Fields().u32(0).u32(0).pascal("", 4));
  Fields info;
  info.u16(1).then(rec).u16(0).raw("\x07");
  Fields run;
  run.then(block("Layr", info, true));
  auto le = read_tiff_layer_data(tag(kV2Header, run.le()));
  ASSERT_TRUE(le.ok()) << err_text(le);
  EXPECT_TRUE(le->is_psb);
  ASSERT_TRUE(le->layer_info);
  ASSERT_EQ(le->layer_info->records.size(), 1u);
  EXPECT_EQ(le->layer_info->records[0].channels[0].data, (Bytes{7}));
  auto written = write_tiff_layer_data(*le, true);
  ASSERT_TRUE(written.ok()) << err_text(written);
  EXPECT_EQ(std::string(written->bytes.begin(), written->bytes.begin() + 36), kV2Header);
  auto again = read_tiff_layer_data(written->bytes);
  ASSERT_TRUE(again.ok()) << err_text(again);
  ASSERT_TRUE(again->layer_info);
  EXPECT_EQ(again->layer_info->records, le->layer_info->records);  // padded to 4 when written
}

TEST(TiffLayerData, WriteAndReadBackInBothOrders) {
  Fields run;
  run.then(block("Layr", simple_layers())).then(block("lnsr", Fields().code("rend")));
  auto read = read_tiff_layer_data(tag(kBlockHeader, run.be()));
  ASSERT_TRUE(read.ok()) << err_text(read);
  TiffLayerData data = std::move(*read);
  data.blocks.push_back(TaggedBlock{{1, 2, 3}, std::nullopt, fourcc("8BIM"), fourcc("abcd")});
  for (bool little : {false, true}) {
    SCOPED_TRACE(little);
    auto written = write_tiff_layer_data(data, little);
    ASSERT_TRUE(written.ok()) << err_text(written);
    const Bytes& b = written->bytes;
    ASSERT_GE(b.size(), 40u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 36), kBlockHeader);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), little ? "MIB8" : "8BIM");
    if (little) {
      ASSERT_EQ(written->warnings.size(), 1u);
      EXPECT_EQ(written->warnings[0],
                "abcd block (3 bytes) dropped: its layout is unknown and cannot be converted to "
                "the file's byte order");
    } else {
      EXPECT_TRUE(written->warnings.empty());
    }
    auto again = read_tiff_layer_data(b);
    ASSERT_TRUE(again.ok()) << err_text(again);
    EXPECT_EQ(again->little_endian, little);
    EXPECT_EQ(again->blocks.size(), little ? 1u : 2u);
    ASSERT_TRUE(again->layer_info);
    EXPECT_EQ(again->layer_info->records, data.layer_info->records);
  }
}

TEST(TiffLayerData, FromPsdFollowsTheDepth) {
  PsdFile f;
  f.header.depth = 16;
  EXPECT_EQ(tiff_layer_data_from_psd(f).layer_key, fourcc("Lr16"));
  f.header.depth = 32;
  EXPECT_EQ(tiff_layer_data_from_psd(f).layer_key, fourcc("Lr32"));
  f.layer_info_source = LayerInfoSource{};
  f.layer_info_source->key = fourcc("Layr");
  EXPECT_EQ(tiff_layer_data_from_psd(f).layer_key, fourcc("Layr"));
}

TEST(TiffImageResources, BothOrders) {
  Fields res;
  res.code("8BIM").u16(1005).pascal("", 2).len32(
      Fields().u32(72 << 16).u16(1).u16(2).u32(72 << 16).u16(1).u16(2));
  res.code("8BIM").u16(1050).pascal("ab", 2).len32(Fields().raw("\x01\x02\x03")).zeros(1);
  res.zeros(6);
  auto le = read_tiff_image_resources(res.le());
  auto be = read_tiff_image_resources(res.be());
  ASSERT_TRUE(le.ok()) << err_text(le);
  ASSERT_TRUE(be.ok()) << err_text(be);
  ASSERT_EQ(le->resources.size(), 2u);
  EXPECT_EQ(le->resources, be->resources);
  EXPECT_EQ(le->resources[1].name, (Bytes{'a', 'b'}));

  Fields short_res;
  short_res.code("8BIM").u16(1005).pascal("", 2).len32(Fields().raw("\x01\x02\x03")).zeros(1);
  EXPECT_EQ(err_text(read_tiff_image_resources(short_res.le())),
            "unexpected end of data at offset 0 (needed 1 more bytes)");
  EXPECT_EQ(err_text(read_tiff_image_resources(Bytes{'x', 'y', 'z', 'w'})),
            "invalid signature [120, 121, 122, 119], expected 8BIM or MIB8 (Radozovor image "
            "source data block)");
}

}  // namespace
}  // namespace av::psd
