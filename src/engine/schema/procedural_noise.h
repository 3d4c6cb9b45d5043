#pragma once
// The hashed value noise behind the generated brush images (the built-in
// brushes' sampled tips and the procedural textures): pure functions of
// their arguments, the same on every run and machine.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/saturate.h"

namespace av::engine::noise {

// The multiplier that spreads a seed and a salt apart.
inline constexpr std::uint64_t kSeedMix = 0xA24BAED4963EE407ull;

// The SplitMix64 step and mix without the last xor-shift; the top 24 bits
// as a value in [0, 1).
inline float hash_unit(std::uint64_t key, std::uint64_t s) {
  std::uint64_t z = (key ^ s) + 0x9E3779B97F4A7C15ull;
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

inline float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline std::uint64_t lattice_key(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(i) << 32) | static_cast<std::uint64_t>(j);
}
inline std::uint64_t pixel_key(std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint64_t>(y) | (static_cast<std::uint64_t>(x) << 32);
}

inline std::int64_t wrap(std::int64_t v, std::int64_t n) { return ((v % n) + n) % n; }

// Smooth value noise on a lattice that wraps at `period`.
inline float tile_noise(float px, float py, std::int64_t period, std::uint64_t s) {
  const float fi = std::floor(px), fj = std::floor(py);
  const auto i = core::saturating_cast<std::int64_t>(fi);
  const auto j = core::saturating_cast<std::int64_t>(fj);
  const std::int64_t i0 = wrap(i, period), i1 = wrap(i + 1, period);
  const std::int64_t j0 = wrap(j, period), j1 = wrap(j + 1, period);
  const float wx = smooth(px - fi), wy = smooth(py - fj);
  return lerp(lerp(hash_unit(lattice_key(i0, j0), s), hash_unit(lattice_key(i1, j0), s), wx),
              lerp(hash_unit(lattice_key(i0, j1), s), hash_unit(lattice_key(i1, j1), s), wx), wy);
}

}  // namespace av::engine::noise
