#include <gtest/gtest.h>

#include <random>
#include <string>

#include "psd/byte_order.h"
#include "psd_test_util.h"
#include "two_order.h"

namespace av::psd {
namespace {

using test::block;
using test::descriptor_body;
using test::err_text;
using test::Fields;
using test::versioned_descriptor;

// Where two byte strings first differ, for failure messages.
std::string first_difference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "first difference at " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" +
         std::to_string(b.size());
}

PsdResult<ByteOrderResult> to_le(const Bytes& be, bool psb = false) {
  return convert_block_byte_order(be, psb, false, true);
}
PsdResult<ByteOrderResult> to_be(const Bytes& le, bool psb = false) {
  return convert_block_byte_order(le, psb, true, false);
}

// One item of every descriptor value type.
Fields every_value_type() {
  Fields items;
  Fields inner;
  inner.key("Nm  ").code("TEXT").ustr(u"in");
  items.key("Nm  ").code("TEXT").ustr(u"Sky");
  items.key("Opct").code("UntF").code("#Prc").f64(50.5);
  items.key("Scl ").code("doub").f64(-2.25);
  items.key("Cnt ").code("long").u32(0x01020304);
  items.key("Big ").code("comp").u64(0x0102030405060708ull);
  items.key("Enab").code("bool").u8(1);
  items.key("Md  ").code("enum").key("BlnM").key("Nrml");
  items.key("longKeyName").code("type").ustr(u"c").key("Clss");
  items.key("Glbc").code("GlbC").ustr(u"").key("classLongName");
  items.key("Alis").code("alis").u32(3).raw("abc");
  items.key("Pts ").code("UnFl").code("#Pxl").u32(2).f64(1.5).f64(2.5);
  items.key("Obj ").code("Objc").then(descriptor_body(inner, 1));
  items.key("Arr ").code("ObAr").u32(7).then(descriptor_body(inner, 1));
  items.key("List").code("VlLs").u32(2).code("long").u32(5).code("TEXT").ustr(u"x");
  Fields refs;
  refs.code("Clss").ustr(u"").key("Lyr ");
  refs.code("Enmr").ustr(u"").key("Lyr ").key("Ordn").key("Trgt");
  refs.code("Idnt").u32(9);
  refs.code("indx").u32(2);
  refs.code("name").ustr(u"").key("Lyr ").ustr(u"Sky");
  refs.code("prop").ustr(u"").key("Prpr").key("Bckg");
  refs.code("rele").ustr(u"").key("Lyr ").u32(1);
  items.key("null").code("obj ").u32(7).then(refs);
  return items;
}
constexpr std::uint32_t kEveryValueCount = 15;

Fields vdesc() { return versioned_descriptor(every_value_type(), kEveryValueCount); }

Fields path_records() {
  Fields f;
  f.u16(6).zeros(24);
  f.u16(0).u16(3).zeros(22);
  for (std::uint16_t sel : {1, 2, 4, 5}) {
    f.u16(sel);
    for (std::uint32_t v = 0; v < 6; ++v) f.u32(0x00100000u * (v + 1) + sel);
  }
  f.u16(7).u32(1).u32(2).u32(3).u32(4).u32(72).raw("\x01\x02\x03\x04");
  f.u16(8).u16(1).zeros(22);
  f.u16(9).raw("0123456789abcdefghijklmn");
  return f;
}

Fields vma_list(std::uint32_t rows) {
  Fields arr;
  arr.u32(8).u32(0).u32(0).u32(rows).u32(2).u16(8).u8(1);
  for (std::uint32_t r = 0; r < rows; ++r) arr.u16(2);
  for (std::uint32_t r = 0; r < rows; ++r) arr.raw("\x01\x55");
  Fields list;
  list.u32(0).u32(0).u32(rows).u32(2).u32(1);
  list.u32(1).len32(arr);
  list.u32(1).u32(0);  // written, zero length
  list.u32(0);
  return Fields().u32(3).len32(list);
}

Fields pattern(std::uint32_t mode, std::string_view id) {
  Fields p;
  p.u32(1).u32(mode).u16(3).u16(2).ustr(u"Pat").pascal(id, 1);
  if (mode == 2) p.zeros(768).raw("\x00\x00\x00\x10");
  p.then(vma_list(3));
  return p;
}

Fields patterns() {
  Fields f;
  const Fields a = pattern(3, "abc");
  const Fields b = pattern(2, "ix");
  f.len32(a).zeros((4 - a.be().size() % 4) % 4);
  f.u32(0);
  f.len32(b).zeros((4 - b.be().size() % 4) % 4);
  return f;
}

Fields layer_record(const Fields& blocks, std::uint32_t rows, std::uint32_t channel_length) {
  Fields r;
  r.u32(0).u32(0).u32(rows).u32(4);
  r.u16(2).u16(0).u32(channel_length).u16(0xFFFE).u32(channel_length);
  r.code("8BIM").code("norm").raw("\xff\x00\x08\x00");
  Fields mask;
  mask.u32(0).u32(0).u32(rows).u32(4).u8(255).u8(0x10);
  mask.u8(0x0B).u8(200).f64(1.5).f64(2.5);  // parameters 1, 2 and 8
  mask.zeros(2);
  Fields extra;
  extra.len32(mask).u32(8).raw("\xff\xff\x00\x00\xff\xff\x00\x00").pascal("Sky", 4).then(blocks);
  r.len32(extra);
  return r;
}

Fields rle_channel(std::uint32_t rows) {
  Fields c;
  c.u16(1);
  for (std::uint32_t i = 0; i < rows; ++i) c.u16(2);
  for (std::uint32_t i = 0; i < rows; ++i) c.raw("\x03\x07");
  return c;
}

Fields layer_info() {
  const std::uint32_t rows = 3;
  Fields blocks;
  blocks.then(block("lyid", Fields().u32(42))).then(block("luni", Fields().ustr(u"Sky")));
  const std::uint32_t length = static_cast<std::uint32_t>(rle_channel(rows).be().size());
  Fields f;
  f.u16(0xFFFF).then(layer_record(blocks, rows, length));
  f.then(rle_channel(rows)).then(rle_channel(rows));
  f.zeros(2);
  return f;
}

Fields filter_effects_payload() {
  Fields plane;
  plane.u16(1).u32(2).u32(2).raw("\x01\x02\x03\x04");
  Fields body;
  body.u32(0).u32(0).u32(2).u32(2).u32(8).u32(1);
  body.u32(1).len64(plane).u32(0).u32(0);
  Fields group;
  group.pascal("id-1", 1).u32(1).len64(body).u8(1).u32(0).u32(0).u32(2).u32(2).len64(plane);
  Fields f;
  f.u32(3).len64(group).zeros((4 - group.be().size() % 4) % 4);
  return f;
}

struct RoundTripCase {
  const char* key;
  Fields payload;
};

std::vector<RoundTripCase> known_payloads() {
  Fields levels;
  levels.u16(2);
  for (int i = 0; i < 145; ++i) levels.u16(static_cast<std::uint16_t>(i * 3));
  levels.code("Lvls").u16(3).u16(1).u16(7);
  Fields curves;
  curves.u8(0).u16(1).u32(0b101).u16(2).u16(0).u16(0).u16(255).u16(255).u16(1).u16(9).u16(9);
  curves.code("Crv ").u16(4).u32(1).u16(0).u16(2).u16(1).u16(2).u16(3).u16(4);
  Fields anno_data;
  anno_data.code("txtC").u32(3).raw("abc");
  Fields anno;
  anno.code("txtA").raw("\x01\x00").u16(0);
  for (std::uint32_t i = 0; i < 8; ++i) anno.u32(i * 10);
  anno.u16(0).u16(65535).u16(0).u16(0).u16(0);
  anno.pascal("me", 2).pascal("note", 2).pascal("", 2).len(4, anno_data, 4);
  Fields annotations;
  annotations.u16(2).u16(1).u32(1).len(4, anno, 4);
  Fields grad;
  grad.u16(3).raw("\x00\x01").code("Cstm").ustr(u"G").u16(2);
  for (int s = 0; s < 2; ++s) grad.u32(s * 4096).u32(50).u16(0).u16(1).u16(2).u16(3).u16(4).u16(0);
  grad.u16(1).u32(0).u32(50).u16(100);
  grad.u16(2).u16(0).u16(4096).u16(1).u32(99).u16(0).u16(1).u32(2048);
  for (int i = 0; i < 10; ++i) grad.u16(static_cast<std::uint16_t>(i));
  Fields shmd;
  shmd.u32(2);
  shmd.code("8BIM").code("cust").raw("\x01\x00\x00\x00").len32(vdesc());
  shmd.code("8BIM").code("mdyn").raw("\x00\x00\x00\x00").len32(Fields().u32(1).u32(2).raw("\x00\x03"));
  Fields effects;
  effects.u16(0).u16(3);
  effects.code("8BIM").code("cmnS").len32(Fields().u32(7).u8(1).u16(0));
  Fields shadow;
  shadow.u32(2).u32(5).u32(75).u32(120).u32(5).u16(0).u16(1).u16(2).u16(3).u16(4);
  shadow.code("8BIM").code("mul ").raw("\x01\x01\xbf").u16(0).u16(9).u16(9).u16(9).u16(0);
  effects.code("8BIM").code("dsdw").len32(shadow);
  effects.code("8BIM").code("zzzz").len32(Fields().raw("abcdef"));
  Fields linked;
  linked.code("liFD").u32(7).pascal("uid", 1).ustr(u"a.png").code("png ").code("8BIM");
  linked.u64(5).u8(1).then(vdesc()).raw("PNG!!").ustr(u"doc").f64(3.5).u8(0);
  Fields links;
  links.len64(linked).zeros((4 - linked.be().size() % 4) % 4);
  Fields type_tool;
  type_tool.u16(1);
  for (int i = 0; i < 6; ++i) type_tool.f64(i * 0.5);
  type_tool.u16(50).then(vdesc()).u16(1).then(vdesc()).u32(1).u32(2).u32(3).u32(4);
  Fields placed;
  placed.code("plcL").u32(3).pascal("uid", 1).u32(1).u32(1).u32(16).u32(2);
  for (int i = 0; i < 8; ++i) placed.f64(i);
  placed.u32(0).then(vdesc());

  return {
      {"lyid", Fields().u32(7)},
      {"lsct", Fields().u32(1).code("8BIM").code("norm").u32(0)},
      {"lsdk", Fields().u32(3)},
      {"luni", Fields().ustr(u"Sky")},
      {"lnsr", Fields().code("rend")},
      {"LMsk", Fields().u16(0).u16(1).u16(2).u16(3).u16(4).u16(100).u8(128).zeros(1)},
      {"blnc", Fields().u16(1).u16(2).u16(3).u16(4)},
      {"post", Fields().u16(4)},
      {"expA", Fields().u16(1).u32(1).u32(2).u32(3)},
      {"hue2", Fields().u16(2).u8(0).u8(0).u16(1).u16(2).u16(3).u8(9)},
      {"levl", levels},
      {"phfl", Fields().u16(2).u16(1).u16(2).u16(3).u16(4).u16(5).u32(25).u8(1)},
      {"phfl", Fields().u16(3).u32(1).u32(2).u32(3).u32(4).u8(1)},
      {"fxrp", Fields().f64(1.5).f64(-2.5)},
      {"TySh", type_tool},
      {"PlLd", placed},
      {"SoLd", Fields().code("soLD").u32(4).then(vdesc())},
      {"vscg", Fields().code("SoCo").then(vdesc())},
      {"clrL", Fields().u16(1).then(vdesc())},
      {"lfx2", Fields().u32(0).then(vdesc())},
      {"CAI ", Fields().u32(1).then(vdesc())},
      {"SoCo", vdesc()},
      {"vmsk", Fields().u32(3).u32(1).then(path_records())},
      {"Patt", patterns()},
      {"curv", curves},
      {"brst", Fields().u32(1).u32(2).raw("\x00\x03")},
      {"FMsk", Fields().u16(1).u16(2).u8(3)},
      {"Anno", annotations},
      {"grdm", grad},
      {"shmd", shmd},
      {"lrFX", effects},
      {"lnk2", links},
      {"FEid", filter_effects_payload()},
      {"Layr", layer_info()},
      {"nvrt", Fields().raw("\x01\x02\x03")},
      // Unknown keys in the two descriptor shapes the converter recognises.
      {"zzzz", vdesc()},
      {"zzzy", Fields().u32(2).then(vdesc()).zeros(3)},
  };
}

TEST(ByteOrder, KnownPayloadsConvertBothWays) {
  for (const RoundTripCase& c : known_payloads()) {
    SCOPED_TRACE(c.key);
    Fields run;
    run.then(block(c.key, c.payload)).then(block("lyid", Fields().u32(1)));
    const Bytes be = run.be();
    const Bytes le = run.le();
    auto l = to_le(be);
    ASSERT_TRUE(l.ok()) << err_text(l);
    EXPECT_TRUE(l->bytes == le) << first_difference(l->bytes, le);
    EXPECT_TRUE(l->warnings.empty()) << l->warnings.front();
    auto b = to_be(le);
    ASSERT_TRUE(b.ok()) << err_text(b);
    EXPECT_TRUE(b->bytes == be) << first_difference(b->bytes, be);
    EXPECT_TRUE(b->warnings.empty()) << b->warnings.front();
  }
}

TEST(ByteOrder, PsbLengthsAreEightBytesForLongKeys) {
  // In PSB the channel lengths of a record are 8 bytes wide too.
  Fields rec;
  const std::uint32_t rows = 2;
  const std::uint64_t length = rle_channel(rows).be().size() + rows * 2;  // u32 counts
  Fields chan;
  chan.u16(1);
  for (std::uint32_t i = 0; i < rows; ++i) chan.u32(2);
  for (std::uint32_t i = 0; i < rows; ++i) chan.raw("\x03\x07");
  ASSERT_EQ(chan.be().size(), length);
  rec.u32(0).u32(0).u32(rows).u32(4).u16(1).u16(0).u64(length);
  rec.code("8BIM").code("norm").raw("\xff\x00\x08\x00");
  rec.len32(Fields().u32(0).u32(0).pascal("", 4));
  Fields info;
  info.u16(1).then(rec).then(chan);
  Fields psb;
  psb.then(block("Lr16", info, true));
  // Pattern arrays keep 16-bit row counts in PSB too.
  Fields pattern_block;
  pattern_block.then(block("Patt", patterns()));
  for (const Fields* f : {&psb, &pattern_block}) {
    auto l = to_le(f->be(), true);
    ASSERT_TRUE(l.ok()) << err_text(l);
    EXPECT_TRUE(l->bytes == f->le()) << first_difference(l->bytes, f->le());
    auto b = to_be(f->le(), true);
    ASSERT_TRUE(b.ok()) << err_text(b);
    EXPECT_EQ(b->bytes, f->be());
  }
}

// Random descriptors: whatever nests, both directions agree with the
// layout written directly in the other order.
Fields random_value(std::mt19937& rng, int depth);

Fields random_items(std::mt19937& rng, int depth, std::uint32_t& count) {
  Fields items;
  count = rng() % 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    items.key(rng() % 2 ? "Ky  " : "someKey");
    items.then(random_value(rng, depth));
  }
  return items;
}

Fields random_value(std::mt19937& rng, int depth) {
  Fields v;
  switch (rng() % (depth > 3 ? 8 : 11)) {
    case 0: return v.code("doub").f64(static_cast<double>(rng()) / 7);
    case 1: return v.code("UntF").code("#Ang").f64(-1.0 * (rng() % 360));
    case 2: return v.code("long").u32(rng());
    case 3: return v.code("bool").u8(rng() % 2);
    case 4: return v.code("TEXT").ustr(u"t\u00e9xt");
    case 5: return v.code("enum").key("Type").key(rng() % 2 ? "Vl  " : "longValue");
    case 6: return v.code("tdta").u32(5).raw("\x00\x01\x02\x03\x04");
    case 7: return v.code("comp").u64((std::uint64_t{rng()} << 32) | rng());
    case 8: {
      std::uint32_t n = 0;
      const Fields items = random_items(rng, depth + 1, n);
      return v.code("Objc").then(descriptor_body(items, n));
    }
    case 9: {
      const std::uint32_t n = rng() % 3;
      v.code("VlLs").u32(n);
      for (std::uint32_t i = 0; i < n; ++i) v.then(random_value(rng, depth + 1));
      return v;
    }
    default:
      return v.code("obj ").u32(1).code("Idnt").u32(rng());
  }
}

TEST(ByteOrder, GeneratedDescriptorBlocksRoundTrip) {
  for (unsigned seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uint32_t n = 0;
    const Fields items = random_items(rng, 0, n);
    Fields run;
    run.then(block(seed % 2 ? "lfx2" : "cust",
                   seed % 2 ? Fields().u32(0).then(versioned_descriptor(items, n))
                            : versioned_descriptor(items, n)));
    auto l = to_le(run.be());
    ASSERT_TRUE(l.ok()) << err_text(l);
    EXPECT_EQ(l->bytes, run.le());
    auto b = to_be(run.le());
    ASSERT_TRUE(b.ok()) << err_text(b);
    EXPECT_EQ(b->bytes, run.be());
  }
}

TEST(ByteOrder, ShortAndForeignInputIsCopied) {
  for (std::size_t n = 0; n < 12; ++n) {
    const Bytes in(n, 0x4D);
    auto r = to_be(in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->bytes, in);
    EXPECT_TRUE(r->warnings.empty());
  }
  // Little-endian input accepts only the reversed signatures.
  const Bytes be = block("lyid", Fields().u32(7)).be();
  auto r = to_be(be);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->bytes, be);
}

TEST(ByteOrder, FailedPayloadsAreKeptWhenReadingAndDroppedWhenWriting) {
  Fields many;  // a record announcing 65 channels
  many.u16(1).u32(0).u32(0).u32(1).u32(1).u16(65).zeros(40);
  Fields bad_channel;  // one channel of stored length 1
  bad_channel.u16(1).u32(0).u32(0).u32(1).u32(1).u16(1).u16(0).u32(1);
  bad_channel.code("8BIM").code("norm").raw("\xff\x00\x08\x00");
  bad_channel.len32(Fields().u32(0).u32(0).pascal("", 4)).zeros(1);
  struct Case {
    const char* key;
    Fields payload;
    std::string error;
  } cases[] = {
      {"Layr", many, "limit exceeded: too many channels in layer"},
      {"Layr", bad_channel, "invalid data: channel data length 1"},
      {"phfl", Fields().u16(4), "unsupported: photo filter version 4"},
      {"SoCo", Fields().u32(16).ustr(u"").key("null").u32(1).key("Ky  ").code("what").zeros(6),
       "unsupported: descriptor OSType what"},
      {"Anno", Fields().u16(2).u16(1).u32(1).u32(3), "invalid data: length shorter than its own field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Fields bad = block(c.key, c.payload);
    const Fields good = block("lyid", Fields().u32(9));
    const std::size_t n = c.payload.be().size();
    Fields run;
    run.then(bad).then(good);
    // Reading: kept in its little-endian layout, signed "MIB8"; the next block converts.
    auto r = to_be(run.le());
    ASSERT_TRUE(r.ok()) << err_text(r);
    Bytes expected = Fields().raw("MIB8").raw(c.key).u32(static_cast<std::uint32_t>(n)).be();
    const Bytes payload_le = c.payload.le();
    expected.insert(expected.end(), payload_le.begin(), payload_le.end());
    if (n % 2) expected.push_back(0);
    const Bytes good_be = good.be();
    expected.insert(expected.end(), good_be.begin(), good_be.end());
    EXPECT_EQ(r->bytes, expected);
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_EQ(r->warnings[0], std::string(c.key) + " block (" + std::to_string(n) +
                                  " bytes) kept as stored, in little-endian layout: " + c.error);
    // Writing: left out.
    auto w = to_le(run.be());
    ASSERT_TRUE(w.ok()) << err_text(w);
    EXPECT_EQ(w->bytes, good.le());
    ASSERT_EQ(w->warnings.size(), 1u);
    EXPECT_EQ(w->warnings[0],
              std::string(c.key) + " block (" + std::to_string(n) + " bytes) dropped: " + c.error);
  }
}

TEST(ByteOrder, UnknownBlocksAndStoredBlocks) {
  const Fields unknown = block("abcd", Fields().u32(1).u16(2));
  const Fields good = block("lyid", Fields().u32(9));
  Fields run;
  run.then(unknown).then(good);
  // Reading keeps it silently, in its stored layout.
  auto r = to_be(run.le());
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->warnings.empty());
  Bytes expected = Fields().raw("MIB8abcd").u32(6).then(Fields().u32(1).u16(2)).be();
  {
    const Bytes p = Fields().u32(1).u16(2).le();
    expected.resize(12);
    expected.insert(expected.end(), p.begin(), p.end());
    const Bytes g = good.be();
    expected.insert(expected.end(), g.begin(), g.end());
  }
  EXPECT_EQ(r->bytes, expected);
  // A stored block goes back unchanged but for its header.
  auto back = to_le(r->bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->bytes, run.le());
  EXPECT_TRUE(back->warnings.empty());
  // Writing cannot convert it.
  auto w = to_le(run.be());
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->bytes, good.le());
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_EQ(w->warnings[0],
            "abcd block (6 bytes) dropped: its layout is unknown and cannot be converted to the "
            "file's byte order");
}

TEST(ByteOrder, FramingFaultsFailTheWholeConversion) {
  Bytes be = block("lyid", Fields().u32(9)).be();
  be[11] = 200;  // the length overruns the run
  EXPECT_EQ(err_text(to_le(be)), "unexpected end of data at offset 12 (needed 196 more bytes)");
}

Fields nested_layers(int levels, const Fields& innermost) {
  Fields blocks = innermost;
  for (int i = 0; i < levels; ++i) {
    Fields rec;
    rec.u32(0).u32(0).u32(0).u32(0).u16(0).code("8BIM").code("norm").raw("\xff\x00\x08\x00");
    rec.len32(Fields().u32(0).u32(0).pascal("", 4).then(blocks));
    blocks = block("Layr", Fields().u16(1).then(rec));
  }
  return blocks;
}

TEST(ByteOrder, BlockNestingIsLimited) {
  const Fields inner = block("lyid", Fields().u32(5));
  const Fields ok = nested_layers(63, inner);
  auto r = to_le(ok.be());
  ASSERT_TRUE(r.ok()) << err_text(r);
  EXPECT_EQ(r->bytes, ok.le());
  EXPECT_TRUE(r->warnings.empty());

  const Fields deep = nested_layers(64, inner);
  auto w = to_le(deep.be());
  ASSERT_TRUE(w.ok()) << err_text(w);
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_EQ(w->warnings[0], "lyid block (4 bytes) dropped: limit exceeded: tagged block nesting too deep");
  auto k = to_be(deep.le());
  ASSERT_TRUE(k.ok()) << err_text(k);
  ASSERT_EQ(k->warnings.size(), 1u);
  EXPECT_EQ(k->warnings[0],
            "lyid block (4 bytes) kept as stored, in little-endian layout: limit exceeded: tagged "
            "block nesting too deep");
}

Fields nested_descriptors(int levels) {
  Fields items;
  items.key("Vl  ").code("long").u32(1);
  std::uint32_t count = 1;
  for (int i = 1; i < levels; ++i) {
    Fields outer;
    outer.key("Vl  ").code("long").u32(1).key("Chld").code("Objc").then(descriptor_body(items, count));
    items = outer;
    count = 2;
  }
  return versioned_descriptor(items, count);
}

TEST(ByteOrder, DescriptorNestingIsLimited) {
  const Fields ok = block("SoCo", nested_descriptors(63));
  auto r = to_le(ok.be());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->bytes, ok.le());
  EXPECT_TRUE(r->warnings.empty());
  auto w = to_le(block("SoCo", nested_descriptors(64)).be());
  ASSERT_TRUE(w.ok());
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_NE(w->warnings[0].find("dropped: limit exceeded: descriptor nesting too deep"),
            std::string::npos);
}

TEST(ByteOrder, MetadataItemsThatCannotConvertAreDropped) {
  Fields shmd;
  shmd.u32(3);
  shmd.code("8BIM").code("abcd").raw("\x01\x00\x00\x00").len32(Fields().u32(7));
  shmd.code("8BIM").code("mdyn").raw("\x00\x00\x00\x00").len32(Fields().u32(1));
  shmd.code("8BIM").code("efgh").raw("\x00\x00\x00\x00").len32(vdesc());
  Fields kept;
  kept.u32(2);
  kept.code("8BIM").code("mdyn").raw("\x00\x00\x00\x00").len32(Fields().u32(1));
  kept.code("8BIM").code("efgh").raw("\x00\x00\x00\x00").len32(vdesc());
  auto w = to_le(block("shmd", shmd).be());
  ASSERT_TRUE(w.ok());
  const std::size_t diff = 16 + 4;  // the dropped item
  Fields expected;
  expected.code("8BIM").code("shmd").u32(static_cast<std::uint32_t>(shmd.be().size() - diff)).then(kept);
  EXPECT_EQ(w->bytes, expected.le());
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_EQ(w->warnings[0], "shmd item abcd dropped: unsupported: metadata item abcd");
}

TEST(ByteOrder, PayloadDetails) {
  // An "lsct" with 4 to 7 bytes after its type converts only the sub-type u32.
  const Fields lsct = block("lsct", Fields().u32(1).u32(2).u16(3));
  auto r = to_le(lsct.be());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->bytes, Fields().code("8BIM").code("lsct").u32(10).u32(1).u32(2).raw(Bytes{0, 3}).le());
  // A gradient map of version 1 has no code after its flags, and may end
  // right after its transparency stops.
  Fields grad;
  grad.u16(1).raw("\x00\x00").ustr(u"G").u16(1).u32(0).u32(50).u16(0).u16(1).u16(2).u16(3).u16(4).u16(0);
  grad.u16(0);
  const Fields gb = block("grdm", grad);
  auto g = to_le(gb.be());
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->bytes, gb.le());
  EXPECT_TRUE(g->warnings.empty());
}

// ---- image resources

TEST(ResourceByteOrder, KnownIdsConvertOthersStay) {
  Fields res;
  const auto resource = [&](std::uint16_t id, const Fields& data) {
    res.code("8BIM").u16(id).pascal("", 2).len32(data);
    if (data.be().size() % 2) res.zeros(1);
  };
  resource(1005, Fields().u32(72 << 16).u16(1).u16(2).u32(72 << 16).u16(1).u16(2));
  resource(1032, Fields().u32(1).u32(576).u32(576).u32(2).u32(100).u8(1).u32(200).u8(0));
  resource(1037, Fields().u32(30));
  resource(1057, Fields().u32(1).u8(1).ustr(u"Writer").ustr(u"Reader").u32(1));
  resource(1069, Fields().u16(2).u32(1).u32(2));
  resource(1024, Fields().u16(3).u8(1));
  resource(2000, path_records());
  const Bytes be = res.be();
  auto l = convert_resource_byte_order(be, false, true);
  ASSERT_TRUE(l.ok()) << err_text(l);
  EXPECT_EQ(l->bytes, res.le());
  auto b = convert_resource_byte_order(res.le(), true, false);
  ASSERT_TRUE(b.ok()) << err_text(b);
  EXPECT_EQ(b->bytes, be);

  // Unknown ids keep their data as stored.
  Fields other;
  other.code("8BIM").u16(1050).pascal("", 2).len32(Fields().raw("\x01\x02\x03\x04"));
  auto o = convert_resource_byte_order(other.le(), true, false);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o->bytes, Fields().raw("8BIM").u16(1050).u16(0).u32(4).raw("\x01\x02\x03\x04").be());
}

TEST(ResourceByteOrder, ShortKnownDataFails) {
  Fields res;
  res.code("8BIM").u16(1005).pascal("", 2).len32(Fields().raw("\x01\x02\x03")).zeros(1);
  EXPECT_EQ(err_text(convert_resource_byte_order(res.le(), true, false)),
            "unexpected end of data at offset 0 (needed 1 more bytes)");
}

}  // namespace
}  // namespace av::psd
