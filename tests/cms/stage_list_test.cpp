#include "cms/stage_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "icc_test_bytes.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace av::cms {
namespace {

std::vector<StageKind> kinds(const StageList& l) {
  std::vector<StageKind> k;
  for (const auto& s : l) k.push_back(s.kind);
  return k;
}

std::vector<float> run(const StageList& stages, std::uint64_t in_n, std::uint64_t out_n,
                       std::vector<float> in) {
  in.resize(16, 0.0f);
  std::vector<float> out(16, 0.0f);
  cms_pipeline_eval(Pipeline{stages, in_n, out_n}, in, out);
  out.resize(out_n);
  return out;
}

IccLut lut(LutKind kind, std::uint64_t in, std::uint64_t out) {
  IccLut l;
  l.kind = kind;
  l.input_channels = in;
  l.output_channels = out;
  l.stages.push_back(stage_curves(std::vector<ToneCurve>(in)));
  return l;
}

IccProfile rgb_profile() {
  IccProfile p;
  p.color_space = ColorSpace::Rgb;
  p.colorants =
      std::array<double, 9>{0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
  const auto g = ToneCurve::make_gamma(2.2);
  p.rgb_trc = std::array<ToneCurve, 3>{g, g, g};
  return p;
}

using K = StageKind;

TEST(StageList, MatrixTrcEndsInXyzWhateverTheHeaderSays) {
  IccProfile p = rgb_profile();
  p.pcs_is_lab = true;
  auto d = device_to_pcs_stages(p, 0).value();
  EXPECT_EQ(kinds(d.stages), (std::vector<K>{K::Curves, K::Matrix}));
  EXPECT_FALSE(d.pcs_is_lab);
  auto white = run(d.stages, 3, 3, {1, 1, 1});
  EXPECT_NEAR(white[0], 0.9643, 1e-4);
  EXPECT_NEAR(white[1], 1.0, 1e-4);
  auto e = pcs_to_device_stages(p, 1).value();
  EXPECT_EQ(kinds(e.stages), (std::vector<K>{K::Matrix, K::InverseCurves}));
  auto back = run(e.stages, 3, 3, run(d.stages, 3, 3, {0.2f, 0.5f, 0.9f}));
  EXPECT_NEAR(back[0], 0.2f, 1e-5);
  EXPECT_NEAR(back[1], 0.5f, 1e-5);
  EXPECT_NEAR(back[2], 0.9f, 1e-5);
}

TEST(StageList, LutKindChoosesLabEncoding) {
  IccProfile p;
  p.color_space = ColorSpace::Cmyk;
  p.pcs_is_lab = true;
  p.a2b[0] = lut(LutKind::Lut16, 4, 3);
  p.b2a[0] = lut(LutKind::Lut16, 3, 4);
  EXPECT_EQ(kinds(device_to_pcs_stages(p, 0).value().stages),
            (std::vector<K>{K::Curves, K::DecodeLabV2}));
  EXPECT_EQ(kinds(pcs_to_device_stages(p, 0).value().stages),
            (std::vector<K>{K::EncodeLabV2, K::Curves}));
  p.a2b[0] = lut(LutKind::LutAB, 4, 3);
  p.b2a[0] = lut(LutKind::Lut8, 3, 4);
  EXPECT_EQ(kinds(device_to_pcs_stages(p, 0).value().stages),
            (std::vector<K>{K::Curves, K::DecodeLab}));
  EXPECT_EQ(kinds(pcs_to_device_stages(p, 0).value().stages),
            (std::vector<K>{K::EncodeLab, K::Curves}));
  p.pcs_is_lab = false;
  EXPECT_EQ(kinds(device_to_pcs_stages(p, 0).value().stages),
            (std::vector<K>{K::Curves, K::DecodeXyz}));
  EXPECT_EQ(kinds(pcs_to_device_stages(p, 0).value().stages),
            (std::vector<K>{K::EncodeXyz, K::Curves}));
}

TEST(StageList, IntentSlotsAndFallback) {
  IccProfile p;
  p.color_space = ColorSpace::Cmyk;
  p.profile_class = ProfileClass::Output;
  p.a2b[1] = lut(LutKind::LutAB, 4, 3);
  p.b2a[1] = lut(LutKind::LutAB, 3, 4);
  EXPECT_TRUE(device_to_pcs_stages(p, 1).ok());
  EXPECT_TRUE(device_to_pcs_stages(p, 3).ok());
  EXPECT_TRUE(pcs_to_device_stages(p, 3).ok());
  for (std::uint8_t intent : {0, 2}) {
    EXPECT_EQ(device_to_pcs_stages(p, intent).error().display(),
              "unsupported ICC feature: Cmyk profile without AToB tags");
    EXPECT_EQ(pcs_to_device_stages(p, intent).error().display(),
              "unsupported ICC feature: Cmyk profile without BToA tags");
  }
  // An empty slot falls back to slot 0.
  p.a2b[0] = lut(LutKind::Lut8, 4, 3);
  p.a2b[0]->stages.push_back(stage_of(K::Clamp));
  EXPECT_EQ(device_to_pcs_stages(p, 2).value().stages.size(), 3u);
  EXPECT_EQ(device_to_pcs_stages(p, 1).value().stages.size(), 2u);
  // A profile with a usable table never uses its curves.
  IccProfile r = rgb_profile();
  r.a2b[0] = lut(LutKind::LutAB, 3, 3);
  EXPECT_EQ(kinds(device_to_pcs_stages(r, 1).value().stages),
            (std::vector<K>{K::Curves, K::DecodeXyz}));
}

TEST(StageList, GrayProfiles) {
  IccProfile p;
  p.color_space = ColorSpace::Gray;
  p.gray_trc = ToneCurve::make_gamma(2.0);
  auto d = device_to_pcs_stages(p, 0).value();
  EXPECT_FALSE(d.pcs_is_lab);
  auto xyz = run(d.stages, 1, 3, {0.5f});
  EXPECT_FLOAT_EQ(xyz[0], 0.9642f * 0.25f);
  EXPECT_FLOAT_EQ(xyz[1], 0.25f);
  EXPECT_FLOAT_EQ(xyz[2], 0.8249f * 0.25f);
  auto e = pcs_to_device_stages(p, 0).value();
  EXPECT_FLOAT_EQ(run(e.stages, 3, 1, {0.0f, 0.25f, 0.0f})[0], 0.5f);
  p.pcs_is_lab = true;
  EXPECT_FLOAT_EQ(run(device_to_pcs_stages(p, 0).value().stages, 1, 3, {0.5f})[0], 25.0f);
  EXPECT_FLOAT_EQ(run(pcs_to_device_stages(p, 0).value().stages, 3, 1, {25.0f, 9, 9})[0], 0.5f);
  p.gray_trc.reset();
  EXPECT_EQ(device_to_pcs_stages(p, 0).error().display(),
            "unsupported ICC feature: gray profile without kTRC");
  EXPECT_EQ(pcs_to_device_stages(p, 0).error().display(),
            "unsupported ICC feature: gray profile without kTRC");
}

TEST(StageList, ErrorsAndPlainSpaces) {
  IccProfile r = rgb_profile();
  r.colorants = std::array<double, 9>{1, 2, 3, 2, 4, 6, 0, 1, 1};
  EXPECT_TRUE(device_to_pcs_stages(r, 0).ok());
  EXPECT_EQ(pcs_to_device_stages(r, 0).error().display(),
            "invalid ICC profile: singular colorant matrix");
  r.rgb_trc.reset();
  EXPECT_EQ(device_to_pcs_stages(r, 0).error().display(),
            "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags");
  EXPECT_EQ(pcs_to_device_stages(r, 0).error().display(),
            "unsupported ICC feature: RGB profile without matrix/TRC or BToA tags");
  IccProfile x;
  x.color_space = ColorSpace::Xyz;
  EXPECT_EQ(kinds(device_to_pcs_stages(x, 0).value().stages), std::vector<K>{K::DecodeXyz});
  EXPECT_EQ(kinds(pcs_to_device_stages(x, 0).value().stages), std::vector<K>{K::EncodeXyz});
  IccProfile l;
  l.color_space = ColorSpace::Lab;
  EXPECT_TRUE(device_to_pcs_stages(l, 0).value().pcs_is_lab);
  EXPECT_EQ(kinds(pcs_to_device_stages(l, 0).value().stages), std::vector<K>{K::EncodeLab});
  IccProfile c;
  c.color_space = ColorSpace::color(5);
  EXPECT_EQ(device_to_pcs_stages(c, 0).error().display(),
            "unsupported ICC feature: Color(5) profile without AToB tags");
}

TEST(StageList, CloneIsDeep) {
  StageList a = {stage_curves({ToneCurve::table({0.0f, 1.0f})})};
  StageList b = stage_list_clone(a);
  b[0].curves[0].samples[0] = 0.5f;
  EXPECT_EQ(a[0].curves[0].samples[0], 0.0f);
}

#ifdef AV_HAVE_LCMS2
std::optional<std::vector<std::uint8_t>> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

// The device-to-PCS lists of real profiles against Little CMS converting to
// Lab D50 (relative colorimetric).
TEST(StageList, RealProfilesAgreeWithLittleCms) {
  struct Case {
    const char* path;
    cmsUInt32Number format;
    int channels;
    double tolerance;  // in Lab units
  } cases[] = {
      {"/usr/share/color/icc/colord/sRGB.icc", TYPE_RGB_FLT, 3, 0.05},
      {"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", TYPE_RGB_FLT, 3, 0.05},
      {"/usr/share/color/icc/ghostscript/sgray.icc", TYPE_GRAY_FLT, 1, 0.05},
      {"/usr/share/color/icc/ghostscript/default_cmyk.icc", TYPE_CMYK_FLT, 4, 0.5},
      {"/usr/share/color/icc/ghostscript/ps_cmyk.icc", TYPE_CMYK_FLT, 4, 0.5},
  };
  int compared = 0;
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  for (const auto& c : cases) {
    auto bytes = read_file(c.path);
    if (!bytes) continue;
    const IccProfile p = icc_profile_parse(*bytes).value();
    auto d = device_to_pcs_stages(p, 1).value();
    if (!d.pcs_is_lab) d.stages.push_back(stage_of(K::XyzToLab));
    cmsHPROFILE h =
        cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
    cmsHTRANSFORM t = cmsCreateTransform(h, c.format, lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr) << c.path;
    for (int i = 0; i < 40; ++i) {
      float in[4];
      for (int k = 0; k < c.channels; ++k)
        in[k] = static_cast<float>(((i * (k + 3) * 7) % 41) / 40.0);
      // Little CMS takes float CMYK in percent.
      float lc_in[4];
      for (int k = 0; k < c.channels; ++k) lc_in[k] = c.channels == 4 ? in[k] * 100.0f : in[k];
      cmsCIELab ref;
      cmsDoTransform(t, lc_in, &ref, 1);
      auto ours = run(d.stages, c.channels, 3, std::vector<float>(in, in + c.channels));
      EXPECT_NEAR(ours[0], ref.L, c.tolerance) << c.path << " sample " << i;
      EXPECT_NEAR(ours[1], ref.a, c.tolerance) << c.path << " sample " << i;
      EXPECT_NEAR(ours[2], ref.b, c.tolerance) << c.path << " sample " << i;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(h);
    ++compared;
  }
  cmsCloseProfile(lab);
  if (compared == 0) GTEST_SKIP() << "no ICC profiles installed";
}
#endif

}  // namespace
}  // namespace av::cms
