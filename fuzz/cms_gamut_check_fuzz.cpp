// Parsed profiles of any content through the gamut check, as the tested
// source against sRGB and as the proof of sRGB colours, on a small grid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/display_lut.h"
#include "cms/icc_profile.h"
#include "cms/transform.h"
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
  // 2 to 5 grid points per input: every cell kind of the table is built and
  // read, at a few hundred points at most.
  const std::uint64_t grid = 2 + (mode & 3);
  try {
    for (int dir = 0; dir < 2; ++dir) {
      auto g = dir == 0 ? gamut_check_new_on_grid(p, *srgb, 2.5f, grid)
                        : gamut_check_new_on_grid(*srgb, p, 2.5f, grid);
      if (!g || g->channels == 0 || g->channels > 16) continue;
      std::vector<float> colour(g->channels);
      for (int k = 0; k < 4; ++k) {
        for (std::size_t c = 0; c < colour.size(); ++c)
          colour[c] = static_cast<float>((k * 7 + static_cast<int>(c) * 3) % 5) / 4.0f;
        (void)gamut_check_delta_e(*g, colour);
      }
    }
  } catch (const av::core::ContractViolation& e) {
    std::fprintf(stderr, "contract violation: %s\n", e.what());
    std::abort();
  }
  return 0;
}
