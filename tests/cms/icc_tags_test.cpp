#include "cms/icc_tags.h"

#include <gtest/gtest.h>

#include "icc_test_bytes.h"

namespace av::cms {
namespace {

using namespace av::cms::testing;

std::string error_text(const IccError& e) {
  return e.display();
}

template <typename T>
std::string err(const IccResult<T>& r) {
  return r.ok() ? std::string("ok") : r.error().display();
}

TEST(IccError, Texts) {
  EXPECT_EQ(IccError::truncated().display(), "ICC profile is truncated");
  EXPECT_EQ(IccError::not_icc().display(), "not an ICC profile (missing 'acsp' signature)");
  EXPECT_EQ(IccError::invalid("x").display(), "invalid ICC profile: x");
  EXPECT_EQ(IccError::unsupported("y").display(), "unsupported ICC feature: y");
}

TEST(IccTags, CurvBodies) {
  auto id = parse_curve_tag(curv_tag({}));
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id->curve.kind, ToneCurve::Kind::Identity);
  EXPECT_EQ(id->length, 12u);
  auto g = parse_curve_tag(curv_tag({0x0233}));
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->curve.kind, ToneCurve::Kind::Gamma);
  EXPECT_EQ(g->curve.gamma, 2.19921875);
  EXPECT_EQ(g->length, 14u);
  auto t = parse_curve_tag(curv_tag({0, 0x8000, 0xFFFF}));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->curve.samples, (std::vector<float>{0.0f, 32768.0f / 65535.0f, 1.0f}));
  EXPECT_EQ(t->length, 18u);
  EXPECT_EQ(err(parse_curve_tag(curv_tag(std::vector<std::uint16_t>(1048577)))),
            "invalid ICC profile: curve too long");
  Bytes short_table = curv_tag({1, 2, 3});
  short_table.pop_back();
  EXPECT_EQ(err(parse_curve_tag(short_table)), "ICC profile is truncated");
  EXPECT_EQ(err(parse_curve_tag(Bytes{'c', 'u', 'r'})), "ICC profile is truncated");
  Bytes sf32 = xyz_tag(1, 1, 1);
  sf32[0] = 's', sf32[1] = 'f', sf32[2] = '3', sf32[3] = '2';
  EXPECT_EQ(err(parse_curve_tag(sf32)), "unsupported ICC feature: curve type sf32");
}

TEST(IccTags, ParaBodies) {
  const std::size_t lengths[5] = {16, 24, 28, 32, 40};
  const std::size_t counts[5] = {1, 3, 4, 5, 7};
  for (unsigned type = 0; type <= 4; ++type) {
    std::vector<double> p = {2.4, 0.9, 0.1, 0.07, 0.04, 0.01, 0.02};
    p.resize(counts[type]);
    auto r = parse_curve_tag(para_tag(type, p));
    ASSERT_TRUE(r.ok()) << type;
    EXPECT_EQ(r->length, lengths[type]);
    if (type == 0) {
      EXPECT_EQ(r->curve.kind, ToneCurve::Kind::Gamma);
      EXPECT_EQ(r->curve.gamma, std::lround(2.4 * 65536) / 65536.0);
    } else {
      EXPECT_EQ(r->curve.kind, ToneCurve::Kind::Parametric);
      EXPECT_EQ(r->curve.function_type, type);
      EXPECT_EQ(r->curve.params[counts[type] - 1], std::lround(p.back() * 65536) / 65536.0);
      for (std::size_t k = counts[type]; k < 7; ++k) EXPECT_EQ(r->curve.params[k], 0.0);
    }
  }
  EXPECT_EQ(err(parse_curve_tag(para_tag(5, {1, 1, 1, 1, 1, 1, 1}))),
            "unsupported ICC feature: parametric curve type 5");
  Bytes t3 = para_tag(3, {2.4, 1, 0, 1, 0});
  t3.resize(30);
  EXPECT_EQ(err(parse_curve_tag(t3)), "ICC profile is truncated");
}

TEST(IccTags, CurveSequenceAlignsToFourBytes) {
  Bytes body(8, 0);
  Bytes g = curv_tag({0x0100});  // 14 bytes, next curve 16 bytes later
  body.insert(body.end(), g.begin(), g.end());
  pad4(body);
  Bytes p = para_tag(0, {2.0});
  body.insert(body.end(), p.begin(), p.end());
  auto seq = read_curve_sequence(body, 8, 2);
  ASSERT_TRUE(seq.ok());
  EXPECT_EQ((*seq)[0].gamma, 1.0);
  EXPECT_EQ((*seq)[1].gamma, 2.0);
  EXPECT_EQ(err(read_curve_sequence(body, 8, 3)), "ICC profile is truncated");
  EXPECT_EQ(err(read_curve_sequence(body, body.size() + 1, 1)), "ICC profile is truncated");
}

Bytes mft(bool lut16, unsigned in, unsigned out, unsigned grid, std::vector<double> matrix,
          unsigned n = 2, unsigned m = 2) {
  Bytes b;
  put_sig(b, lut16 ? "mft2" : "mft1");
  put_u32(b, 0);
  put_u8(b, in);
  put_u8(b, out);
  put_u8(b, grid);
  put_u8(b, 0);
  for (double v : matrix) put_s15(b, v);
  if (!lut16) n = m = 256;
  if (lut16) {
    put_u16(b, n);
    put_u16(b, m);
  }
  const auto put_sample = [&](double v) {
    if (lut16)
      put_u16(b, static_cast<unsigned>(std::lround(v * 65535)));
    else
      put_u8(b, static_cast<unsigned>(std::lround(v * 255)));
  };
  for (unsigned c = 0; c < in; ++c)
    for (unsigned k = 0; k < n; ++k) put_sample(static_cast<double>(k) / (n - 1));
  std::size_t nodes = 1;
  for (unsigned c = 0; c < in; ++c) nodes *= grid;
  for (std::size_t node = 0; node < nodes; ++node)
    for (unsigned k = 0; k < out; ++k) put_sample(((node + k) % 7) / 6.0);
  for (unsigned c = 0; c < out; ++c)
    for (unsigned k = 0; k < m; ++k) put_sample(static_cast<double>(k) / (m - 1));
  return b;
}

const std::vector<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::vector<double> kSwap = {0, 1, 0, 1, 0, 0, 0, 0, 1};

TEST(IccTags, Lut16And8) {
  auto a = decode_lut_tag(mft(true, 3, 4, 3, kSwap), LutDirection::DeviceToPcs);
  ASSERT_TRUE(a.ok()) << err(a);
  EXPECT_EQ(a->kind, LutKind::Lut16);
  EXPECT_EQ(a->input_channels, 3u);
  EXPECT_EQ(a->output_channels, 4u);
  ASSERT_EQ(a->stages.size(), 3u);  // the device-to-PCS direction ignores the matrix
  EXPECT_EQ(a->stages[0].kind, StageKind::Curves);
  EXPECT_EQ(a->stages[1].kind, StageKind::Clut);
  EXPECT_EQ(a->stages[1].clut.grid_points, (std::vector<std::uint64_t>{3, 3, 3}));
  // Value 5 is node 1, output 1: (1 + 1) % 7 / 6 as a 16-bit sample.
  EXPECT_EQ(a->stages[1].clut.data[5], static_cast<float>(std::lround(2 / 6.0 * 65535)) / 65535.0f);
  EXPECT_EQ(a->stages[2].curves.size(), 4u);

  auto b = decode_lut_tag(mft(false, 3, 3, 2, kSwap), LutDirection::PcsToDevice);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->kind, LutKind::Lut8);
  ASSERT_EQ(b->stages.size(), 4u);
  EXPECT_EQ(b->stages[0].kind, StageKind::Matrix);
  EXPECT_EQ(b->stages[0].coefficients, kSwap);
  EXPECT_EQ(b->stages[1].curves[0].samples.size(), 256u);
  auto c = decode_lut_tag(mft(false, 3, 3, 2, kIdentity), LutDirection::PcsToDevice);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->stages.size(), 3u);

  EXPECT_EQ(err(decode_lut_tag(mft(true, 3, 3, 2, kIdentity, 1, 2), LutDirection::DeviceToPcs)),
            "invalid ICC profile: bad lut16 table size");
  EXPECT_EQ(err(decode_lut_tag(mft(true, 3, 3, 0, kIdentity), LutDirection::DeviceToPcs)),
            "invalid ICC profile: bad lut dimensions");
  EXPECT_EQ(err(decode_lut_tag(mft(true, 16, 3, 2, kIdentity), LutDirection::DeviceToPcs)),
            "invalid ICC profile: bad lut dimensions");
  // 3^15 * 2 entries exceed the limit before any byte of the table is needed.
  Bytes big = mft(true, 15, 2, 1, kIdentity);
  big[10] = 3;
  EXPECT_EQ(err(decode_lut_tag(big, LutDirection::DeviceToPcs)),
            "invalid ICC profile: CLUT too large");
  Bytes cut = mft(true, 3, 3, 2, kIdentity);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(err(decode_lut_tag(cut, LutDirection::DeviceToPcs)), "ICC profile is truncated");
  cut.resize(50);
  EXPECT_EQ(err(decode_lut_tag(cut, LutDirection::DeviceToPcs)), "ICC profile is truncated");
  Bytes other = mft(true, 3, 3, 2, kIdentity);
  other[0] = 'x';
  EXPECT_EQ(err(decode_lut_tag(other, LutDirection::DeviceToPcs)),
            "unsupported ICC feature: LUT type xft2");
}

// An "mAB " or "mBA " body assembled from its optional elements.
struct AbParts {
  bool a_to_b = true;
  unsigned in = 3, out = 3;
  bool b = true, matrix = false, m = false, clut = false, a = false;
  unsigned precision = 2;
  unsigned grid = 2;
};

Bytes ab_tag(const AbParts& p) {
  Bytes body;
  put_sig(body, p.a_to_b ? "mAB " : "mBA ");
  put_u32(body, 0);
  put_u8(body, p.in);
  put_u8(body, p.out);
  put_u16(body, 0);
  body.resize(32, 0);
  const unsigned b_count = p.a_to_b ? p.out : p.in;
  const unsigned a_count = p.a_to_b ? p.in : p.out;
  const auto curves = [&](unsigned count, std::size_t field) {
    set_u32(body, field, static_cast<std::uint32_t>(body.size()));
    for (unsigned i = 0; i < count; ++i) {
      Bytes c = para_tag(0, {1.0 + i});
      body.insert(body.end(), c.begin(), c.end());
      pad4(body);
    }
  };
  if (p.b) curves(b_count, 12);
  if (p.matrix) {
    set_u32(body, 16, static_cast<std::uint32_t>(body.size()));
    for (double v : {2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 2.0, 0.1, 0.2, 0.3}) put_s15(body, v);
  }
  if (p.m) curves(b_count, 20);
  if (p.clut) {
    set_u32(body, 24, static_cast<std::uint32_t>(body.size()));
    Bytes grid(16, 0);
    for (unsigned i = 0; i < p.in; ++i) grid[i] = static_cast<std::uint8_t>(p.grid);
    body.insert(body.end(), grid.begin(), grid.end());
    put_u8(body, p.precision);
    put_u8(body, 0), put_u8(body, 0), put_u8(body, 0);
    std::size_t n = p.out;
    for (unsigned i = 0; i < p.in; ++i) n *= p.grid;
    for (std::size_t k = 0; k < n; ++k) {
      if (p.precision == 1)
        put_u8(body, static_cast<unsigned>(k % 256));
      else
        put_u16(body, static_cast<unsigned>(k * 1000 % 65536));
    }
    pad4(body);
  }
  if (p.a) curves(a_count, 28);
  return body;
}

std::vector<StageKind> kinds(const IccLut& l) {
  std::vector<StageKind> k;
  for (const auto& s : l.stages) k.push_back(s.kind);
  return k;
}

TEST(IccTags, LutAtoB) {
  AbParts full{
      .a_to_b = true, .in = 4, .out = 3, .matrix = true, .m = true, .clut = true, .a = true};
  auto r = decode_lut_tag(ab_tag(full), LutDirection::DeviceToPcs);
  ASSERT_TRUE(r.ok()) << err(r);
  EXPECT_EQ(r->kind, LutKind::LutAB);
  using K = StageKind;
  EXPECT_EQ(kinds(*r), (std::vector<K>{K::Curves, K::Clut, K::Curves, K::Matrix, K::Curves}));
  EXPECT_EQ(r->stages[0].curves.size(), 4u);
  EXPECT_EQ(r->stages[1].clut.inputs, 4u);
  EXPECT_EQ(r->stages[1].clut.outputs, 3u);
  EXPECT_EQ(r->stages[1].clut.data[1], 1000.0f / 65535.0f);
  EXPECT_EQ(r->stages[3].offsets, (std::vector<double>{std::lround(0.1 * 65536) / 65536.0,
                                                       std::lround(0.2 * 65536) / 65536.0,
                                                       std::lround(0.3 * 65536) / 65536.0}));
  AbParts no_a = full;
  no_a.a = false;
  EXPECT_EQ(err(decode_lut_tag(ab_tag(no_a), LutDirection::DeviceToPcs)),
            "invalid ICC profile: lutAtoB with CLUT but no A curves");
  AbParts changes{.a_to_b = true, .in = 3, .out = 4};
  EXPECT_EQ(err(decode_lut_tag(ab_tag(changes), LutDirection::DeviceToPcs)),
            "invalid ICC profile: lutAtoB without CLUT changes channel count");
  AbParts no_b{.a_to_b = true, .b = false};
  EXPECT_EQ(err(decode_lut_tag(ab_tag(no_b), LutDirection::DeviceToPcs)),
            "invalid ICC profile: lutAtoB without B curves");
  AbParts prec = full;
  prec.precision = 3;
  EXPECT_EQ(err(decode_lut_tag(ab_tag(prec), LutDirection::DeviceToPcs)),
            "invalid ICC profile: CLUT precision 3");
  AbParts zero = full;
  zero.grid = 0;
  EXPECT_EQ(err(decode_lut_tag(ab_tag(zero), LutDirection::DeviceToPcs)),
            "invalid ICC profile: zero grid points");
  AbParts eight = full;
  eight.precision = 1;
  auto r8 = decode_lut_tag(ab_tag(eight), LutDirection::DeviceToPcs);
  ASSERT_TRUE(r8.ok());
  EXPECT_EQ(r8->stages[1].clut.data[5], 5.0f / 255.0f);
  Bytes dims = ab_tag(full);
  dims[8] = 0;
  EXPECT_EQ(err(decode_lut_tag(dims, LutDirection::DeviceToPcs)),
            "invalid ICC profile: bad lutAB dimensions");
  Bytes cut = ab_tag(full);
  cut.resize(cut.size() - 20);  // into the A curves
  EXPECT_EQ(err(decode_lut_tag(cut, LutDirection::DeviceToPcs)), "ICC profile is truncated");
}

TEST(IccTags, LutBtoA) {
  AbParts only_b{.a_to_b = false};
  auto r = decode_lut_tag(ab_tag(only_b), LutDirection::PcsToDevice);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(kinds(*r), std::vector<StageKind>{StageKind::Curves});
  // An A2B tag holding "mBA " reads in the "mBA " order.
  AbParts full{
      .a_to_b = false, .in = 3, .out = 4, .matrix = true, .m = true, .clut = true, .a = true};
  auto f = decode_lut_tag(ab_tag(full), LutDirection::DeviceToPcs);
  ASSERT_TRUE(f.ok()) << err(f);
  using K = StageKind;
  EXPECT_EQ(kinds(*f), (std::vector<K>{K::Curves, K::Matrix, K::Curves, K::Clut, K::Curves}));
  EXPECT_EQ(f->stages[4].curves.size(), 4u);
  AbParts no_b{.a_to_b = false, .b = false};
  EXPECT_EQ(err(decode_lut_tag(ab_tag(no_b), LutDirection::PcsToDevice)),
            "invalid ICC profile: lutBtoA without B curves");
  AbParts no_a = full;
  no_a.a = false;
  EXPECT_EQ(err(decode_lut_tag(ab_tag(no_a), LutDirection::PcsToDevice)),
            "invalid ICC profile: lutBtoA with CLUT but no A curves");
  AbParts changes{.a_to_b = false, .in = 3, .out = 4};
  EXPECT_EQ(err(decode_lut_tag(ab_tag(changes), LutDirection::PcsToDevice)),
            "invalid ICC profile: lutBtoA without CLUT changes channel count");
}

TEST(IccTags, ClutTooLargeIsCheckedBeforeTheSamples) {
  AbParts p{.a_to_b = true, .in = 15, .out = 15, .clut = true, .a = true, .grid = 1};
  Bytes body = ab_tag(p);
  const std::uint32_t clut_at = (body[24] << 24) | (body[25] << 16) | (body[26] << 8) | body[27];
  for (unsigned i = 0; i < 15; ++i) body[clut_at + i] = 255;
  EXPECT_EQ(err(decode_lut_tag(body, LutDirection::DeviceToPcs)),
            "invalid ICC profile: CLUT too large");
}

Bytes mluc(const std::vector<std::pair<std::string, std::u16string>>& records) {
  Bytes b;
  put_sig(b, "mluc");
  put_u32(b, 0);
  put_u32(b, static_cast<std::uint32_t>(records.size()));
  put_u32(b, 12);
  std::size_t data = 16 + 12 * records.size();
  Bytes strings;
  for (const auto& [lang, text] : records) {
    put_sig(b, lang);
    put_u32(b, static_cast<std::uint32_t>(text.size() * 2));
    put_u32(b, static_cast<std::uint32_t>(data + strings.size()));
    for (char16_t c : text) put_u16(strings, c);
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return b;
}

TEST(IccTags, Texts) {
  EXPECT_EQ(read_text_tag(mluc({{"deDE", u"Hallo"}, {"enUS", u"Hello"}})), "Hello");
  EXPECT_EQ(read_text_tag(mluc({{"deDE", u"Hallo"}, {"frFR", u"Salut"}})), "Hallo");
  EXPECT_EQ(read_text_tag(mluc({{"frFR", u"  \u00e9t\u00e9\u3000"}})), "\u00e9t\u00e9");
  EXPECT_EQ(read_text_tag(mluc({{"enUS", u"a\U0001F600b"}})), "a\U0001F600b");
  EXPECT_EQ(read_text_tag(mluc({{"enUS", std::u16string(u"x") + char16_t(0xD800) + u"y"}})),
            "x\uFFFDy");
  EXPECT_EQ(read_text_tag(mluc({{"enUS", std::u16string(u"abc\0\0", 5)}})), "abc");
  EXPECT_EQ(read_text_tag(text_tag("desc", " sRGB ")), "sRGB");
  Bytes long_count = text_tag("desc", "abc");
  set_u32(long_count, 8, 1000);
  EXPECT_EQ(read_text_tag(long_count), "");
  EXPECT_EQ(read_text_tag(text_tag("text", "Copyright\0junk")), "Copyright");
  Bytes bad_utf8 = text_tag("text", "a\xC3(b\xF0\x9F\x98");
  EXPECT_EQ(read_text_tag(bad_utf8), "a\uFFFD(b\uFFFD");
  EXPECT_EQ(read_text_tag(xyz_tag(1, 1, 1)), "");
  EXPECT_EQ(read_text_tag(Bytes{'t', 'e'}), "");
}

TEST(IccTags, XyzAndLookup) {
  IccTagTable table;
  Bytes bytes = xyz_tag(0.9642, 1.0, 0.8249);
  Bytes second = xyz_tag(0.5, 0.5, 0.5);
  bytes.insert(bytes.end(), second.begin(), second.end());
  table.bytes = bytes;
  table.entries = {{icc_signature("wtpt"), 0, 20},
                   {icc_signature("wtpt"), 20, 20},
                   {icc_signature("bad "), 16, 20},
                   {icc_signature("rTRC"), 0, 20}};
  auto w = read_xyz_tag(table, icc_signature("wtpt"));
  ASSERT_TRUE(w.ok());
  EXPECT_EQ((*w.value())[0], 0.964202880859375);
  EXPECT_EQ((*w.value())[2], 0.8249053955078125);
  EXPECT_FALSE(read_xyz_tag(table, icc_signature("bkpt")).value().has_value());
  EXPECT_EQ(err(read_xyz_tag(table, icc_signature("bad "))),
            "invalid ICC profile: tag bad  is not XYZType");
  table.entries[2].offset = 30;
  EXPECT_EQ(err(read_xyz_tag(table, icc_signature("bad "))), "ICC profile is truncated");
  EXPECT_EQ(err(read_trc_tag(table, icc_signature("rTRC"))),
            "unsupported ICC feature: curve type XYZ ");
  EXPECT_EQ(error_text(decode_xyz_tag(Bytes(19, 0), icc_signature("gXYZ")).error()),
            "invalid ICC profile: tag gXYZ is not XYZType");
}

}  // namespace
}  // namespace av::cms
