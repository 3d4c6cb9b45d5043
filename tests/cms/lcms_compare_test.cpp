// Matrix/TRC profile pairs against Little CMS 2: the 8-bit and 16-bit
// kernels and the exact float path agree with lcms2's unoptimised (exact)
// float evaluation of the same profile bytes within one 8-bit step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"
#include "cms/transform_apply.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace av::cms {
namespace {

#ifdef AV_HAVE_LCMS2

std::vector<std::uint8_t> profile_bytes(const std::string& name) {
  if (auto row = builtin_profile_from_name(name)) return *profile_icc_bytes(*builtin_profile(*row));
  std::ifstream f(name, std::ios::binary);
  if (!f) return {};
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

struct Pair {
  const char* source;
  const char* destination;
};

class LcmsCompare : public ::testing::TestWithParam<Pair> {};

TEST_P(LcmsCompare, MatrixShaperPairsAgreeWithinOneStep) {
  const auto a = profile_bytes(GetParam().source);
  const auto b = profile_bytes(GetParam().destination);
  if (a.empty() || b.empty()) GTEST_SKIP() << "profile not installed";
  const IccProfile pa = std::move(icc_profile_parse(a)).value();
  const IccProfile pb = std::move(icc_profile_parse(b)).value();
  cmsHPROFILE la = cmsOpenProfileFromMem(a.data(), static_cast<cmsUInt32Number>(a.size()));
  cmsHPROFILE lb = cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()));
  ASSERT_TRUE(la && lb);

  for (const std::uint32_t flags : {0x10101u, 0x10100u, 0x00100u}) {
    auto built = transform_new(pa, pb, flags);
    ASSERT_TRUE(built) << built.error().display();
    const ColorTransform& t = *built;
    ASSERT_EQ(t.form.kind, TransformForm::Kind::Shaper);
    const cmsUInt32Number lflags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE |
                                   ((flags & 1) ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    cmsHTRANSFORM exact =
        cmsCreateTransform(la, TYPE_RGB_FLT, lb, TYPE_RGB_FLT, (flags >> 16) & 0xFF, lflags);
    ASSERT_TRUE(exact);

    // A grid of 8-bit values (and the same values at 16 bits).
    std::vector<std::uint8_t> in8;
    for (int r = 0; r < 256; r += 5)
      for (int g = 0; g < 256; g += 5)
        for (int bl = 0; bl < 256; bl += 5)
          in8.insert(in8.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(bl)});
    const std::size_t n = in8.size() / 3;
    std::vector<std::uint8_t> out8(in8.size());
    transform_apply_strided_u8(t, in8, 3, out8, 3, false);
    std::vector<std::uint16_t> in16(in8.size()), out16(in8.size());
    for (std::size_t i = 0; i < in8.size(); ++i) in16[i] = static_cast<std::uint16_t>(in8[i] * 257);
    transform_kernel_u16(t, in16, 3, out16, 3, 0);
    std::vector<float> inf(in8.size()), outf(in8.size()), ref(in8.size());
    for (std::size_t i = 0; i < in8.size(); ++i) inf[i] = color::decode_u8(in8[i]);
    transform_apply_strided(t, inf, 3, outf, 3, false);
    cmsDoTransform(exact, inf.data(), ref.data(), static_cast<cmsUInt32Number>(n));

    int worst8 = 0;
    double worst16 = 0.0, worstf = 0.0;
    for (std::size_t i = 0; i < in8.size(); ++i) {
      worst8 = std::max(worst8, std::abs(int(out8[i]) - int(color::encode_u8(ref[i]))));
      worst16 = std::max(worst16, std::fabs(double(out16[i]) - double(color::encode_u16(ref[i]))));
      // Out-of-gamut floats are not compared: lcms2 does not extend the
      // curves below 0 the way the tone curves here do.
      worstf = std::max(worstf, std::fabs(double(std::clamp(outf[i], 0.0f, 1.0f)) -
                                          double(std::clamp(ref[i], 0.0f, 1.0f))));
    }
    EXPECT_LE(worst8, 1) << std::hex << flags;
    EXPECT_LE(worst16, 32.0) << std::hex << flags;  // an eighth of an 8-bit step
    EXPECT_LE(worstf * 255.0, 0.05) << std::hex << flags;
    cmsDeleteTransform(exact);
  }
  cmsCloseProfile(la);
  cmsCloseProfile(lb);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LcmsCompare,
    ::testing::Values(Pair{"srgb", "display-p3"}, Pair{"srgb", "prophoto-compat"},
                      Pair{"rec2020", "srgb"}, Pair{"rarev-rgb-compat", "linear-srgb"},
                      Pair{"/usr/share/color/icc/colord/sRGB.icc",
                           "/usr/share/color/icc/colord/AdobeRGB1998.icc"},
                      Pair{"/usr/share/color/icc/colord/sRGB.icc",
                           "/usr/share/color/icc/colord/WideGamutRGB.icc"},
                      Pair{"/usr/share/color/icc/colord/ProPhotoRGB.icc", "srgb"},
                      Pair{"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
                           "/usr/share/color/icc/ghostscript/srgb.icc"}),
    [](const ::testing::TestParamInfo<Pair>& info) {
      auto stem = [](std::string s) {
        s = s.substr(s.find_last_of('/') + 1);
        std::string out;
        for (char c : s)
          if (std::isalnum(static_cast<unsigned char>(c))) out.push_back(c);
        return out;
      };
      return stem(info.param.source) + "_to_" + stem(info.param.destination) + "_" +
             std::to_string(info.index);
    });

#else
TEST(LcmsCompare, NeedsLittleCms) {
  GTEST_SKIP() << "built without Little CMS";
}
#endif

}  // namespace
}  // namespace av::cms
