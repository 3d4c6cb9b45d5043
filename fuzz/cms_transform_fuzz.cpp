// Parsed profiles of any content through transform building and application
// (the gamut check has its own target, cms_gamut_check).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/display_lut.h"
#include "cms/icc_profile.h"
#include "cms/transform.h"
#include "cms/transform_apply.h"
#include "cms/transform_internal.h"
#include "core/contract.h"

using namespace av::cms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  auto parsed = icc_profile_parse({data + 1, size - 1});
  if (!parsed) return 0;
  const IccProfile& p = *parsed;
  const auto srgb = builtin_profile(BuiltinProfile::Srgb);
  const std::uint32_t flags =
      (static_cast<std::uint32_t>(mode & 3) << 16) | 0x100u | ((mode >> 2) & 1);
  try {
    for (int dir = 0; dir < 2; ++dir) {
      // Sampled tables on 2 to 9 points per input: every form is built and
      // applied, at a few thousand pipeline evaluations at most.
      const std::uint64_t grid = 2 + ((mode >> 3) & 7);
      auto t = dir == 0 ? transform_new_on_grid(p, *srgb, flags, grid)
                        : transform_new_on_grid(*srgb, p, flags, grid);
      if (!t) continue;
      const std::size_t in = t->in_channels, out = t->out_channels;
      if (in > 16 || out > 16) continue;
      std::vector<std::uint8_t> s8(in * 7 + 3, 0x80), d8(out * 7 + 1);
      for (std::size_t i = 0; i < s8.size(); ++i) s8[i] = static_cast<std::uint8_t>(i * 37);
      if (in > 0 && out > 0) {
        transform_apply_strided_u8(*t, s8, in, d8, out, true);
        std::vector<std::uint8_t> s16(in * 14), d16(out * 14);
        transform_apply_buffer_pairs(*t, av::color::SampleDepth::U16, {{s16, d16}}, in, out, false);
        std::vector<float> sf(in * 5, 0.5f), df(out * 5);
        sf[0] = -3.0f;
        transform_apply_strided(*t, sf, in, df, out, false);
        std::vector<float> ip(std::max(in, out) * 3, 0.25f);
        transform_apply_in_place(*t, ip, std::max(in, out));
        if (in == 3 && (out == 1 || out == 3)) display_lut(*t, 3);
      }
    }
  } catch (const av::core::ContractViolation& e) {
    std::fprintf(stderr, "contract violation: %s\n", e.what());
    std::abort();
  }
  return 0;
}
