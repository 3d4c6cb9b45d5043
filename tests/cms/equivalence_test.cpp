#include "cms/equivalence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"

namespace av::cms {
namespace {

IccProfile parse(std::span<const std::uint8_t> bytes) {
  return std::move(icc_profile_parse(bytes)).value();
}

std::optional<IccProfile> load(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  auto p = icc_profile_parse(bytes);
  if (!p) return std::nullopt;
  return std::move(p).value();
}

TEST(Equivalence, SameBytesMatchAtOnce) {
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  const IccProfile a = parse(*profile_icc_bytes(*srgb));
  const IccProfile b = parse(*profile_icc_bytes(*srgb));
  EXPECT_TRUE(icc_profile_matches(a, b));
  // Equal hashes match even where no transform to Lab could be built.
  IccProfile odd = a;
  odd.rgb_trc.reset();
  odd = profile_with_written_bytes(std::move(odd));
  const IccProfile odd2 = parse(*profile_icc_bytes(odd));
  EXPECT_TRUE(icc_profile_matches(odd, odd2));
}

TEST(Equivalence, SameColoursUnderAnotherDescription) {
  IccProfile renamed = *builtin_profile(BuiltinProfile::Srgb);
  renamed.description = "My monitor";
  renamed = profile_with_written_bytes(std::move(renamed));
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  EXPECT_NE(compute_content_hash(renamed), compute_content_hash(*srgb));
  EXPECT_TRUE(icc_profile_matches(renamed, *srgb));
  EXPECT_TRUE(icc_profile_matches(*srgb, renamed));

  IccProfile cmyk = *builtin_profile(BuiltinProfile::CoatedCmyk);
  cmyk.description = "Press";
  cmyk.icc_bytes.reset();
  cmyk = profile_with_written_bytes(std::move(cmyk));
  EXPECT_TRUE(icc_profile_matches(cmyk, *builtin_profile(BuiltinProfile::CoatedCmyk)));
}

TEST(Equivalence, DifferentColoursOrSpaces) {
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  EXPECT_FALSE(icc_profile_matches(*srgb, *builtin_profile(BuiltinProfile::DisplayP3)));
  EXPECT_FALSE(icc_profile_matches(*srgb, *builtin_profile(BuiltinProfile::Sgray)));
  EXPECT_FALSE(icc_profile_matches(*builtin_profile(BuiltinProfile::Sgray),
                                   *builtin_profile(BuiltinProfile::GrayGamma22)));
  // A slightly different tone curve is still a different profile.
  IccProfile brighter = *srgb;
  brighter.rgb_trc = std::array<ToneCurve, 3>{
      ToneCurve::make_gamma(2.0), ToneCurve::make_gamma(2.0), ToneCurve::make_gamma(2.0)};
  brighter = profile_with_written_bytes(std::move(brighter));
  EXPECT_FALSE(icc_profile_matches(*srgb, brighter));
}

TEST(Equivalence, CmykProfiles) {
  const auto coated = builtin_profile(BuiltinProfile::CoatedCmyk);
  if (auto other = load("/usr/share/color/icc/ghostscript/default_cmyk.icc")) {
    EXPECT_FALSE(icc_profile_matches(*coated, *other));
  }
  // Without A2B0 and A2B1 no transform to Lab exists: no match.
  IccProfile blind = *coated;
  blind.a2b = {};
  blind = profile_with_written_bytes(std::move(blind));
  EXPECT_FALSE(icc_profile_matches(blind, *coated));
  EXPECT_FALSE(icc_profile_matches(*coated, blind));
}

TEST(Equivalence, SpacesBeyondFourChannelsNeverMatchByColour) {
  IccProfile five;
  five.profile_class = ProfileClass::Output;
  five.color_space = ColorSpace::color(5);
  IccProfile renamed = five;
  renamed.description = "other";
  EXPECT_FALSE(
      icc_profile_matches(profile_with_written_bytes(five), profile_with_written_bytes(renamed)));
}

}  // namespace
}  // namespace av::cms
