// The per-mode pixel loops (whole runs, the opaque-result shortcut) against
// the plain per-pixel formula: same bytes for every mode, with clear,
// opaque and partial sources and backdrops, in 8-bit, 16-bit and float
// value grids, in RGB and Lab documents.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/rgba_region.h"
#include "compose/siblings.h"

namespace av::compose {
namespace {

// The composite formula written out plainly: blend function of the mode,
// then always a division by the result alpha.
Rgba reference_composite(BlendMode mode, const Rgba& backdrop, const Rgba& source, float opacity,
                         BlendFlags f) {
  const float as = opacity * source[3];
  if (!(as > 0.0f)) return backdrop;
  const float ab = backdrop[3];
  const float e = (1.0f - as) * ab;
  const float ao = as + e;
  const Rgb cb{backdrop[0], backdrop[1], backdrop[2]};
  const Rgb cs{source[0], source[1], source[2]};
  if (mode == BlendMode::Normal) {
    if (f.lab_document && ao > 0.0f && ab > 0.0f) {
      const Rgb lb = color::srgb_to_lab(cb);
      const Rgb ls = color::srgb_to_lab(cs);
      const float wb = e / ao, ws = as / ao;
      const Rgb c = color::lab_to_srgb(
          {wb * lb[0] + ws * ls[0], wb * lb[1] + ws * ls[1], wb * lb[2] + ws * ls[2]});
      return {c[0], c[1], c[2], ao};
    }
    if (!(ao > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
    Rgba out{};
    for (int k = 0; k < 3; ++k) out[k] = (e * cb[k] + as * cs[k]) / ao;
    out[3] = ao;
    return out;
  }
  const Rgb b = blend_channels(mode, cb, cs);
  if (!(ao > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  const float ws = (1.0f - ab) * as, wB = ab * as;
  Rgba out{};
  for (int k = 0; k < 3; ++k) out[k] = (e * cb[k] + ws * cs[k] + wB * b[k]) / ao;
  out[3] = ao;
  return out;
}

bool same_bits(const Rgba& a, const Rgba& b) {
  for (int k = 0; k < 4; ++k)
    if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) return false;
  return true;
}

// Pixels on a grid of `levels` steps (0 for float values beyond 0..1), each
// alpha taken from clear, opaque and partial values.
std::vector<Rgba> pixels(float levels, std::uint32_t seed) {
  const float alphas[] = {0.0f, 1.0f, 0.5f, 1.0f, 0.25f, 1.0f, 0.0f, 0.75f};
  std::vector<Rgba> out;
  std::uint32_t h = seed;
  const auto next = [&] {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return h;
  };
  for (int i = 0; i < 512; ++i) {
    Rgba p;
    for (int k = 0; k < 3; ++k) {
      if (levels > 0.0f) {
        p[k] = static_cast<float>(next() % static_cast<std::uint32_t>(levels + 1.0f)) / levels;
      } else {
        p[k] = static_cast<float>(static_cast<std::int32_t>(next() % 4001u) - 1000) /
               1000.0f;  // -1 .. 3
      }
    }
    float a = alphas[next() % 8];
    if (levels > 0.0f && a != 0.0f && a != 1.0f)
      a = static_cast<float>(next() % static_cast<std::uint32_t>(levels)) / levels;
    p[3] = a;
    out.push_back(p);
  }
  // Exact edges of the blend functions.
  out.push_back({0.0f, 0.5f, 1.0f, 1.0f});
  out.push_back({1.0f, 0.0f, 0.5f, 1.0f});
  out.push_back({-0.0f, 0.0001f, 0.9999f, 1.0f});
  return out;
}

struct Depth {
  const char* name;
  float levels;
};

TEST(CompositeRun, MatchesThePlainFormulaForEveryMode) {
  const Depth depths[] = {{"8-bit", 255.0f}, {"16-bit", 32768.0f}, {"float", 0.0f}};
  for (const Depth& d : depths) {
    for (const bool lab : {false, true}) {
      const BlendFlags flags{lab, d.levels == 0.0f};
      const BlendFlagsScope scope(flags);
      const std::vector<Rgba> backdrop = pixels(d.levels, 7u);
      const std::vector<Rgba> source = pixels(d.levels, 99u);
      for (int m = 0; m < color::kBlendModeCount; ++m) {
        const auto mode = static_cast<BlendMode>(m);
        if (mode == BlendMode::Dissolve) continue;  // its coverage is blend_into's
        for (const float opacity : {1.0f, 0.6f}) {
          std::vector<Rgba> run = backdrop;
          composite_run(mode, run, source, opacity);
          RgbaRegion region{backdrop,
                            color::Rect{0, 0, static_cast<std::int32_t>(backdrop.size()), 1}};
          blend_into(region, source, mode, opacity, 1.0f);
          for (std::size_t i = 0; i < backdrop.size(); ++i) {
            const Rgba want = reference_composite(mode, backdrop[i], source[i], opacity, flags);
            ASSERT_TRUE(same_bits(run[i], want)) << d.name << (lab ? " lab" : " rgb") << " mode "
                                                 << m << " opacity " << opacity << " pixel " << i;
            ASSERT_TRUE(same_bits(composite(mode, backdrop[i], source[i], opacity), want))
                << "mode " << m;
            ASSERT_TRUE(same_bits(region.pixels[i], want))
                << "blend_into mode " << m << " pixel " << i;
          }
        }
      }
    }
  }
}

TEST(CompositeRun, ClearSourcesLeaveTheBackdropAndShortSpansStop) {
  const Rgba nan = {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.3f, 0.7f};
  std::vector<Rgba> backdrop{nan, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.5f, 0.5f, 1.0f}};
  const std::vector<Rgba> source{{1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, -1.0f}};
  const std::vector<Rgba> before = backdrop;
  composite_run(BlendMode::Multiply, backdrop, source, 1.0f);
  for (std::size_t i = 0; i < backdrop.size(); ++i)
    EXPECT_TRUE(same_bits(backdrop[i], before[i])) << i;
}

}  // namespace
}  // namespace av::compose
