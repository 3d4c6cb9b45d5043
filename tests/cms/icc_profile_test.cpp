#include "cms/icc_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "icc_test_bytes.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace av::cms {
namespace {

using namespace av::cms::testing;

std::string parse_error(const Bytes& b) {
  auto r = icc_profile_parse(b);
  return r.ok() ? std::string("ok") : r.error().display();
}

Bytes minimal_header(std::size_t size = 132) {
  Bytes b(size, 0);
  b[36] = 'a', b[37] = 'c', b[38] = 's', b[39] = 'p';
  return b;
}

TEST(IccProfileParse, HeaderOnly) {
  EXPECT_EQ(parse_error(Bytes(131, 0)), "ICC profile is truncated");
  EXPECT_EQ(parse_error(Bytes(132, 0)), "not an ICC profile (missing 'acsp' signature)");
  auto r = icc_profile_parse(minimal_header());
  ASSERT_TRUE(r.ok());
  const IccProfile& p = r.value();
  EXPECT_EQ(p.media_white, kD50White);
  EXPECT_FALSE(p.black_point || p.chromatic_adaptation || p.colorants || p.rgb_trc || p.gray_trc ||
               p.a2b[0] || p.b2a[2]);
  EXPECT_EQ(p.description, "");
  EXPECT_EQ(p.cprt_text, "");
  EXPECT_EQ(p.profile_class, ProfileClass::unknown(0));
  EXPECT_EQ(p.color_space, ColorSpace::unknown(0));
  EXPECT_FALSE(p.content_hash.get().has_value());
  ASSERT_TRUE(p.icc_bytes);
  EXPECT_EQ(p.icc_bytes->size(), 132u);
}

TEST(IccProfileParse, HeaderFields) {
  Header h;
  h.profile_class = "prtr";
  h.color_space = "FCLR";
  h.pcs = "Lab ";
  h.intent = 0x00010002;
  h.major = 2;
  h.minor = 0x10;
  auto p = icc_profile_parse(build_profile({}, h)).value();
  EXPECT_EQ(p.profile_class, ProfileClass::Output);
  EXPECT_EQ(p.color_space, ColorSpace::color(15));
  EXPECT_EQ(color_space_channels(p.color_space), 15u);
  EXPECT_TRUE(p.pcs_is_lab);
  EXPECT_EQ(p.rendering_intent, 2);
  EXPECT_EQ(p.version_major, 2);
  EXPECT_EQ(p.version_minor, 0x10);
  h.intent = 5;
  h.profile_class = "xxxx";
  h.color_space = "1CLR";
  p = icc_profile_parse(build_profile({}, h)).value();
  EXPECT_EQ(p.rendering_intent, 0);
  EXPECT_EQ(p.profile_class, ProfileClass::unknown(icc_signature("xxxx")));
  EXPECT_EQ(to_string(p.profile_class), "Unknown(2021161080)");
  EXPECT_EQ(p.color_space, ColorSpace::unknown(icc_signature("1CLR")));
  EXPECT_EQ(color_space_channels(p.color_space), 0u);
}

TEST(IccProfileParse, Names) {
  EXPECT_EQ(to_string(ColorSpace::Cmyk), "Cmyk");
  EXPECT_EQ(to_string(ColorSpace::YCbCr), "YCbCr");
  EXPECT_EQ(to_string(ColorSpace::color(5)), "Color(5)");
  EXPECT_EQ(to_string(ColorSpace::unknown(1684370275)), "Unknown(1684370275)");
  EXPECT_EQ(to_string(ProfileClass::DeviceLink), "DeviceLink");
  EXPECT_EQ(to_string(ProfileClass::NamedColor), "NamedColor");
  const std::pair<ColorSpace, std::size_t> channels[] = {
      {ColorSpace::Gray, 1}, {ColorSpace::Cmyk, 4},     {ColorSpace::Cmy, 3},
      {ColorSpace::Xyz, 3},  {ColorSpace::color(2), 2}, {ColorSpace::unknown(7), 0}};
  for (auto [s, n] : channels) EXPECT_EQ(color_space_channels(s), n) << to_string(s);
  EXPECT_EQ(color_space_signature(ColorSpace::color(10)), icc_signature("ACLR"));
  EXPECT_EQ(color_space_signature(ColorSpace::color(2)), icc_signature("2CLR"));
}

TEST(IccProfileParse, EffectiveLength) {
  // The size field counts only when it lies within 132..input length.
  Bytes p = build_profile({{"wtpt", xyz_tag(0.5, 0.5, 0.5)}});
  for (std::uint32_t size : {0u, 100u, 100000u}) {
    set_u32(p, 0, size);
    EXPECT_EQ(parse_error(p), "ok") << size;
  }
  // A size field of 200 with a 300-byte input and wtpt at 250: truncated.
  Bytes q = minimal_header(300);
  set_u32(q, 0, 200);
  set_u32(q, 128, 1);
  q[132] = 'w', q[133] = 't', q[134] = 'p', q[135] = 't';
  set_u32(q, 136, 250);
  set_u32(q, 140, 20);
  Bytes xyz = xyz_tag(1, 1, 1);
  std::copy(xyz.begin(), xyz.end(), q.begin() + 250);
  EXPECT_EQ(parse_error(q), "ICC profile is truncated");
  set_u32(q, 0, 300);
  EXPECT_EQ(parse_error(q), "ok");
  // The profile keeps the whole input, also beyond the size field.
  Bytes r = build_profile({});
  r.push_back(7);
  EXPECT_EQ(icc_profile_parse(r).value().icc_bytes->size(), r.size());
}

TEST(IccProfileParse, TagTableLimits) {
  Bytes b = minimal_header();
  set_u32(b, 128, 1025);
  EXPECT_EQ(parse_error(b), "invalid ICC profile: 1025 tags");
  set_u32(b, 128, 1024);
  EXPECT_EQ(parse_error(b), "ICC profile is truncated");
  b.resize(132 + 12 * 1024, 0);
  EXPECT_EQ(parse_error(b), "ok");
  set_u32(b, 128, 0xFFFFFFFF);
  EXPECT_EQ(parse_error(b), "invalid ICC profile: 4294967295 tags");
}

TEST(IccProfileParse, TagRules) {
  // Two wtpt entries: the first counts.
  auto p = icc_profile_parse(
               build_profile({{"wtpt", xyz_tag(0.5, 0.25, 0.125)}, {"wtpt", xyz_tag(1, 1, 1)}}))
               .value();
  EXPECT_EQ(p.media_white, (std::array<double, 3>{0.5, 0.25, 0.125}));
  // A black point of another type is ignored; a foreign chad too.
  p = icc_profile_parse(build_profile({{"bkpt", curv_tag({})}, {"chad", xyz_tag(1, 1, 1)}}))
          .value();
  EXPECT_FALSE(p.black_point.has_value());
  EXPECT_FALSE(p.chromatic_adaptation.has_value());
  Bytes chad;
  put_sig(chad, "sf32");
  put_u32(chad, 0);
  for (int i = 0; i < 9; ++i) put_s15(chad, i * 0.5);
  p = icc_profile_parse(build_profile({{"chad", chad}, {"bkpt", xyz_tag(0.01, 0.02, 0.03)}}))
          .value();
  ASSERT_TRUE(p.chromatic_adaptation.has_value());
  EXPECT_EQ((*p.chromatic_adaptation)[8], 4.0);
  ASSERT_TRUE(p.black_point.has_value());
  EXPECT_EQ(parse_error(build_profile({{"wtpt", chad}})),
            "invalid ICC profile: tag wtpt is not XYZType");
  EXPECT_EQ(parse_error(build_profile({{"wtpt", {}}})),
            "invalid ICC profile: tag wtpt is not XYZType");
  EXPECT_EQ(parse_error(build_profile({{"rTRC", {}}})), "ICC profile is truncated");
  EXPECT_EQ(parse_error(build_profile({{"A2B0", {}}})), "ICC profile is truncated");
  p = icc_profile_parse(build_profile({{"desc", {}}})).value();
  EXPECT_EQ(p.description, "");
  // Two of three colorants or curves: none, without error.
  p = icc_profile_parse(build_profile({{"rXYZ", xyz_tag(0.4, 0.2, 0)},
                                       {"gXYZ", xyz_tag(0.3, 0.7, 0.1)},
                                       {"rTRC", curv_tag({})},
                                       {"bTRC", curv_tag({})}}))
          .value();
  EXPECT_FALSE(p.colorants.has_value());
  EXPECT_FALSE(p.rgb_trc.has_value());
  // Three colorants form the matrix column by column.
  p = icc_profile_parse(build_profile({{"rXYZ", xyz_tag(0.5, 0.25, 0)},
                                       {"gXYZ", xyz_tag(0.375, 0.75, 0.125)},
                                       {"bXYZ", xyz_tag(0.125, 0.0625, 0.75)},
                                       {"rTRC", curv_tag({})},
                                       {"gTRC", curv_tag({0x0200})},
                                       {"bTRC", para_tag(0, {2.2})},
                                       {"kTRC", curv_tag({0, 65535})},
                                       {"desc", text_tag("desc", "Test")},
                                       {"cprt", text_tag("text", "None")}}))
          .value();
  ASSERT_TRUE(p.colorants.has_value());
  EXPECT_EQ(*p.colorants,
            (std::array<double, 9>{0.5, 0.375, 0.125, 0.25, 0.75, 0.0625, 0, 0.125, 0.75}));
  ASSERT_TRUE(p.rgb_trc.has_value());
  EXPECT_EQ((*p.rgb_trc)[1].gamma, 2.0);
  ASSERT_TRUE(p.gray_trc.has_value());
  EXPECT_EQ(p.description, "Test");
  EXPECT_EQ(p.cprt_text, "None");
  // A bad curve is an error of the whole parse.
  EXPECT_EQ(parse_error(build_profile({{"kTRC", para_tag(7, {1})}})),
            "unsupported ICC feature: parametric curve type 7");
}

// An "mAB " with only B curves: n inputs, n outputs.
Bytes curves_only_ab(bool a_to_b, unsigned n) {
  Bytes b;
  put_sig(b, a_to_b ? "mAB " : "mBA ");
  put_u32(b, 0);
  put_u8(b, n);
  put_u8(b, n);
  put_u16(b, 0);
  put_u32(b, 32);
  b.resize(32, 0);
  for (unsigned i = 0; i < n; ++i) {
    Bytes c = curv_tag({});
    b.insert(b.end(), c.begin(), c.end());
  }
  return b;
}

TEST(IccProfileParse, ChannelChecks) {
  Header cmyk;
  cmyk.color_space = "CMYK";
  cmyk.profile_class = "prtr";
  EXPECT_EQ(parse_error(build_profile({{"A2B0", curves_only_ab(true, 3)}}, cmyk)),
            "invalid ICC profile: AToB tag has 3\u21923 channels for a Cmyk profile");
  Bytes b2a;  // 3 -> 4 through a table
  put_sig(b2a, "mft2");
  put_u32(b2a, 0);
  put_u8(b2a, 3), put_u8(b2a, 4), put_u8(b2a, 2), put_u8(b2a, 0);
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}) put_s15(b2a, v);
  put_u16(b2a, 2), put_u16(b2a, 2);
  b2a.resize(b2a.size() + 3 * 4 + 8 * 4 * 2 + 4 * 4, 0);
  EXPECT_EQ(parse_error(build_profile({{"B2A1", b2a}})),
            "invalid ICC profile: BToA tag has 3\u21924 channels for a Rgb profile");
  EXPECT_EQ(parse_error(build_profile({{"B2A1", b2a}}, cmyk)), "ok");
  // Unknown spaces test only the connection-space side.
  Header unknown;
  unknown.color_space = "1CLR";
  EXPECT_EQ(parse_error(build_profile({{"B2A0", b2a}}, unknown)), "ok");
  EXPECT_EQ(parse_error(build_profile({{"A2B0", curves_only_ab(true, 4)}}, unknown)),
            "invalid ICC profile: AToB tag has 4\u21924 channels for a Unknown(" +
                std::to_string(icc_signature("1CLR")) + ") profile");
}

// Real profiles shipped by Debian packages.
std::optional<Bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RealProfile {
  const char* path;
  ColorSpace space;
  bool pcs_lab;
  bool matrix_trc;
  bool luts;
};

const RealProfile kRealProfiles[] = {
    {"/usr/share/color/icc/sRGB.icc", ColorSpace::Rgb, false, true, false},
    {"/usr/share/color/icc/colord/sRGB.icc", ColorSpace::Rgb, false, true, false},
    {"/usr/share/color/icc/ghostscript/ps_gray.icc", ColorSpace::Gray, false, false, false},
    {"/usr/share/color/icc/ghostscript/srgb.icc", ColorSpace::Rgb, false, true, false},
    {"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", ColorSpace::Rgb, false, true, false},
    {"/usr/share/color/icc/colord/ProPhotoRGB.icc", ColorSpace::Rgb, false, true, false},
    {"/usr/share/color/icc/Gray.icc", ColorSpace::Gray, false, false, false},
    {"/usr/share/color/icc/ghostscript/sgray.icc", ColorSpace::Gray, false, false, false},
    {"/usr/share/color/icc/ghostscript/lab.icc", ColorSpace::Lab, true, false, true},
    {"/usr/share/color/icc/ghostscript/default_cmyk.icc", ColorSpace::Cmyk, true, false, true},
    {"/usr/share/color/icc/ghostscript/ps_cmyk.icc", ColorSpace::Cmyk, false, false, true},
};

TEST(IccProfileReal, ParseInstalledProfiles) {
  int parsed = 0;
  for (const auto& rp : kRealProfiles) {
    auto bytes = read_file(rp.path);
    if (!bytes) continue;
    auto r = icc_profile_parse(*bytes);
    ASSERT_TRUE(r.ok()) << rp.path << ": " << r.error().display();
    const IccProfile& p = r.value();
    EXPECT_EQ(p.color_space, rp.space) << rp.path;
    EXPECT_EQ(p.pcs_is_lab, rp.pcs_lab) << rp.path;
    if (rp.matrix_trc) {
      EXPECT_TRUE(p.colorants && p.rgb_trc) << rp.path;
    }
    if (rp.space == ColorSpace::Gray) {
      EXPECT_TRUE(p.gray_trc.has_value()) << rp.path;
    }
    if (rp.luts) {
      EXPECT_TRUE(p.a2b[0].has_value()) << rp.path;
    }
    EXPECT_FALSE(p.description.empty()) << rp.path;
    ++parsed;
  }
  if (parsed == 0) GTEST_SKIP() << "no ICC profiles installed";
}

#ifdef AV_HAVE_LCMS2
// Little CMS reads the same tags: white point, colorants, curves and the
// description must agree.
TEST(IccProfileReal, AgreesWithLittleCms) {
  int compared = 0;
  for (const auto& rp : kRealProfiles) {
    auto bytes = read_file(rp.path);
    if (!bytes) continue;
    const IccProfile p = icc_profile_parse(*bytes).value();
    cmsHPROFILE h =
        cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
    ASSERT_NE(h, nullptr) << rp.path;
    if (auto* w = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigMediaWhitePointTag))) {
      EXPECT_NEAR(p.media_white[0], w->X, 1e-9) << rp.path;
      EXPECT_NEAR(p.media_white[1], w->Y, 1e-9) << rp.path;
      EXPECT_NEAR(p.media_white[2], w->Z, 1e-9) << rp.path;
    }
    if (p.colorants) {
      auto* r = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
      auto* b = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigBlueColorantTag));
      ASSERT_TRUE(r && b);
      EXPECT_NEAR((*p.colorants)[0], r->X, 1e-9);
      EXPECT_NEAR((*p.colorants)[5], b->Y, 1e-9);
    }
    const auto compare_curve = [&](const ToneCurve& ours, cmsTagSignature sig) {
      auto* lc = static_cast<cmsToneCurve*>(cmsReadTag(h, sig));
      ASSERT_NE(lc, nullptr);
      for (int i = 0; i <= 16; ++i) {
        const float x = i / 16.0f;
        EXPECT_NEAR(curve_eval(ours, x), cmsEvalToneCurveFloat(lc, x), 2e-4)
            << rp.path << " x " << x;
      }
    };
    if (p.rgb_trc) compare_curve((*p.rgb_trc)[0], cmsSigRedTRCTag);
    if (p.gray_trc) compare_curve(*p.gray_trc, cmsSigGrayTRCTag);
    char desc[512] = {};
    if (cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", desc, sizeof desc) > 0) {
      std::string theirs(desc);
      while (!theirs.empty() && (theirs.back() == ' ' || theirs.back() == '\n')) theirs.pop_back();
      EXPECT_EQ(p.description, theirs) << rp.path;
    }
    cmsCloseProfile(h);
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no ICC profiles installed";
}
#endif

TEST(IccProfile, ContentHashCellComputesOnce) {
  ContentHashCell cell;
  int calls = 0;
  EXPECT_EQ(cell.get_or_compute([&] { return ++calls, std::uint64_t{42}; }), 42u);
  EXPECT_EQ(cell.get_or_compute([&] { return ++calls, std::uint64_t{7}; }), 42u);
  EXPECT_EQ(calls, 1);
  ContentHashCell copy = cell;
  EXPECT_EQ(copy.get(), std::optional<std::uint64_t>(42));
}

}  // namespace
}  // namespace av::cms
