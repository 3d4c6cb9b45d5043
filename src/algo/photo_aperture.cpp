#include "algo/photo_aperture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/saturate.h"

namespace av::algo {

Aperture lens_blur_aperture_runs(int level, const IrisSettings& iris) {
  const Aperture single{{ApertureRun{0, 0, 0}}, 1.0};
  const double rho = static_cast<double>(level) * iris.radius * 0.125;
  if (!(rho >= 0.5)) return single;
  const std::int32_t r = core::saturating_cast<std::int32_t>(std::ceil(std::max(rho, 0.0)));
  const int n = iris.blades < 4 ? 3 : std::min(iris.blades, 8);
  const double sector = 2.0 * std::numbers::pi / n, half = std::numbers::pi / n;
  const double q0 = std::cos(half);
  const double c = iris.curvature;
  Aperture out;
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    bool open = false;
    std::int32_t start = 0;
    const auto close = [&](std::int32_t last) {
      out.runs.push_back({dy, start, last});
      out.pixel_count += static_cast<double>(last - start + 1);
      open = false;
    };
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      const double X = dx / rho, Y = dy / rho;
      const double d = std::sqrt(X * X + Y * Y);
      double phi = std::atan2(Y, X) - (iris.rotation - std::numbers::pi / 2.0);
      phi = std::fmod(phi, sector);
      if (phi < 0.0) phi += sector;
      phi -= half;
      const double b = q0 / std::cos(phi);
      const bool inside = d <= (1.0 - b) * c + b;
      if (inside && !open) {
        open = true;
        start = dx;
      } else if (!inside && open) {
        close(dx - 1);
      }
    }
    if (open) close(r);
  }
  return out.runs.empty() ? single : out;
}

namespace {

DescriptorPattern build_pattern() {
  constexpr std::uint64_t kSeed = 0xb21ef00;
  std::uint64_t k = 0;
  const auto draw = [&] {
    ++k;
    std::uint64_t z = kSeed + k * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  };
  DescriptorPattern table{};
  for (auto& entry : table)
    for (float& v : entry) {
      const double u1 = std::max(draw(), 1e-12), u2 = draw();
      const double g = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
      v = static_cast<float>(std::clamp(g * 31.0 / 5.0, -13.0, 13.0));
    }
  return table;
}

}  // namespace

const DescriptorPattern& descriptor_sampling_pattern() {
  static const DescriptorPattern table = build_pattern();
  return table;
}

}  // namespace av::algo
