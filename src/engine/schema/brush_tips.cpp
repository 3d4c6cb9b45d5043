#include "engine/schema/brush_tips.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/schema/procedural_noise.h"

namespace av::engine {

namespace {

using noise::clamp01;
using noise::hash_unit;
using noise::lattice_key;
using noise::lerp;
using noise::pixel_key;
using noise::smooth;
using noise::tile_noise;

constexpr std::uint64_t kMix = noise::kSeedMix;
constexpr float kPi = std::numbers::pi_v<float>;

std::uint64_t seed_mix(std::uint64_t seed, std::uint64_t salt) {
  return (seed + salt) * kMix;
}

template <typename F>
GrayTile generate(std::uint32_t size, F&& value) {
  GrayTile tile;
  tile.width = size;
  tile.height = size;
  tile.samples.resize(static_cast<std::size_t>(size) * size);
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const float v = clamp01(value(x, y));
      tile.samples[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint16_t>(v * 65535.0f + 0.5f);
    }
  }
  return tile;
}

float centre(std::uint32_t v, float c) {
  return static_cast<float>(v) + 0.5f - c;
}

// Distance of the pixel centre from (cx, cy).
float distance(std::uint32_t x, std::uint32_t y, float cx, float cy) {
  const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

GrayTile chalk_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t s = seed_mix(seed, 101);
  const float c = static_cast<float>(size) / 2.0f;
  const auto H = [s](std::uint64_t k) { return hash_unit(k, s); };
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ox = centre(x, c), oy = centre(y, c);
    const float t = std::sqrt(ox * ox + oy * oy) / c;
    const float a = (std::atan2(oy, ox) + kPi) * 3.0f;
    const float fi = std::floor(a);
    const auto i = static_cast<std::int64_t>(fi);
    const std::uint64_t i0 = static_cast<std::uint64_t>(i % 19) << 32;
    const std::uint64_t i1 = static_cast<std::uint64_t>((i + 1) % 19) << 32;
    const float w = smooth(a - fi);
    const float n1 = lerp(H(i0), H(i1), w), n2 = lerp(H(i0 + 1), H(i1 + 1), w);
    const float edge = 0.8f + 0.15f * (n1 + n2) / 2.0f;
    const float body = clamp01((edge - t) * 8.0f);
    const float k = H(pixel_key(x, y));
    return k < 0.2f ? body * 0.2f : body * (0.7f + 0.3f * k);
  });
}

GrayTile charcoal_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t m = seed + 404;
  const std::uint64_t s = m * kMix, s13 = (m ^ 0x13u) * kMix, s77 = (m ^ 0x77u) * kMix;
  const float c = static_cast<float>(size) / 2.0f;
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ey = centre(y, c) / c, fy = 6.0f * ey + 9.0f;
    const float ry = static_cast<float>(y) / 1.5f;
    const float tone = 0.35f + 0.65f * hash_unit(y, s);
    const float ex = centre(x, c) / c, fx = 6.0f * ex + 9.0f;
    const float r = std::sqrt(ex * ex + (1.6f * ey) * (1.6f * ey));
    const float edge = 0.85f + 0.15f * tile_noise(fx, fy, 64, s);
    if (r > edge) return 0.0f;
    const float core = std::min(1.0f, (edge - r) * 6.0f);
    const float u = tile_noise(static_cast<float>(x) / 6.0f, ry, 4096, s77);
    float shade = (0.4f + 0.6f * u) * tone;
    if (hash_unit(pixel_key(x, y), s13) < 0.15f) shade *= 0.2f;
    return core * shade;
  });
}

GrayTile bristle_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t s = seed_mix(seed, 303);
  const float c = static_cast<float>(size) / 2.0f;
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    float f = hash_unit(static_cast<std::uint64_t>(std::floor(static_cast<float>(y) / 1.5f)), s);
    f = f < 0.25f ? 0.0f : 0.5f + 0.5f * f;
    const float dy = 1.8f * centre(y, c) / c, dx = centre(x, c) / c;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 1.0f) return 0.0f;
    const float r2 = r * r;
    return (1.0f - r2 * r2) * f;
  });
}

GrayTile rake_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t tines) {
  const std::uint64_t s = seed_mix(seed, 707);
  const std::uint32_t t = std::max<std::uint32_t>(1, tines);
  const float c = static_cast<float>(size) / 2.0f, fs = static_cast<float>(size);
  struct Tine {
    float x, y, r;
  };
  std::vector<Tine> list;
  for (std::uint32_t i = 0; i < t; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    const float ft = static_cast<float>(t);
    list.push_back({(static_cast<float>(i) + 0.5f) * fs / ft,
                    c + (hash_unit(k, s) - 0.5f) * fs * 0.08f,
                    (0.22f + 0.18f * hash_unit(k + 1, s)) * fs / ft});
  }
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    float v = 0.0f;
    for (const Tine& tine : list)
      v = std::max(v, 0.9f * clamp01(tine.r + 0.5f - distance(x, y, tine.x, tine.y)));
    return v;
  });
}

GrayTile spatter_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t dots) {
  const std::uint64_t s = seed_mix(seed, 202);
  const float c = static_cast<float>(size) / 2.0f, fs = static_cast<float>(size);
  struct Dot {
    float x, y, r;
  };
  std::vector<Dot> list;
  for (std::uint32_t i = 0; i < dots; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    const float theta = hash_unit(k, s) * 6.2831855f;
    const float d = 0.38f * fs * std::sqrt(hash_unit(k + 1, s));
    const float q = hash_unit(k + 2, s);
    list.push_back(
        {c + d * std::cos(theta), c + d * std::sin(theta), fs * (0.03f + 0.09f * (q * q))});
  }
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    float v = 0.0f;
    for (const Dot& dot : list)
      v = std::max(v, clamp01(dot.r + 0.5f - distance(x, y, dot.x, dot.y)));
    return v;
  });
}

GrayTile sponge_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t sa = (seed + 16444) * kMix, sb = (seed + 606) * kMix,
                      sc = (seed + 8525) * kMix;
  const float c = static_cast<float>(size) / 2.0f, fs = static_cast<float>(size);
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float u = static_cast<float>(x) / fs, v = static_cast<float>(y) / fs;
    const float n6 = tile_noise(6.0f * u, 6.0f * v, 6, sb);
    const float n12 = tile_noise(12.0f * u, 12.0f * v, 12, sc);
    const float n24 = tile_noise(24.0f * u, 24.0f * v, 24, sa);
    const float body = clamp01(6.0f * ((n6 + 0.5f * n12 + 0.25f * n24) / 1.75f - 0.42f));
    const float ox = centre(x, c), oy = centre(y, c);
    const float a = (std::atan2(oy, ox) + kPi) * 2.5f;
    const float fi = std::floor(a);
    const auto i = static_cast<std::int64_t>(fi);
    const std::uint64_t i0 = static_cast<std::uint64_t>(i & 15) << 32;
    const std::uint64_t i1 = static_cast<std::uint64_t>((i + 1) & 15) << 32;
    const float w = smooth(a - fi);
    const float e1 = lerp(hash_unit(i0, sb), hash_unit(i1, sb), w);
    const float e2 = lerp(hash_unit(i0 + 1, sb), hash_unit(i1 + 1, sb), w);
    const float edge = 0.78f + 0.2f * (e1 + e2) / 2.0f;
    const float rim = clamp01((edge - std::sqrt(ox * ox + oy * oy) / c) * 6.0f);
    return body * rim;
  });
}

GrayTile leaf_tip(std::uint32_t size) {
  const float c = static_cast<float>(size) / 2.0f;
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ay = std::fabs(centre(y, c)) / c, py = ay * c;
    const float midrib = 1.0f - 0.45f * (1.0f - std::min(1.0f, py / 1.2f));
    const float lx = centre(x, c) / c;
    if (py < 0.9f && lx < -0.75f) return 1.0f;  // the stem
    const float o = clamp01((lx + 1.0f) / 2.0f);
    const float hw = 0.42f * std::sin(kPi * o) * (1.0f - 0.25f * o);
    const float body = clamp01((hw - ay) * c) * midrib;
    const float t = 7.0f * lx - 5.0f * ay;
    const float q = std::fabs(t - std::trunc(t) - 0.5f) * 8.0f;
    return body * (1.0f - 0.2f * (1.0f - std::min(1.0f, q)));
  });
}

GrayTile grass_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t blades) {
  const std::uint64_t s = seed_mix(seed, 505);
  const float fs = static_cast<float>(size);
  struct Blade {
    float x0, h, b, w;
  };
  std::vector<Blade> list;
  for (std::uint32_t i = 0; i < blades; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    list.push_back({fs * (0.3f + 0.4f * hash_unit(k, s)),
                    fs * (0.55f + 0.42f * hash_unit(k + 1, s)), 0.9f * (hash_unit(k + 2, s) - 0.5f),
                    fs * (0.025f + 0.025f * hash_unit(k + 3, s))});
  }
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float e = fs - (static_cast<float>(y) + 0.5f);
    if (e < 0.0f) return 0.0f;
    float v = 0.0f;
    for (const Blade& b : list) {
      if (e > b.h) continue;
      const float f = e / b.h;
      const float mid = b.x0 + b.h * b.b * (f * f);
      v = std::max(
          v, clamp01((1.0f - f) * b.w + 0.3f - std::fabs(static_cast<float>(x) + 0.5f - mid)));
    }
    return v;
  });
}

GrayTile sparkle_tip(std::uint32_t size) {
  const float c = static_cast<float>(size) / 2.0f;
  const auto ray = [](float along, float across) {
    const float a = std::fabs(along), b = std::fabs(across);
    return std::max(0.0f, (1.0f - a) * (1.0f - std::min(1.0f, b / (0.005f + 0.08f * (1.0f - a)))));
  };
  return generate(size, [&](std::uint32_t x, std::uint32_t y) {
    const float dx = centre(x, c) / c, dy = centre(y, c) / c;
    const float halo = std::max(0.0f, 1.0f - 2.5f * std::sqrt(dx * dx + dy * dy));
    return std::min(1.0f, std::max({halo * halo, ray(dx, dy), ray(dy, dx)}));
  });
}

}  // namespace av::engine
