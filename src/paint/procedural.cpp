#include "paint/procedural.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/saturate.h"

namespace av::paint {

namespace {

constexpr std::uint64_t kM = 0xA24BAED4963EE407ull;
constexpr float kPi = std::numbers::pi_v<float>;

float hash_unit(std::uint64_t key, std::uint64_t s) {
  std::uint64_t z = (key ^ s) + 0x9E3779B97F4A7C15ull;
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float frac(float v) { return v - std::floor(v); }

std::uint64_t lattice(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(i) << 32) | static_cast<std::uint64_t>(j);
}

std::uint64_t pixel_key(std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint64_t>(y) | (static_cast<std::uint64_t>(x) << 32);
}

std::int64_t wrap(std::int64_t v, std::int64_t n) { return ((v % n) + n) % n; }

float tile_noise(float px, float py, std::int64_t period, std::uint64_t s) {
  const float fi = std::floor(px), fj = std::floor(py);
  const auto i = core::saturating_cast<std::int64_t>(fi);
  const auto j = core::saturating_cast<std::int64_t>(fj);
  const std::int64_t i0 = wrap(i, period), i1 = wrap(i + 1, period);
  const std::int64_t j0 = wrap(j, period), j1 = wrap(j + 1, period);
  const float wx = smooth(px - fi), wy = smooth(py - fj);
  return lerp(lerp(hash_unit(lattice(i0, j0), s), hash_unit(lattice(i1, j0), s), wx),
              lerp(hash_unit(lattice(i0, j1), s), hash_unit(lattice(i1, j1), s), wx), wy);
}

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
