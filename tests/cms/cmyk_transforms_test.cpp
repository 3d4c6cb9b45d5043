#include "cms/cmyk_transforms.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"
#include "cms/transform_apply.h"

namespace av::cms {
namespace {

SharedProfileBytes share(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// A CMYK press profile other than the built-in one (same tables, another
// description, so another content hash).
const std::vector<std::uint8_t>& press_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    IccProfile p = *builtin_profile(BuiltinProfile::CoatedCmyk);
    p.description = "Newsprint test press";
    return *profile_icc_bytes(profile_with_written_bytes(std::move(p)));
  }();
  return bytes;
}

std::array<float, 3> to_rgb(const color::CmykPixelTransform* t, std::array<float, 4> cmyk) {
  std::array<float, 3> rgb{};
  t->transform_pixel(cmyk.data(), rgb.data());
  return rgb;
}

TEST(CmykTransforms, ProfilesWithoutAPairOfTheirOwn) {
  EXPECT_EQ(cmyk_transforms_for_profile(nullptr), nullptr);

  const auto coated = share(*profile_icc_bytes(*builtin_profile(BuiltinProfile::CoatedCmyk)));
  const auto rgb = share(*profile_icc_bytes(*builtin_profile(BuiltinProfile::Srgb)));
  const auto garbage = share(std::vector<std::uint8_t>(300, 0x5A));
  for (const auto& bytes : {coated, rgb, garbage}) {
    const std::size_t before = cmyk_transform_cache_len();
    EXPECT_EQ(cmyk_transforms_for_profile(bytes), nullptr);
    EXPECT_EQ(cmyk_transform_cache_len(), before + 1);
    // The absent result is cached: the bytes are not parsed again.
    EXPECT_EQ(cmyk_transforms_for_profile(bytes), nullptr);
    EXPECT_EQ(cmyk_transform_cache_len(), before + 1);
  }
}

TEST(CmykTransforms, PairPerBufferIdentity) {
  const auto bytes = share(press_bytes());
  const CmykTransformsPtr pair = cmyk_transforms_for_profile(bytes);
  ASSERT_NE(pair, nullptr);
  const auto parsed = icc_profile_parse(*bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(pair->profile_hash, compute_content_hash(*parsed));
  const auto* to = dynamic_cast<const ColorTransform*>(pair->to_rgb.get());
  const auto* from = dynamic_cast<const ColorTransform*>(pair->from_rgb.get());
  ASSERT_TRUE(to && from);
  EXPECT_EQ(to->in_channels, 4u);
  EXPECT_EQ(to->out_channels, 3u);
  EXPECT_EQ(from->in_channels, 3u);
  EXPECT_EQ(from->out_channels, 4u);
  EXPECT_EQ(to->intent, 1);
  EXPECT_TRUE(to->bpc && to->exact_float);

  // The same buffer (a copy of the document) shares the pair.
  const SharedProfileBytes same = bytes;
  EXPECT_EQ(cmyk_transforms_for_profile(same), pair);
  // Equal bytes in another buffer: another entry with an equal pair.
  const auto copy = share(press_bytes());
  const CmykTransformsPtr other = cmyk_transforms_for_profile(copy);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, pair);
  EXPECT_EQ(other->profile_hash, pair->profile_hash);
  EXPECT_EQ(to_rgb(other->to_rgb.get(), {0.2f, 0.4f, 0.1f, 0.3f}),
            to_rgb(pair->to_rgb.get(), {0.2f, 0.4f, 0.1f, 0.3f}));
}

TEST(CmykTransforms, ReleasedBuffersArePruned) {
  auto bytes = share(std::vector<std::uint8_t>(10, 1));
  EXPECT_EQ(cmyk_transforms_for_profile(bytes), nullptr);
  const std::size_t with_entry = cmyk_transform_cache_len();
  bytes.reset();
  const auto probe = share(std::vector<std::uint8_t>(10, 2));
  cmyk_transforms_for_profile(probe);
  // The released buffer's entry went, the probe's came.
  EXPECT_EQ(cmyk_transform_cache_len(), with_entry);
}

TEST(CmykTransforms, DefaultsThroughTheColourHook) {
  install_cms_hooks();
  install_cms_hooks();  // harmless twice
  const ColorTransform* def = default_cmyk_to_rgb();
  ASSERT_NE(def, nullptr);
  ASSERT_NE(default_rgb_to_cmyk(), nullptr);
  EXPECT_EQ(default_cmyk_to_rgb(), def);  // built once
  EXPECT_EQ(color::active_cmyk_to_rgb(), def);
  EXPECT_EQ(color::active_rgb_to_cmyk(), default_rgb_to_cmyk());

  // A CMYK pixel converts through the coated press profile to sRGB.
  const auto expected = std::move(transform_new(*builtin_profile(BuiltinProfile::CoatedCmyk),
                                                *builtin_profile(BuiltinProfile::Srgb), 0x10101))
                            .value();
  std::array<float, 3> want{};
  transform_pixel(expected, std::array<float, 4>{0.6f, 0.1f, 0.0f, 0.2f}, want);
  EXPECT_EQ(to_rgb(color::active_cmyk_to_rgb(), {0.6f, 0.1f, 0.0f, 0.2f}), want);
  const auto white = to_rgb(color::active_cmyk_to_rgb(), {0, 0, 0, 0});
  for (float v : white) EXPECT_NEAR(v, 1.0f, 1e-3f);
  const auto black = to_rgb(color::active_cmyk_to_rgb(), {0, 0, 0, 1});
  for (float v : black) EXPECT_LT(v, 0.25f);

  {
    // Without defaults the callers fall back to the fixed formulas.
    color::CmykDefaultsUnavailable off;
    EXPECT_EQ(color::active_cmyk_to_rgb(), nullptr);
    EXPECT_EQ(color::active_rgb_to_cmyk(), nullptr);
  }
  EXPECT_EQ(color::active_cmyk_to_rgb(), def);
}

TEST(CmykTransforms, InstalledPairServesTheWorkThenTheDefaultsAgain) {
  install_cms_hooks();
  const auto bytes = share(press_bytes());
  const CmykTransformsPtr pair = cmyk_transforms_for_profile(bytes);
  ASSERT_NE(pair, nullptr);
  color::with_cmyk_transforms(pair, [&] {
    EXPECT_EQ(color::active_cmyk_to_rgb(), pair->to_rgb.get());
    EXPECT_EQ(color::active_rgb_to_cmyk(), pair->from_rgb.get());
    // Installing nothing inside empties the slot for the inner work only.
    color::with_cmyk_transforms(
        nullptr, [&] { EXPECT_EQ(color::active_cmyk_to_rgb(), default_cmyk_to_rgb()); });
    EXPECT_EQ(color::active_cmyk_to_rgb(), pair->to_rgb.get());
  });
  EXPECT_EQ(color::active_cmyk_to_rgb(), default_cmyk_to_rgb());
  EXPECT_THROW(color::with_cmyk_transforms(pair, [] { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_FALSE(color::thread_cmyk_slot_occupied());
  EXPECT_EQ(color::active_cmyk_to_rgb(), default_cmyk_to_rgb());
}

}  // namespace
}  // namespace av::cms
