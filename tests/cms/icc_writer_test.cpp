#include "cms/icc_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "cms/stage_list.h"
#include "core/siphash.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace av::cms {
namespace {

using Bytes = std::vector<std::uint8_t>;
using core::siphash;

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct TagInfo {
  std::string sig;
  std::uint32_t offset, size;
};
std::vector<TagInfo> tag_table(const Bytes& b) {
  std::vector<TagInfo> t;
  for (std::uint32_t i = 0; i < be32(b, 128); ++i) {
    const std::size_t at = 132 + 12 * i;
    t.push_back(
        {std::string(b.begin() + at, b.begin() + at + 4), be32(b, at + 4), be32(b, at + 8)});
  }
  return t;
}

TEST(IccWriter, FixedEncodings) {
  EXPECT_EQ(encode_xyz_tag(0.9642, 1.0, 0.8249),
            (Bytes{0x58, 0x59, 0x5A, 0x20, 0,    0,    0,    0,    0x00, 0x00,
                   0xF6, 0xD6, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x2D}));
  EXPECT_EQ(encode_curve_tag(ToneCurve::make_gamma(2.2)),
            (Bytes{0x70, 0x61, 0x72, 0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x33, 0x33}));
  EXPECT_EQ(encode_text_tag("abc"),
            (Bytes{0x6D, 0x6C, 0x75, 0x63, 0, 0, 0, 0, 0, 0, 0,    1, 0,    0, 0,    0x0C, 0x65,
                   0x6E, 0x55, 0x53, 0,    0, 0, 6, 0, 0, 0, 0x1C, 0, 0x61, 0, 0x62, 0,    0x63}));
  EXPECT_EQ(encode_text_tag("").size(), 28u);
  // A character beyond U+FFFF takes a surrogate pair.
  const Bytes emoji = encode_text_tag("\U0001F600");
  EXPECT_EQ(be32(emoji, 20), 4u);
  EXPECT_EQ(Bytes(emoji.begin() + 28, emoji.end()), (Bytes{0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(encode_curve_tag(ToneCurve::identity()).size(), 12u);
  EXPECT_EQ(encode_curve_tag(ToneCurve::table({0.0f, 1.0f})),
            (Bytes{'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0xFF}));
  const std::size_t para_sizes[6] = {16, 24, 28, 32, 40, 40};
  for (std::uint16_t t = 0; t < 6; ++t)
    EXPECT_EQ(encode_curve_tag(ToneCurve::parametric(t, {1, 2, 3, 4, 5, 6, 7})).size(),
              para_sizes[t]);
}

TEST(IccWriter, S15Fixed16) {
  EXPECT_EQ(s15fixed16_encode(1.0), 65536);
  EXPECT_EQ(s15fixed16_encode(0.5 / 65536), 1);  // half away from zero
  EXPECT_EQ(s15fixed16_encode(-0.5 / 65536), -1);
  EXPECT_EQ(s15fixed16_encode(std::nan("")), 0);
  EXPECT_EQ(s15fixed16_encode(1e10), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(s15fixed16_encode(-1e10), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s15fixed16_encode(-std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::int32_t>::min());
}

TEST(IccWriter, SipHash) {
  // The published SipHash-2-4 vector (key 00..0f, empty message) checks the
  // rounds; SipHash-1-3 with zero keys is compared with CPython's bytes hash
  // (PYTHONHASHSEED=0).
  EXPECT_EQ(siphash(2, 4, 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, {}), 0x726fdb47dd0e0e31ull);
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(siphash(1, 3, 0, 0, abc), 0xc03bc3a0042630f2ull);
  Bytes r15(15), r64(64);
  for (int i = 0; i < 64; ++i)
    (i < 15 ? r15[i] : r15[0]) = static_cast<std::uint8_t>(i < 15 ? i : 0),
                       r64[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(siphash(1, 3, 0, 0, r15), 0xf30eb725bb91c9eaull);
  EXPECT_EQ(siphash(1, 3, 0, 0, r64), 0x75e05fd5bbc870c6ull);
}

IccProfile basic_profile() {
  IccProfile p;
  p.description = "Desc";
  p.cprt_text = "Copyright";
  return p;
}

TEST(IccWriter, ThreeTagLayout) {
  const Bytes b = icc_profile_write(basic_profile());
  EXPECT_EQ(be32(b, 0), b.size());
  EXPECT_EQ(b.size() % 4, 0u);
  EXPECT_EQ(be32(b, 8), 0x04300000u);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 24), "mntrRGB XYZ ");
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "acsp");
  EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 36),
            (Bytes{0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 68, b.begin() + 80),
            (Bytes{0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D}));
  const auto t = tag_table(b);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].sig, "desc");
  EXPECT_EQ(t[0].offset, 168u);
  EXPECT_EQ(t[0].size, 36u);
  EXPECT_EQ(t[1].offset, 204u);
  EXPECT_EQ(t[1].size, 46u);
  EXPECT_EQ(t[2].sig, "wtpt");
  EXPECT_EQ(t[2].offset, 252u);  // 204 + 46 rounded up to 4
  EXPECT_EQ(b.size(), 272u);
}

TEST(IccWriter, HeaderSignatures) {
  IccProfile p = basic_profile();
  p.color_space = ColorSpace::color(10);
  p.profile_class = ProfileClass::unknown(0x41424344);
  p.pcs_is_lab = true;
  p.rendering_intent = 3;
  Bytes b = icc_profile_write(p);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 24), "ABCDACLRLab ");
  EXPECT_EQ(be32(b, 64), 3u);
  p.color_space = ColorSpace::color(2);
  b = icc_profile_write(p);
  EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 20), "2CLR");
}

Stage identity_curves(std::size_t n) {
  return stage_curves(std::vector<ToneCurve>(n));
}

IccLut table_lut(LutKind kind, std::uint64_t in, std::uint64_t out, std::uint64_t grid,
                 float seed = 0.0f) {
  std::vector<std::uint64_t> g(in, grid);
  std::vector<float> data(clut_expected_length(g, out));
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = std::fmod(seed + static_cast<float>(i) * 0.37f, 1.0f);
  IccLut l;
  l.kind = kind;
  l.input_channels = in;
  l.output_channels = out;
  l.stages = {stage_curves(std::vector<ToneCurve>(in, ToneCurve::table({0.0f, 1.0f}))),
              stage_clut(clut_new(std::move(g), out, std::move(data))),
              stage_curves(std::vector<ToneCurve>(out, ToneCurve::table({0.0f, 1.0f})))};
  return l;
}

TEST(IccWriter, SharedBlocks) {
  IccProfile p = basic_profile();
  const auto g = ToneCurve::make_gamma(2.2);
  p.rgb_trc = std::array<ToneCurve, 3>{g, g, g};
  p.colorants = std::array<double, 9>{0.4, 0.3, 0.2, 0.2, 0.7, 0.1, 0.0, 0.1, 0.7};
  const IccLut l = table_lut(LutKind::Lut16, 3, 3, 5);
  p.a2b = {l, l, l};
  const Bytes b = icc_profile_write(p);
  const auto t = tag_table(b);
  std::map<std::string, TagInfo> by;
  for (const auto& e : t) by[e.sig] = e;
  EXPECT_EQ(by["rTRC"].offset, by["gTRC"].offset);
  EXPECT_EQ(by["rTRC"].offset, by["bTRC"].offset);
  EXPECT_EQ(by["A2B0"].offset, by["A2B2"].offset);
  EXPECT_NE(by["rXYZ"].offset, by["gXYZ"].offset);
  for (const auto& e : t) EXPECT_EQ(e.offset % 4, 0u) << e.sig;
  // Two-sample tables are written with two entries: 0000 FFFF.
  const std::size_t at = by["A2B0"].offset;
  EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 4), "mft2");
  EXPECT_EQ(be32(b, at + 48), 0x00020002u);
  EXPECT_EQ(be32(b, at + 52), 0x0000FFFFu);
  EXPECT_EQ(by["A2B0"].size, 52u + 3 * 4 + 125 * 3 * 2 + 3 * 4);
}

TEST(IccWriter, LutShapes) {
  // mft: three or four stages with a uniform grid.
  StageList three = table_lut(LutKind::Lut8, 3, 2, 3).stages;
  ASSERT_TRUE(encode_lut_tag(three, false).has_value());
  EXPECT_EQ(encode_lut_tag(three, false)->size(), 48u + 3 * 256 + 27 * 2 + 2 * 256);
  StageList four = three;
  four.insert(four.begin(), matrix_stage_3x3({2, 0, 0, 0, 2, 0, 0, 0, 2}));
  auto with_matrix = encode_lut_tag(four, true);
  ASSERT_TRUE(with_matrix.has_value());
  EXPECT_EQ(be32(*with_matrix, 12), 0x00020000u);
  StageList uneven = three;
  uneven[1] = stage_clut(clut_new({2, 3, 2}, 2, std::vector<float>(24)));
  EXPECT_FALSE(encode_lut_tag(uneven, true).has_value());
  EXPECT_FALSE(encode_lut_tag({}, true).has_value());
  StageList inverse = three;
  inverse[0].kind = StageKind::InverseCurves;
  EXPECT_FALSE(encode_lut_tag(inverse, true).has_value());
  // mft2 entry counts come from the curves: gamma 1024, identity 2, capped 4096.
  StageList mixed = three;
  mixed[0] = stage_curves({ToneCurve::make_gamma(2.0), ToneCurve::identity(),
                           ToneCurve::table(std::vector<float>(5000, 0.5f))});
  auto m = encode_lut_tag(mixed, true);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(be32(*m, 48) >> 16, 4096u);
  EXPECT_EQ(be32(*m, 48) & 0xFFFF, 2u);

  // mAB / mBA shapes.
  const auto single = encode_lut_ab_tag({identity_curves(3)}, 3, 3, true);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(be32(*single, 12), 32u);
  for (std::size_t at : {16, 20, 24, 28}) EXPECT_EQ(be32(*single, at), 0u);
  EXPECT_FALSE(encode_lut_ab_tag({}, 3, 3, true).has_value());
  EXPECT_FALSE(encode_lut_ab_tag({stage_inverse_curves(std::vector<ToneCurve>(3))}, 3, 3, true));
  const Stage mat = stage_matrix({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.1, 0.2, 0.3}, 3, 3);
  const Stage clut = stage_clut(clut_new({2, 2, 2}, 3, std::vector<float>(24, 0.5f)));
  auto full_a2b = encode_lut_ab_tag(
      {identity_curves(3), clut, identity_curves(3), mat, identity_curves(3)}, 3, 3, true);
  ASSERT_TRUE(full_a2b.has_value());
  for (std::size_t at : {12, 16, 20, 24, 28}) EXPECT_NE(be32(*full_a2b, at), 0u);
  // Elements in the order B, matrix, M, CLUT, A.
  EXPECT_LT(be32(*full_a2b, 12), be32(*full_a2b, 16));
  EXPECT_LT(be32(*full_a2b, 16), be32(*full_a2b, 20));
  EXPECT_LT(be32(*full_a2b, 20), be32(*full_a2b, 24));
  EXPECT_LT(be32(*full_a2b, 24), be32(*full_a2b, 28));
  EXPECT_TRUE(encode_lut_ab_tag(
      {identity_curves(3), mat, identity_curves(3), clut, identity_curves(3)}, 3, 3, false));
  EXPECT_FALSE(encode_lut_ab_tag({identity_curves(3), clut}, 3, 3, false));
  EXPECT_TRUE(encode_lut_ab_tag({identity_curves(3), clut, identity_curves(3)}, 3, 3, true));
  EXPECT_FALSE(encode_lut_ab_tag({clut, identity_curves(3)}, 3, 3, true));
  EXPECT_FALSE(encode_lut_ab_tag({identity_curves(3), mat}, 3, 3, true));
}

// Parses written bytes back.
IccProfile reparse(const IccProfile& p) {
  const Bytes b = icc_profile_write(p);
  auto r = icc_profile_parse(b);
  EXPECT_TRUE(r.ok()) << r.error().display();
  return std::move(r).value();
}

TEST(IccWriter, RoundTripModel) {
  IccProfile p = basic_profile();
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Cmyk;
  p.pcs_is_lab = true;
  p.rendering_intent = 1;
  p.media_white = {0.8448, 0.8762, 0.7457};
  p.black_point = std::array<double, 3>{0.01, 0.011, 0.009};
  p.chromatic_adaptation =
      std::array<double, 9>{1.04, 0.02, -0.05, 0.03, 0.99, -0.02, -0.01, 0.01, 0.75};
  p.gray_trc = ToneCurve::parametric(0, {1.8, 0, 0, 0, 0, 0, 0});
  p.a2b[0] = table_lut(LutKind::Lut16, 4, 3, 5);
  p.a2b[1] = table_lut(LutKind::Lut8, 4, 3, 3, 0.2f);
  IccLut ab;
  ab.kind = LutKind::LutAB;
  ab.input_channels = 3;
  ab.output_channels = 4;
  ab.stages = {
      stage_curves({ToneCurve::make_gamma(1.5),
                    ToneCurve::parametric(3, {2.4, 0.9, 0.1, 0.07, 0.04, 0, 0}),
                    ToneCurve::table({0.0f, 0.25f, 1.0f})}),
      stage_matrix({1.5, 0, 0, 0, 1, 0, 0, 0, 0.5}, {0.25, 0, -0.25}, 3, 3), identity_curves(3),
      stage_clut(clut_new({3, 2, 4}, 4, std::vector<float>(96, 0.75f))), identity_curves(4)};
  p.b2a[2] = ab;
  const IccProfile q = reparse(p);
  EXPECT_EQ(q.profile_class, p.profile_class);
  EXPECT_EQ(q.color_space, p.color_space);
  EXPECT_TRUE(q.pcs_is_lab);
  EXPECT_EQ(q.rendering_intent, 1);
  EXPECT_EQ(q.version_major, 4);
  EXPECT_EQ(q.version_minor, 0x30);
  EXPECT_EQ(q.description, "Desc");
  EXPECT_EQ(q.cprt_text, "Copyright");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(q.media_white[i], p.media_white[i], 1.0 / 131072);
    EXPECT_NEAR((*q.black_point)[i], (*p.black_point)[i], 1.0 / 131072);
  }
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR((*q.chromatic_adaptation)[i], (*p.chromatic_adaptation)[i], 1.0 / 131072);
  // A function-type-0 parametric curve reads back as a gamma.
  EXPECT_EQ(q.gray_trc->kind, ToneCurve::Kind::Gamma);
  EXPECT_NEAR(q.gray_trc->gamma, 1.8, 1.0 / 131072);
  ASSERT_TRUE(q.a2b[0] && q.a2b[1] && q.b2a[2]);
  EXPECT_FALSE(q.a2b[2] || q.b2a[0] || q.b2a[1]);
  EXPECT_EQ(q.a2b[0]->kind, LutKind::Lut16);
  EXPECT_EQ(q.a2b[1]->kind, LutKind::Lut8);
  EXPECT_EQ(q.b2a[2]->kind, LutKind::LutAB);
  // Evaluate the tables before and after.
  for (int lut = 0; lut < 3; ++lut) {
    const IccLut& a = lut < 2 ? *p.a2b[lut] : *p.b2a[2];
    const IccLut& b = lut < 2 ? *q.a2b[lut] : *q.b2a[2];
    const double tol = a.kind == LutKind::Lut8 ? 1.0 / 255 : 2e-4;
    for (int s = 0; s < 20; ++s) {
      float in[16] = {};
      for (std::size_t k = 0; k < a.input_channels; ++k) in[k] = ((s * 7 + k * 3) % 11) / 10.0f;
      float oa[16], ob[16];
      cms_pipeline_eval(Pipeline{a.stages, a.input_channels, a.output_channels}, in, oa);
      cms_pipeline_eval(Pipeline{b.stages, b.input_channels, b.output_channels}, in, ob);
      for (std::size_t k = 0; k < a.output_channels; ++k) EXPECT_NEAR(oa[k], ob[k], tol) << lut;
    }
  }
  // Writing the parsed profile again gives the same bytes.
  EXPECT_EQ(icc_profile_write(q), icc_profile_write(reparse(q)));
}

TEST(IccWriter, CurveRoundTrips) {
  IccProfile p = basic_profile();
  p.rgb_trc =
      std::array<ToneCurve, 3>{ToneCurve::table({0.4f}), ToneCurve::identity(),
                               ToneCurve::parametric(4, {2.2, 0.9, 0.1, 0.1, 0.05, 0.01, 0.02})};
  const IccProfile q = reparse(p);
  ASSERT_TRUE(q.rgb_trc.has_value());
  // A one-sample table is a curv of count 1: a gamma on reading.
  EXPECT_EQ((*q.rgb_trc)[0].kind, ToneCurve::Kind::Gamma);
  EXPECT_EQ((*q.rgb_trc)[1].kind, ToneCurve::Kind::Identity);
  EXPECT_EQ((*q.rgb_trc)[2].kind, ToneCurve::Kind::Parametric);
  EXPECT_NEAR((*q.rgb_trc)[2].params[6], 0.02, 1.0 / 131072);
}

TEST(IccWriter, HashAndWrittenBytes) {
  const IccProfile a = profile_with_written_bytes(basic_profile());
  const IccProfile b = profile_with_written_bytes(basic_profile());
  ASSERT_TRUE(a.icc_bytes);
  EXPECT_EQ(*a.icc_bytes, icc_profile_write(basic_profile()));
  EXPECT_FALSE(a.content_hash.get().has_value());
  EXPECT_EQ(compute_content_hash(a), compute_content_hash(b));
  EXPECT_TRUE(a.content_hash.get().has_value());
  IccProfile c = basic_profile();
  c.description = "Desc2";
  EXPECT_NE(compute_content_hash(profile_with_written_bytes(c)), compute_content_hash(a));
  // profile_icc_bytes hands out the stored buffer, or fresh bytes unstored.
  EXPECT_EQ(profile_icc_bytes(a).get(), a.icc_bytes.get());
  const IccProfile plain = basic_profile();
  EXPECT_EQ(*profile_icc_bytes(plain), *a.icc_bytes);
  EXPECT_FALSE(plain.icc_bytes);
  // The hash covers the byte count first, then the bytes.
  Bytes msg(8, 0);
  const std::uint64_t n = a.icc_bytes->size();
  for (int k = 0; k < 8; ++k) msg[k] = static_cast<std::uint8_t>(n >> (8 * k));
  msg.insert(msg.end(), a.icc_bytes->begin(), a.icc_bytes->end());
  EXPECT_EQ(compute_content_hash(a), siphash(1, 3, 0, 0, msg));
  // Rewriting resets a stale hash.
  IccProfile d = a;
  EXPECT_TRUE(d.content_hash.get().has_value());
  d.description = "Changed";
  d = profile_with_written_bytes(std::move(d));
  EXPECT_NE(compute_content_hash(d), compute_content_hash(a));
  // Parsed profiles hash their whole input, trailing bytes included.
  Bytes raw = *a.icc_bytes;
  const IccProfile p1 = icc_profile_parse(raw).value();
  raw.push_back(0);
  const IccProfile p2 = icc_profile_parse(raw).value();
  EXPECT_EQ(compute_content_hash(p1), compute_content_hash(a));
  EXPECT_NE(compute_content_hash(p2), compute_content_hash(p1));
}

TEST(IccWriter, ConcurrentFirstHashRequestsAgree) {
  const IccProfile p = profile_with_written_bytes(basic_profile());
  std::vector<std::uint64_t> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = compute_content_hash(p); });
  for (auto& t : threads) t.join();
  for (auto h : seen) EXPECT_EQ(h, seen[0]);
}

// The layout of the built-in coated CMYK profile: nine tags, two shared
// 16-bit tables, 236,844 bytes.
TEST(IccWriter, CoatedCmykLayout) {
  IccProfile p;
  p.profile_class = ProfileClass::Output;
  p.color_space = ColorSpace::Cmyk;
  p.pcs_is_lab = true;
  p.description = "Ambervale Coated CMYK (synthetic, 300% TAC, medium GCR)";
  p.cprt_text = "No copyright: CC0-1.0 public domain dedication. Generated by ambervale-cms.";
  p.media_white = {0.844818115234375, 0.876190185546875, 0.74566650390625};
  const IccLut a2b = table_lut(LutKind::Lut16, 4, 3, 11);
  p.a2b = {a2b, a2b, a2b};
  const IccLut perceptual = table_lut(LutKind::Lut16, 3, 4, 21, 0.1f);
  const IccLut colorimetric = table_lut(LutKind::Lut16, 3, 4, 21, 0.3f);
  p.b2a = {perceptual, colorimetric, perceptual};
  const Bytes b = icc_profile_write(p);
  EXPECT_EQ(b.size(), 236844u);
  const auto t = tag_table(b);
  ASSERT_EQ(t.size(), 9u);
  const std::tuple<const char*, std::uint32_t, std::uint32_t> expected[] = {
      {"desc", 240, 138},     {"cprt", 380, 178},      {"wtpt", 560, 20},
      {"A2B0", 580, 87926},   {"A2B1", 580, 87926},    {"A2B2", 580, 87926},
      {"B2A0", 88508, 74168}, {"B2A1", 162676, 74168}, {"B2A2", 88508, 74168}};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(t[i].sig, std::get<0>(expected[i]));
    EXPECT_EQ(t[i].offset, std::get<1>(expected[i])) << t[i].sig;
    EXPECT_EQ(t[i].size, std::get<2>(expected[i])) << t[i].sig;
  }
}

std::optional<Bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* kRealProfiles[] = {
    "/usr/share/color/icc/sRGB.icc",
    "/usr/share/color/icc/colord/sRGB.icc",
    "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
    "/usr/share/color/icc/colord/ProPhotoRGB.icc",
    "/usr/share/color/icc/Gray.icc",
    "/usr/share/color/icc/ghostscript/ps_gray.icc",
    "/usr/share/color/icc/ghostscript/lab.icc",
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",
    "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
};

// Real profiles survive parse, write and parse: same model within the
// encodings' quantisation, and a second write is byte-identical.
TEST(IccWriter, RealProfilesRoundTrip) {
  int done = 0;
  for (const char* path : kRealProfiles) {
    auto bytes = read_file(path);
    if (!bytes) continue;
    const IccProfile p = icc_profile_parse(*bytes).value();
    const IccProfile q = reparse(p);
    EXPECT_EQ(q.color_space, p.color_space) << path;
    EXPECT_EQ(q.profile_class, p.profile_class) << path;
    EXPECT_EQ(q.pcs_is_lab, p.pcs_is_lab) << path;
    EXPECT_EQ(q.description, p.description) << path;
    EXPECT_EQ(q.cprt_text, p.cprt_text) << path;
    EXPECT_EQ(q.media_white, p.media_white) << path;  // s15Fixed16 values come back exactly
    EXPECT_EQ(q.colorants, p.colorants) << path;
    EXPECT_EQ(q.chromatic_adaptation, p.chromatic_adaptation) << path;
    EXPECT_EQ(q.black_point, p.black_point) << path;
    EXPECT_EQ(q.rgb_trc.has_value(), p.rgb_trc.has_value()) << path;
    if (p.rgb_trc) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ((*q.rgb_trc)[c], (*p.rgb_trc)[c]) << path;
    }
    EXPECT_EQ(q.gray_trc, p.gray_trc) << path;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(q.a2b[i], p.a2b[i]) << path << " A2B" << i;
      EXPECT_EQ(q.b2a[i], p.b2a[i]) << path << " B2A" << i;
    }
    EXPECT_EQ(icc_profile_write(q), icc_profile_write(p)) << path;
    ++done;
  }
  if (done == 0) GTEST_SKIP() << "no ICC profiles installed";
}

#ifdef AV_HAVE_LCMS2
// Little CMS reads the written bytes and converts with them as with the
// original file. Relative colorimetric: for the perceptual intent Little CMS
// treats the black of version 2 and version 4 profiles differently, and the
// writer always writes version 4.3.
TEST(IccWriter, LittleCmsReadsWrittenProfiles) {
  int done = 0;
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  for (const char* path : kRealProfiles) {
    auto bytes = read_file(path);
    if (!bytes) continue;
    const IccProfile p = icc_profile_parse(*bytes).value();
    // Little CMS reads the device-side Lab of a Lab-data profile by the
    // profile's version; the writer always writes 4.3.
    if (p.color_space == ColorSpace::Lab) continue;
    const Bytes written = icc_profile_write(p);
    cmsHPROFILE orig =
        cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
    cmsHPROFILE ours =
        cmsOpenProfileFromMem(written.data(), static_cast<cmsUInt32Number>(written.size()));
    ASSERT_NE(ours, nullptr) << path;
    const std::size_t n = color_space_channels(p.color_space);
    const cmsUInt32Number fmt = n == 1 ? TYPE_GRAY_FLT : n == 4 ? TYPE_CMYK_FLT : TYPE_RGB_FLT;
    cmsHTRANSFORM t1 = cmsCreateTransform(orig, fmt, lab, TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM t2 = cmsCreateTransform(ours, fmt, lab, TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_TRUE(t1 && t2) << path;
    for (int s = 0; s < 30; ++s) {
      float in[4];
      for (std::size_t k = 0; k < 4; ++k) in[k] = static_cast<float>(((s * 5 + k * 3) % 13) / 12.0);
      if (n == 4)
        for (float& v : in) v *= 100.0f;
      cmsCIELab a, b;
      cmsDoTransform(t1, in, &a, 1);
      cmsDoTransform(t2, in, &b, 1);
      EXPECT_NEAR(a.L, b.L, 0.3) << path << " " << s;
      EXPECT_NEAR(a.a, b.a, 0.3) << path << " " << s;
      EXPECT_NEAR(a.b, b.b, 0.3) << path << " " << s;
    }
    cmsDeleteTransform(t1);
    cmsDeleteTransform(t2);
    cmsCloseProfile(orig);
    cmsCloseProfile(ours);
    ++done;
  }
  cmsCloseProfile(lab);
  if (done == 0) GTEST_SKIP() << "no ICC profiles installed";
}

// Version 4 lookup-table types (mAB / mBA) from a profile Little CMS makes.
TEST(IccWriter, LittleCmsLabProfileRoundTrips) {
  cmsHPROFILE h = cmsCreateLab4Profile(nullptr);
  cmsUInt32Number size = 0;
  ASSERT_TRUE(cmsSaveProfileToMem(h, nullptr, &size));
  Bytes bytes(size);
  ASSERT_TRUE(cmsSaveProfileToMem(h, bytes.data(), &size));
  cmsCloseProfile(h);
  auto r = icc_profile_parse(bytes);
  ASSERT_TRUE(r.ok()) << r.error().display();
  const IccProfile& p = r.value();
  EXPECT_EQ(p.color_space, ColorSpace::Lab);
  ASSERT_TRUE(p.a2b[0].has_value());
  EXPECT_EQ(p.a2b[0]->kind, LutKind::LutAB);
  const IccProfile q = reparse(p);
  EXPECT_EQ(q.a2b[0], p.a2b[0]);
  EXPECT_EQ(q.b2a[0], p.b2a[0]);
}
#endif

}  // namespace
}  // namespace av::cms
