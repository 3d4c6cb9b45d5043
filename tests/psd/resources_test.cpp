#include "psd/resources.h"

#include <cmath>

#include <gtest/gtest.h>

#include "psd_test_util.h"

namespace av::psd {
namespace {

using test::Be;
using test::err_text;

ImageResource res(std::uint16_t id, Bytes data) {
  ImageResource r;
  r.id = id;
  r.data = std::move(data);
  return r;
}

TEST(ImageResourceDecode, InterpretedIds) {
  auto resolution = decode_image_resource(
      res(1005, Be().u32(72 << 16).u16(1).u16(2).u32(300 << 16).u16(1).u16(3).u8(9).b));
  ASSERT_TRUE(resolution.ok());
  const auto& ri = std::get<ResolutionInfo>((*resolution)->kind);
  EXPECT_EQ(ri.h_res, 72u << 16);
  EXPECT_EQ(ri.width_unit, 2);
  EXPECT_EQ(ri.v_res, 300u << 16);
  EXPECT_EQ(ri.height_unit, 3);

  auto groups = decode_image_resource(res(1026, {0, 1, 0x12, 0x34}));
  ASSERT_TRUE(groups.ok());
  EXPECT_EQ(std::get<ImageResourceValue::LayerGroups>((*groups)->kind).ids,
            (std::vector<std::uint16_t>{1, 0x1234}));

  auto version = decode_image_resource(
      res(1057, Be().u32(1).u8(2).u32(1).u16('W').u32(2).u16('R').u16(0).u32(1).b));
  ASSERT_TRUE(version.ok()) << err_text(version);
  const auto& vi = std::get<VersionInfo>((*version)->kind);
  EXPECT_TRUE(vi.has_real_merged_data);
  EXPECT_EQ(vi.reader_name, (Units{'R', 0}));
  EXPECT_EQ(vi.file_version, 1u);

  auto angle = decode_image_resource(res(1037, {0xFF, 0xFF, 0xFF, 0xE2}));
  EXPECT_EQ(std::get<ImageResourceValue::GlobalAngle>((*angle)->kind).degrees, -30);
  for (std::uint16_t id : {1050, 1004, 1061}) {
    auto none = decode_image_resource(res(id, {}));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value()) << id;
  }
}

TEST(ImageResourceDecode, ShortData) {
  struct Case {
    std::uint16_t id;
    Bytes data;
    std::string error;
  };
  const Case cases[] = {
      {1005, Bytes(9, 0), "unexpected end of data at offset 8 (needed 3 more bytes)"},
      {1024, {1}, "unexpected end of data at offset 0 (needed 1 more bytes)"},
      {1026, {0, 1, 2}, "invalid data: layer group info has odd length"},
      {1049, {0, 0}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {1057, {0, 0, 0, 1}, "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {1057, Be().u32(1).u8(1).u32(3).u16('a').b,
       "unexpected end of data at offset 9 (needed 4 more bytes)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(err_text(decode_image_resource(res(c.id, c.data))), c.error) << c.id;
  EXPECT_EQ(err_text(read_resolution_info(Bytes(15, 0))),
            "unexpected end of data at offset 14 (needed 1 more bytes)");
}

SliceRecord sample_slice(std::uint32_t id, std::uint32_t origin) {
  SliceRecord s;
  s.id = id;
  s.origin = origin;
  if (origin == 1) s.layer_id = 42;
  s.name = "slice é";
  s.rect = {1, 2, 30, 40};
  s.url = "https://example.com";
  s.cell_text_is_html = true;
  s.cell_text = "<b>x</b>";
  s.horizontal_alignment = 1;
  s.color = {255, 10, 20, 30};
  return s;
}

TEST(SlicesResource, Version6RoundTrip) {
  SlicesResource r;
  r.bounds = {0, 0, 100, 200};
  r.group_name = "Group";
  r.slices = {sample_slice(1, 0), sample_slice(2, 1)};
  const Bytes plain = write_slices_resource(r);
  auto back = read_slices_resource(plain);
  ASSERT_TRUE(back.ok()) << err_text(back);
  EXPECT_EQ(*back, r);

  // Outsets travel in the trailing descriptor, matched by slice id.
  r.slices[1].outsets = {5, 0, 0, -3};
  const Bytes with_outsets = write_slices_resource(r);
  EXPECT_GT(with_outsets.size(), plain.size());
  EXPECT_EQ(Bytes(with_outsets.begin(), with_outsets.begin() + plain.size()), plain);
  back = read_slices_resource(with_outsets);
  ASSERT_TRUE(back.ok()) << err_text(back);
  EXPECT_EQ(*back, r);

  // A damaged trailing descriptor costs only the outsets.
  Bytes damaged = with_outsets;
  damaged[plain.size() + 3] = 15;
  back = read_slices_resource(damaged);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->slices[1].outsets, (std::array<std::int32_t, 4>{}));
}

TEST(SlicesResource, Errors) {
  EXPECT_EQ(err_text(read_slices_resource(Be().u32(5).b)),
            "invalid data: unsupported slices resource version 5");
  EXPECT_EQ(err_text(read_slices_resource(Be().u32(6).zeros(16).u32(0).u32(10).zeros(100).b)),
            "invalid data: slice count exceeds the resource size");
  EXPECT_EQ(err_text(read_slices_resource(Bytes{0, 0})),
            "unexpected end of data at offset 0 (needed 2 more bytes)");
  EXPECT_EQ(err_text(read_slices_resource(Be().u32(7).u32(15).b)),
            "invalid data: descriptor version 15, expected 16");
}

TEST(SlicesResource, DescriptorVersions) {
  auto bgcolor = descriptor_new("RGBC")
                     .with_item("alpha", DescDouble{300.0})
                     .with_item("Rd  ", DescLargeInteger{-4})
                     .with_item("Grn ", DescUnitFloat{fourcc("#Prc"), 12.7});
  auto slice =
      descriptor_new("slice")
          .with_item("sliceID", DescDouble{12.9})
          .with_item("origin", DescEnumerated{DescEnum{DescKey::from_bytes("ESliceOrigin"),
                                                       DescKey::from_bytes("layerGenerated")}})
          .with_item("layerID", DescInteger{7})
          .with_item("Type", DescEnumerated{DescEnum{DescKey::from_bytes("ESliceType"),
                                                     DescKey::from_bytes("Tbl ")}})
          .with_item("Nm  ", desc_text("named"))
          .with_item("bgColorType", DescEnumerated{DescEnum{DescKey::from_bytes("ESliceBGColorType"),
                                                            DescKey::from_bytes("Clr ")}})
          .with_item("bgColor", DescObject{bgcolor})
          .with_item("bounds", DescObject{descriptor_new("Rct1")
                                              .with_item("Top ", DescInteger{1})
                                              .with_item("Left", DescInteger{2})
                                              .with_item("Btom", DescInteger{3})
                                              .with_item("Rght", DescInteger{4})})
          .with_item("leftOutset", DescDouble{std::nan("")});
  std::vector<DescValue> list{DescInteger{1}, DescObject{slice}};
  Bytes data = Be().u32(8).b;
  const Bytes d = descriptor_new("null")
                      .with_item("baseName", desc_text("base"))
                      .with_item("slices", DescList{std::move(list)})
                      .to_versioned_bytes();
  data.insert(data.end(), d.begin(), d.end());
  auto r = read_slices_resource(data);
  ASSERT_TRUE(r.ok()) << err_text(r);
  EXPECT_EQ(r->version, 8u);
  EXPECT_EQ(r->group_name, "base");
  EXPECT_EQ(r->bounds, (std::array<std::int32_t, 4>{}));
  ASSERT_EQ(r->slices.size(), 1u);
  const SliceRecord& s = r->slices[0];
  EXPECT_EQ(s.id, 12u);
  EXPECT_EQ(s.origin, 1u);
  EXPECT_EQ(s.layer_id, 7u);
  EXPECT_EQ(s.kind, 2u);
  EXPECT_EQ(s.name, "named");
  EXPECT_EQ(s.color, (std::array<std::uint8_t, 4>{255, 0, 12, 0}));
  EXPECT_EQ(s.rect, (std::array<std::int32_t, 4>{2, 1, 4, 3}));
  EXPECT_EQ(s.outsets, (std::array<std::int32_t, 4>{}));

  // Defaults of an empty slice descriptor.
  const SliceRecord empty = slice_from_descriptor(descriptor_new("slice"));
  EXPECT_EQ(empty.origin, 2u);
  EXPECT_EQ(empty.kind, 1u);
  EXPECT_FALSE(empty.layer_id.has_value());
}

}  // namespace
}  // namespace av::psd
