#include <gtest/gtest.h>

#include "../psd/psd_test_util.h"
#include "io/resource_grd.h"
#include "psd/descriptor.h"

namespace av::io {
namespace {

using psd::Bytes;
using psd::DescValue;
using psd::Descriptor;
using psd::test::err_text;

DescValue obj(Descriptor d) { return psd::DescObject{std::move(d)}; }
DescValue list(std::vector<DescValue> items) { return psd::DescList{std::move(items)}; }
DescValue num(double v) { return psd::DescDouble{v}; }
DescValue en(std::string_view type, std::string_view value) {
  return psd::DescEnumerated{psd::DescEnum{psd::DescKey::from_bytes(type), psd::DescKey::from_bytes(value)}};
}

Descriptor color_stop(Descriptor color, std::optional<double> location, std::optional<double> mid) {
  Descriptor s = psd::descriptor_new("Clrt").with_item("Clr ", obj(std::move(color)));
  if (location) s = std::move(s).with_item("Lctn", psd::DescInteger{static_cast<std::int32_t>(*location)});
  if (mid) s = std::move(s).with_item("Mdpn", num(*mid));
  return s;
}

Bytes grd_file(const std::vector<DescValue>& elements, std::uint16_t version = 5) {
  Descriptor top = psd::descriptor_new("null").with_item("GrdL", list(elements));
  Bytes out = {'8', 'B', 'G', 'R', static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(version)};
  const Bytes body = psd::VersionedDescriptor{16, top}.to_versioned_bytes();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

DescValue element(Descriptor gradient) {
  return obj(psd::descriptor_new("null").with_item("Grad", obj(std::move(gradient))));
}

TEST(GrdFile, ReadsGradientsAndStops) {
  const Descriptor rgb = psd::descriptor_new("RGBC").with_item("Rd  ", num(255)).with_item("Grn ", num(128));
  const Descriptor book = psd::descriptor_new("BkCl").with_item("Bk  ", num(1));
  Descriptor fg = color_stop(rgb, 0, 50);
  fg = psd::descriptor_new("Clrt").with_item("Type", en("Clry", "FrgC")).with_item("Clr ", obj(rgb));
  const Descriptor grad =
      psd::descriptor_new("Grdn")
          .with_item("Nm  ", psd::DescText{{'S', 'u', 'n', 0}})
          .with_item("GrdF", en("GrdF", "CstS"))
          .with_item("Clrs", list({obj(color_stop(rgb, 2048, std::nullopt)), obj(color_stop(book, 0, 50)),
                                   obj(color_stop(psd::descriptor_new("LbCl").with_item("Lmnc", num(50)), 5000, 25)),
                                   obj(fg), num(3)}))
          .with_item("Trns", list({obj(psd::descriptor_new("TrnS")),
                                   obj(psd::descriptor_new("TrnS").with_item("Lctn", num(-10)).with_item("Mdpn", num(20))),
                                   obj(psd::descriptor_new("TrnS").with_item("Opct", psd::DescUnitFloat{psd::fourcc("#Prc"), 40}))}));
  const Descriptor noise = psd::descriptor_new("Grdn").with_item("GrdF", en("GrdF", "ClNs"));
  auto r = read_grd(grd_file({element(grad), num(1), obj(psd::descriptor_new("null")), element(noise)}));
  ASSERT_TRUE(r.ok()) << err_text(r);
  ASSERT_EQ(r->size(), 2u);
  const GrdGradient& g = (*r)[0];
  EXPECT_EQ(g.name, "Sun");
  EXPECT_FALSE(g.noise);
  ASSERT_EQ(g.color_stops.size(), 3u);  // the colour-book stop is dropped
  EXPECT_EQ(g.color_stops[0].kind, 0u);
  EXPECT_EQ(g.color_stops[0].components[0], 1.0f);
  EXPECT_NEAR(g.color_stops[0].components[1], 0.50196, 1e-5);
  EXPECT_EQ(g.color_stops[0].components[2], 0.0f);
  EXPECT_EQ(g.color_stops[0].location, 0.5f);
  EXPECT_EQ(g.color_stops[0].midpoint, 0.5f);
  EXPECT_EQ(g.color_stops[1].kind, 3u);
  EXPECT_EQ(g.color_stops[1].components[0], 50.0f);
  EXPECT_EQ(g.color_stops[1].location, 1.0f);
  EXPECT_EQ(g.color_stops[1].midpoint, 0.25f);
  EXPECT_EQ(g.color_stops[2].kind, 5u);
  EXPECT_EQ(g.color_stops[2].components, (std::array<float, 4>{}));
  ASSERT_EQ(g.opacity_stops.size(), 3u);
  EXPECT_EQ(g.opacity_stops[0], (GrdOpacityStop{0, 1, 0.5f}));
  EXPECT_EQ(g.opacity_stops[1], (GrdOpacityStop{0, 1, 0.2f}));
  EXPECT_EQ(g.opacity_stops[2].opacity, 0.4f);
  EXPECT_TRUE((*r)[1].noise);
}

TEST(GrdFile, LimitsAndErrors) {
  const Descriptor rgb = psd::descriptor_new("RGBC").with_item("Rd  ", num(255));
  const std::vector<DescValue> stops(1001, obj(color_stop(rgb, 0, 50)));
  std::vector<DescValue> elements(10001, element(psd::descriptor_new("Grdn")));
  elements[0] = element(psd::descriptor_new("Grdn").with_item("Clrs", list(stops)));
  auto r = read_grd(grd_file(elements));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 10000u);
  EXPECT_EQ(r->front().color_stops.size(), 1000u);

  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{'8', 'B'}, "unexpected end of data at offset 0 (needed 2 more bytes)"},
      {{'8', 'B', 'P', 'S', 0, 5}, "invalid signature [56, 66, 80, 83], expected 8BGR"},
      {{'8', 'B', 'G', 'R', 0}, "unexpected end of data at offset 4 (needed 1 more bytes)"},
      {grd_file({}, 3), "unsupported: gradient file version 3 (only version 5, Radozovor 6 and later)"},
      {grd_file({num(1)}), "invalid data: the gradient file holds no gradients"},
  };
  for (const Case& c : cases) EXPECT_EQ(err_text(read_grd(c.bytes)), c.text);
}

}  // namespace
}  // namespace av::io
