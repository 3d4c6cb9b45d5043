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

std::uint64_t seed_mix(std::uint64_t seed, std::uint64_t salt) { return (seed + salt) * kM; }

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

std::uint16_t to_sample(float v) {
  return static_cast<std::uint16_t>(clamp01(v) * 65535.0f + 0.5f);
}

template <typename F>
GrayTile make_tile(std::uint32_t size, F&& value) {
  GrayTile t;
  t.width = size;
  t.height = size;
  t.samples.resize(static_cast<std::size_t>(size) * size);
  for (std::uint32_t y = 0; y < size; ++y)
    for (std::uint32_t x = 0; x < size; ++x)
      t.samples[static_cast<std::size_t>(y) * size + x] = to_sample(value(x, y));
  return t;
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

GrayTile chalk_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t s = seed_mix(seed, 101);
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ox = xf(x) + 0.5f - c, oy = xf(y) + 0.5f - c;
    const float t = std::sqrt(ox * ox + oy * oy) / c;
    const float a = (std::atan2(oy, ox) + kPi) * 3.0f;
    const float fi = std::floor(a);
    const auto i = static_cast<std::int64_t>(fi);
    const std::uint64_t i0 = static_cast<std::uint64_t>(wrap(i, 19)) << 32;
    const std::uint64_t i1 = static_cast<std::uint64_t>(wrap(i + 1, 19)) << 32;
    const float w = smooth(a - fi);
    const float n1 = lerp(hash_unit(i0, s), hash_unit(i1, s), w);
    const float n2 = lerp(hash_unit(i0 + 1, s), hash_unit(i1 + 1, s), w);
    const float edge = 0.8f + 0.15f * (n1 + n2) / 2.0f;
    const float body = clamp01((edge - t) * 8.0f);
    const float k = hash_unit(pixel_key(x, y), s);
    return k < 0.2f ? body * 0.2f : body * (0.7f + 0.3f * k);
  });
}

GrayTile charcoal_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t m = seed + 404;
  const std::uint64_t s = m * kM, s13 = (m ^ 0x13) * kM, s77 = (m ^ 0x77) * kM;
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ey = (xf(y) + 0.5f - c) / c;
    const float fy = 6.0f * ey + 9.0f;
    const float ry = xf(y) / 1.5f;
    const float tone = 0.35f + 0.65f * hash_unit(y, s);
    const float ex = (xf(x) + 0.5f - c) / c;
    const float fx = 6.0f * ex + 9.0f;
    const float r = std::sqrt(ex * ex + (1.6f * ey) * (1.6f * ey));
    const float edge = 0.85f + 0.15f * tile_noise(fx, fy, 64, s);
    if (r > edge) return 0.0f;
    const float core = std::min(1.0f, (edge - r) * 6.0f);
    const float streak = tile_noise(xf(x) / 6.0f, ry, 4096, s77);
    float shade = (0.4f + 0.6f * streak) * tone;
    if (hash_unit(pixel_key(x, y), s13) < 0.15f) shade *= 0.2f;
    return core * shade;
  });
}

GrayTile bristle_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t s = seed_mix(seed, 303);
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    float f = hash_unit(static_cast<std::uint64_t>(std::floor(xf(y) / 1.5f)), s);
    f = f < 0.25f ? 0.0f : 0.5f + 0.5f * f;
    const float dy = 1.8f * (xf(y) + 0.5f - c) / c;
    const float dx = (xf(x) + 0.5f - c) / c;
    const float r = std::sqrt(dx * dx + dy * dy);
    return r > 1.0f ? 0.0f : (1.0f - r * r * r * r) * f;
  });
}

GrayTile rake_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t tines) {
  const std::uint64_t s = seed_mix(seed, 707);
  const std::uint32_t t = std::max<std::uint32_t>(1, tines);
  const float c = xf(size) / 2.0f, per = xf(size) / xf(t);
  struct Tine {
    float x, y, r;
  };
  std::vector<Tine> list;
  for (std::uint32_t i = 0; i < t; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    list.push_back({(xf(i) + 0.5f) * per, c + (hash_unit(k, s) - 0.5f) * xf(size) * 0.08f,
                    (0.22f + 0.18f * hash_unit(k + 1, s)) * per});
  }
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    float v = 0.0f;
    for (const Tine& tine : list) {
      const float dx = xf(x) + 0.5f - tine.x, dy = xf(y) + 0.5f - tine.y;
      v = std::max(v, 0.9f * clamp01(tine.r + 0.5f - std::sqrt(dx * dx + dy * dy)));
    }
    return v;
  });
}

GrayTile spatter_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t dots) {
  const std::uint64_t s = seed_mix(seed, 202);
  const float c = xf(size) / 2.0f;
  struct Dot {
    float x, y, r;
  };
  std::vector<Dot> list;
  for (std::uint32_t i = 0; i < dots; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    const float theta = hash_unit(k, s) * 6.2831855f;
    const float d = 0.38f * xf(size) * std::sqrt(hash_unit(k + 1, s));
    const float q = hash_unit(k + 2, s);
    list.push_back({c + d * std::cos(theta), c + d * std::sin(theta),
                    xf(size) * (0.03f + 0.09f * q * q)});
  }
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    float v = 0.0f;
    for (const Dot& dot : list) {
      const float dx = xf(x) + 0.5f - dot.x, dy = xf(y) + 0.5f - dot.y;
      v = std::max(v, clamp01(dot.r + 0.5f - std::sqrt(dx * dx + dy * dy)));
    }
    return v;
  });
}

GrayTile sponge_tip(std::uint32_t size, std::uint64_t seed) {
  const std::uint64_t sa = (seed + 16444) * kM, sb = (seed + 606) * kM, sc = (seed + 8525) * kM;
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float u = xf(x) / xf(size), v = xf(y) / xf(size);
    const float n6 = tile_noise(6.0f * u, 6.0f * v, 6, sb);
    const float n12 = tile_noise(12.0f * u, 12.0f * v, 12, sc);
    const float n24 = tile_noise(24.0f * u, 24.0f * v, 24, sa);
    const float body = clamp01(6.0f * ((n6 + 0.5f * n12 + 0.25f * n24) / 1.75f - 0.42f));
    const float ox = xf(x) + 0.5f - c, oy = xf(y) + 0.5f - c;
    const float a = (std::atan2(oy, ox) + kPi) * 2.5f;
    const float fi = std::floor(a);
    const auto i = static_cast<std::int64_t>(fi);
    const float w = smooth(a - fi);
    const std::uint64_t i0 = static_cast<std::uint64_t>(i & 15) << 32;
    const std::uint64_t i1 = static_cast<std::uint64_t>((i + 1) & 15) << 32;
    const float e1 = lerp(hash_unit(i0, sb), hash_unit(i1, sb), w);
    const float e2 = lerp(hash_unit(i0 + 1, sb), hash_unit(i1 + 1, sb), w);
    const float edge = 0.78f + 0.2f * (e1 + e2) / 2.0f;
    const float rim = clamp01((edge - std::sqrt(ox * ox + oy * oy) / c) * 6.0f);
    return body * rim;
  });
}

GrayTile leaf_tip(std::uint32_t size) {
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float ay = std::abs(xf(y) + 0.5f - c) / c;
    const float py = ay * c;
    const float midrib = 1.0f - 0.45f * (1.0f - std::min(1.0f, py / 1.2f));
    const float lx = (xf(x) + 0.5f - c) / c;
    if (py < 0.9f && lx < -0.75f) return 1.0f;
    const float o = clamp01((lx + 1.0f) / 2.0f);
    const float hw = 0.42f * std::sin(kPi * o) * (1.0f - 0.25f * o);
    const float body = clamp01((hw - ay) * c) * midrib;
    const float t = 7.0f * lx - 5.0f * ay;
    const float q = std::abs(t - std::trunc(t) - 0.5f) * 8.0f;
    return body * (1.0f - 0.2f * (1.0f - std::min(1.0f, q)));
  });
}

GrayTile grass_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t blades) {
  const std::uint64_t s = seed_mix(seed, 505);
  const float sz = xf(size);
  struct Blade {
    float x0, h, b, w;
  };
  std::vector<Blade> list;
  for (std::uint32_t i = 0; i < blades; ++i) {
    const std::uint64_t k = static_cast<std::uint64_t>(i) << 32;
    list.push_back({sz * (0.3f + 0.4f * hash_unit(k, s)), sz * (0.55f + 0.42f * hash_unit(k + 1, s)),
                    0.9f * (hash_unit(k + 2, s) - 0.5f), sz * (0.025f + 0.025f * hash_unit(k + 3, s))});
  }
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float e = sz - (xf(y) + 0.5f);
    float v = 0.0f;
    if (e < 0.0f) return v;
    for (const Blade& bl : list) {
      if (!(e <= bl.h)) continue;
      const float r = e / bl.h;
      const float centre = bl.x0 + bl.h * bl.b * r * r;
      v = std::max(v, clamp01((1.0f - r) * bl.w + 0.3f - std::abs(xf(x) + 0.5f - centre)));
    }
    return v;
  });
}

GrayTile sparkle_tip(std::uint32_t size) {
  const float c = xf(size) / 2.0f;
  return make_tile(size, [&](std::uint32_t x, std::uint32_t y) {
    const float dx = (xf(x) + 0.5f - c) / c, dy = (xf(y) + 0.5f - c) / c;
    const float halo = std::max(0.0f, 1.0f - 2.5f * std::sqrt(dx * dx + dy * dy));
    auto ray = [](float along, float across) {
      const float a = std::abs(along), b = std::abs(across);
      return std::max(0.0f, (1.0f - a) * (1.0f - std::min(1.0f, b / (0.005f + 0.08f * (1.0f - a)))));
    };
    return std::min(1.0f, std::max({halo * halo, ray(dx, dy), ray(dy, dx)}));
  });
}

}  // namespace av::paint
