#include "paint/procedural.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/schema/procedural_noise.h"

namespace av::paint {

namespace {

using engine::noise::clamp01;
using engine::noise::hash_unit;
using engine::noise::lattice_key;
using engine::noise::lerp;
using engine::noise::pixel_key;
using engine::noise::smooth;
using engine::noise::tile_noise;
using engine::noise::wrap;
constexpr std::uint64_t kM = engine::noise::kSeedMix;
constexpr float kPi = std::numbers::pi_v<float>;

float frac(float v) { return v - std::floor(v); }

float value_noise(float px, float py, std::int64_t period, std::uint64_t k) {
  return tile_noise(px, py, period, k * kM);
}

// Four octaves from the base period up, weights 1, 1/2, 1/4, 1/8.
float octaves(float u, float v, std::int64_t base, std::uint64_t e) {
  float sum = 0.0f, weight = 1.0f;
  for (std::uint64_t k = 0; k < 4; ++k) {
    const std::int64_t f = base << k;
    const float ff = static_cast<float>(f);
    sum += value_noise(u * ff, v * ff, f, k * 7919 + e) * weight;
    weight *= 0.5f;
  }
  return sum / 1.875f;
}

float xf(std::uint32_t v) { return static_cast<float>(v); }

}  // namespace

TexturePlane procedural_texture(engine::ProceduralStyle style, std::uint32_t size,
                                std::uint32_t seed) {
  const std::uint32_t n = size < 9 ? 8 : std::min<std::uint32_t>(size, 1024);
  const std::uint64_t e = static_cast<std::uint64_t>(seed) * 0x100000001B3ull + 17;
  TexturePlane plane;
  plane.width = n;
  plane.height = n;
  plane.values.resize(static_cast<std::size_t>(n) * n);
  const float nf = xf(n);
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const float u = (xf(x) + 0.5f) / nf, v = (xf(y) + 0.5f) / nf;
      float value = 0.0f;
      switch (style) {
        case engine::ProceduralStyle::Noise:
          value = octaves(u, v, 8, e);
          break;
        case engine::ProceduralStyle::Canvas: {
          const auto cx = static_cast<std::int64_t>(std::floor((xf(x) + 0.5f) / 8.0f));
          const auto cy = static_cast<std::int64_t>(std::floor((xf(y) + 0.5f) / 8.0f));
          const float phase = ((cx + cy) % 2 != 0 ? frac((xf(y) + 0.5f) / 8.0f)
                                                  : frac((xf(x) + 0.5f) / 8.0f)) *
                              kPi;
          const float g = hash_unit(pixel_key(x, y), e * kM);
          value = clamp01(0.65f * std::sin(phase) + 0.25f + 0.15f * (g - 0.5f));
          break;
        }
        case engine::ProceduralStyle::Paper: {
          const float m = octaves(u, v, 16, e);
          const float g = hash_unit(pixel_key(x, y), (e ^ 0x55) * kM);
          value = clamp01((m - 0.5f) * 2.2f + 0.5f + 0.35f * (g - 0.5f));
          break;
        }
        case engine::ProceduralStyle::Dots: {
          const float dx = frac((xf(x) + 0.5f) / 8.0f) - 0.5f;
          const float dy = frac((xf(y) + 0.5f) / 8.0f) - 0.5f;
          const float q = clamp01((0.35f - std::sqrt(dx * dx + dy * dy)) / 0.1f + 0.5f);
          value = 1.0f - smooth(q);
          break;
        }
      }
      plane.values[static_cast<std::size_t>(y) * n + x] = value;
    }
  }
  return plane;
}

}  // namespace av::paint
