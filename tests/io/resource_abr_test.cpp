#include <gtest/gtest.h>

#include "../psd/psd_test_util.h"
#include "io/resource_abr.h"

namespace av::io {
namespace {

using psd::Bytes;
using psd::test::Be;
using psd::test::err_text;

Bytes tip_sample(std::int32_t width, std::int32_t height, std::uint16_t depth = 8,
             std::uint8_t compression = 0, std::optional<Bytes> data = std::nullopt) {
  Be s;
  s.u32(0).u32(0).u32(static_cast<std::uint32_t>(height)).u32(static_cast<std::uint32_t>(width));
  s.u16(depth).u8(compression);
  if (data)
    s.raw(*data);
  else if (width > 0 && height > 0)
    s.zeros(std::size_t(width) * std::size_t(height) * (depth / 8));
  return s.b;
}

Bytes computed(std::uint16_t diameter) {
  Be b;
  b.u16(1).u32(14).u32(0).u16(25).u16(diameter).u16(100).u16(static_cast<std::uint16_t>(-30)).u16(80);
  return b.b;
}

Bytes sampled(std::uint16_t version, std::u16string name, const Bytes& s) {
  Be block;
  block.u32(0).u16(10);
  if (version == 2) {
    block.u32(static_cast<std::uint32_t>(name.size()));
    for (char16_t c : name) block.u16(c);
  }
  block.u8(1).zeros(8).raw(s);
  Be b;
  b.u16(2).u32(static_cast<std::uint32_t>(block.b.size())).raw(block.b);
  return b.b;
}

Bytes old_file(std::uint16_t version, std::uint16_t count, const std::vector<Bytes>& brushes) {
  Be f;
  f.u16(version).u16(count);
  for (const Bytes& b : brushes) f.raw(b);
  return f.b;
}

TEST(AbrOld, BrushesNamesAndSkips) {
  auto r = read_abr(old_file(1, 5, {computed(9), sampled(1, u"", tip_sample(2, 2))}));
  ASSERT_TRUE(r.ok()) << err_text(r);
  ASSERT_EQ(r->brushes.size(), 2u);
  EXPECT_EQ(r->warnings, std::vector<std::string>{"file ends after 2 of 5 brushes"});
  EXPECT_EQ(std::get<ComputedTip>(r->brushes[0].tip), (ComputedTip{9, 80, -30, 100}));
  EXPECT_EQ(r->brushes[0].spacing, 25);
  EXPECT_EQ(std::get<AbrSample>(r->brushes[1].tip).data, Bytes(4, 0));

  auto named = read_abr(old_file(2, 1, {sampled(2, std::u16string(u"Soft\0\0", 6), tip_sample(1, 1))}));
  ASSERT_TRUE(named.ok()) << err_text(named);
  EXPECT_EQ(named->brushes[0].name, "Soft");

  auto bad = read_abr(old_file(1, 3, {sampled(1, u"", tip_sample(0, 10)), sampled(1, u"", tip_sample(8193, 1)),
                                      sampled(1, u"", tip_sample(8192, 1))}));
  ASSERT_TRUE(bad.ok()) << err_text(bad);
  EXPECT_EQ(bad->brushes.size(), 1u);
  ASSERT_EQ(bad->warnings.size(), 2u);
  EXPECT_EQ(bad->warnings[0], "brush 1: invalid data: brush sample bounds 0\u00D710; skipped");
  EXPECT_EQ(bad->warnings[1], "brush 2: limit exceeded: brush sample larger than MAX_EDGE; skipped");

  Be unknown;
  unknown.u16(7).u32(2).zeros(2);
  auto u = read_abr(old_file(1, 2, {unknown.b, computed(3)}));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->warnings, std::vector<std::string>{"brush 1: unknown brush type 7 skipped"});
  Be cut;
  cut.u16(1).u32(100).zeros(4);
  auto t = read_abr(old_file(1, 2, {computed(3), cut.b}));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->warnings, std::vector<std::string>{"brush 2: truncated"});
  EXPECT_EQ(err_text(read_abr(old_file(1, 1, {Bytes{0, 1, 0}}))),
            "unexpected end of data at offset 4 (needed 3 more bytes)");
}

TEST(AbrOld, SampleBudgetIsChargedBeforeDecoding) {
  // Samples that cannot decode still use their share of the budget.
  std::vector<Bytes> brushes;
  for (int i = 0; i < 5; ++i) brushes.push_back(sampled(1, u"", tip_sample(8192, 8192, 16, 0, Bytes{})));
  EXPECT_EQ(err_text(read_abr(old_file(1, 5, brushes))),
            "limit exceeded: abr samples exceed MAX_TOTAL_BYTES");
  brushes.pop_back();
  brushes.push_back(computed(4));
  auto four = read_abr(old_file(1, 5, brushes));
  ASSERT_TRUE(four.ok()) << err_text(four);
  EXPECT_EQ(four->warnings.size(), 4u);
}

Bytes section(const char* key, const Bytes& data, bool pad) {
  Be s;
  s.str("8BIM").str(key).u32(static_cast<std::uint32_t>(data.size())).raw(data);
  if (pad) s.zeros((4 - data.size() % 4) % 4);
  return s.b;
}

Bytes samp_item(const std::string& id, const Bytes& s, std::uint16_t subversion = 1) {
  Be item;
  item.u8(static_cast<std::uint8_t>(id.size())).str(id).zeros(subversion == 1 ? 10 : 264).raw(s);
  Be out;
  out.u32(static_cast<std::uint32_t>(item.b.size())).raw(item.b).zeros((4 - item.b.size() % 4) % 4);
  return out.b;
}

Bytes new_file(std::uint16_t version, std::uint16_t subversion, const std::vector<Bytes>& sections) {
  Be f;
  f.u16(version).u16(subversion);
  for (const Bytes& s : sections) f.raw(s);
  return f.b;
}

Bytes brush_list(std::size_t n) {
  Be d;
  d.u32(16).u32(0).u32(0).str("null").u32(1).u32(0).str("Brsh").str("VlLs").u32(static_cast<std::uint32_t>(n + 1));
  for (std::size_t i = 0; i < n; ++i) d.str("Objc").u32(0).u32(0).str("brsh").u32(0);
  d.str("long").u32(3);
  return d.b;
}

TEST(AbrSections, TipsSettingsAndPadding) {
  const Bytes samp = samp_item("tip-1", tip_sample(3, 1, 8, 0, Bytes{1, 2, 3}));
  Bytes odd(5, 0);
  for (bool pad : {false, true}) {
    auto r = read_abr(new_file(6, 1, {section("phry", odd, pad), section("samp", samp, true)}));
    ASSERT_TRUE(r.ok()) << err_text(r);
    ASSERT_EQ(r->sampled_tips.size(), 1u);
    EXPECT_EQ(r->sampled_tips[0].id, "tip-1");
    EXPECT_EQ(r->sampled_tips[0].data, (Bytes{1, 2, 3}));
    EXPECT_TRUE(r->warnings.empty());
  }
  // A zero item length ends the section quietly; a second subversion skips 264 bytes.
  Bytes ended = samp;
  ended.insert(ended.end(), {0, 0, 0, 0, 9, 9, 9, 9});
  auto e = read_abr(new_file(10, 2, {section("samp", samp_item("b", tip_sample(1, 1), 2), true),
                                     section("samp", ended, true)}));
  ASSERT_TRUE(e.ok()) << err_text(e);
  EXPECT_EQ(e->sampled_tips.size(), 1u);  // the subversion 2 layout skips 264 bytes
  EXPECT_EQ(e->warnings.size(), 1u);      // so the subversion 1 item fails in it

  auto settings = read_abr(new_file(6, 2, {section("desc", brush_list(25000), true), section("zzzz", {}, true)}));
  ASSERT_TRUE(settings.ok()) << err_text(settings);
  EXPECT_EQ(settings->brush_settings.size(), 20000u);
  EXPECT_EQ(settings->warnings, std::vector<std::string>{"section zzzz ignored"});

  auto unreadable = read_abr(new_file(6, 1, {section("desc", Bytes{0, 0, 0, 16}, true), section("samp", samp, true)}));
  ASSERT_TRUE(unreadable.ok());
  EXPECT_EQ(unreadable->warnings[0].rfind("brush settings (desc) unreadable: unexpected end of data", 0), 0u);
}

TEST(AbrSections, FailuresAndPatterns) {
  // Patterns alone do not make a readable brush file.
  EXPECT_EQ(err_text(read_abr(new_file(6, 1, {section("patt", Bytes{0, 0, 0, 0}, true)}))),
            "invalid data: the brush file holds no readable brushes");
  EXPECT_EQ(err_text(read_abr(new_file(6, 1, {section("what", {}, true)}))),
            "invalid data: the brush file holds no readable brushes (section what ignored)");
  EXPECT_EQ(err_text(read_abr(new_file(6, 1, {}))), "invalid data: the brush file holds no readable brushes");
  EXPECT_EQ(err_text(read_abr(Bytes{0, 3, 0, 0})), "unsupported: brush file version 3");
  EXPECT_EQ(err_text(read_abr(Bytes{0, 6, 0, 3})), "unsupported: brush file subversion 3");
  EXPECT_EQ(err_text(read_abr(Bytes{0})), "unexpected end of data at offset 0 (needed 1 more bytes)");
  EXPECT_EQ(err_text(read_abr(Bytes{0, 6, 0})), "unexpected end of data at offset 2 (needed 1 more bytes)");

  // An embedded pattern list whose 1x1 channels declare huge planes is refused
  // before anything large is allocated; the brushes are still read.
  Be list;
  list.u32(0).u32(0).u32(30000).u32(30000).u32(3);
  for (int i = 0; i < 3; ++i) list.u32(1).u32(27).u32(32).u32(0).u32(0).u32(1).u32(1).u16(32).u8(0).zeros(4);
  list.u32(0);
  Be pattern;
  pattern.u32(1).u32(1).u16(0).u16(0).u32(0).u8(0).u32(3).u32(static_cast<std::uint32_t>(list.b.size())).raw(list.b);
  Be patt;
  patt.u32(static_cast<std::uint32_t>(pattern.b.size())).raw(pattern.b);
  auto r = read_abr(new_file(6, 1, {section("patt", patt.b, true),
                                    section("samp", samp_item("t", tip_sample(1, 1)), true),
                                    Bytes{'x', 'x', 'x', 'x', 0, 0, 0, 0, 0, 0, 0, 0}}));
  ASSERT_TRUE(r.ok()) << err_text(r);
  ASSERT_EQ(r->warnings.size(), 2u);
  EXPECT_EQ(r->warnings[0],
            "embedded patterns unreadable: limit exceeded: pattern data exceeds its input-derived "
            "size limit");
  EXPECT_EQ(r->warnings[1].rfind("unexpected data at offset", 0), 0u);
}

}  // namespace
}  // namespace av::io
