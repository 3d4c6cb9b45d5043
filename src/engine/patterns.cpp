#include "engine/patterns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/document_records.h"
#include "engine/debug_names.h"
#include "engine/session.h"
#include "raster/region.h"

namespace av::engine {

namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

void fnv_byte(std::uint64_t& h, std::uint8_t b) {
  h ^= b;
  h *= kFnvPrime;
}
void fnv_u32(std::uint64_t& h, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) fnv_byte(h, static_cast<std::uint8_t>(v >> (8 * i)));
}
void fnv_text(std::uint64_t& h, std::string_view text) {
  for (const char c : text) fnv_byte(h, static_cast<std::uint8_t>(c));
}

// The hash of lattice point (i, j) for a seed, as a value in 0..1.
float lattice(std::uint32_t seed, std::uint32_t j, std::uint32_t i) {
  std::uint32_t a = (j * 0xD8163841u) ^ (i * 0x8DA6B343u) ^ seed;
  a ^= a >> 13;
  a *= 0x5BD1E995u;
  a ^= a >> 15;
  return static_cast<float>(a & 0xFFFFu) / 65535.0f;
}

// Smooth value noise over an m x m lattice of c-pixel cells that wraps, so the
// tile repeats without seams.
float value_noise(std::uint32_t seed, std::uint32_t c, std::uint32_t m, std::uint32_t x,
                  std::uint32_t y) {
  const std::uint32_t cx = x / c, cy = y / c;
  const float fx = static_cast<float>(x % c) / static_cast<float>(c);
  const float fy = static_cast<float>(y % c) / static_cast<float>(c);
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  const std::uint32_t nx = cx + 1 == m ? 0 : cx + 1, ny = cy + 1 == m ? 0 : cy + 1;
  const auto L = [&](std::uint32_t i, std::uint32_t j) { return lattice(seed, j, i); };
  const float top = L(cx, cy) + (L(nx, cy) - L(cx, cy)) * sx;
  const float bottom = L(cx, ny) + (L(nx, ny) - L(cx, ny)) * sx;
  return top + (bottom - top) * sy;
}

using Rgb = std::array<float, 3>;

Rgb gray(float v) {
  return {v, v, v};
}

doc::Pattern generated(std::string name, std::uint32_t w, std::uint32_t h,
                       const std::function<Rgb(std::uint32_t, std::uint32_t)>& pixel) {
  const color::PixelFormat format{color::ColorMode::Rgb, color::SampleDepth::U8, false};
  raster::Surface surface = raster::surface_new(format);
  std::vector<float> values;
  values.reserve(static_cast<std::size_t>(w) * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      values.insert(values.end(), c.begin(), c.end());
    }
  }
  raster::surface_write_region_f32(
      surface, {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}, values);
  return pattern_new(std::move(name), std::move(surface), w, h);
}

}  // namespace

PatternLibrary::PatternLibrary() : patterns(builtin_patterns()) {}

std::string pattern_id(std::string_view name, std::uint32_t width, std::uint32_t height,
                       std::span<const float> samples, color::PixelFormat format) {
  std::uint64_t h = kFnvOffset;
  fnv_text(h, name);
  fnv_u32(h, width);
  fnv_u32(h, height);
  for (const float s : samples) fnv_u32(h, std::bit_cast<std::uint32_t>(s));
  std::uint64_t g = h ^ 0x9e3779b97f4a7c15ull;
  fnv_text(g, debug_text(format));
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", h >> 32, (h >> 16) & 0xFFFFu,
                     h & 0xFFFFu, g >> 48, g & 0xFFFFFFFFFFFFull);
}

doc::Pattern pattern_new(std::string name, raster::Surface surface, std::uint32_t width,
                         std::uint32_t height) {
  // Sizes beyond the i32 range of a rect are clamped; no pattern is that large.
  const auto edge = [](std::uint32_t v) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFFu));
  };
  const std::vector<float> samples =
      raster::surface_read_region_f32(surface, {0, 0, edge(width), edge(height)});
  doc::Pattern out;
  out.id = pattern_id(name, width, height, samples, surface.format());
  out.name = std::move(name);
  out.width = width;
  out.height = height;
  out.surface = std::move(surface);
  return out;
}

std::vector<doc::Pattern> builtin_patterns() {
  std::vector<doc::Pattern> out;
  out.push_back(generated("Checkerboard", 16, 16, [](std::uint32_t x, std::uint32_t y) {
    return gray((x / 8 + y / 8) % 2 == 0 ? 0.8f : 1.0f);
  }));
  out.push_back(generated("Diagonal Lines", 8, 8, [](std::uint32_t x, std::uint32_t y) {
    return gray((x + y) % 8 <= 1 ? 0.2f : 1.0f);
  }));
  out.push_back(generated("Dots", 12, 12, [](std::uint32_t x, std::uint32_t y) {
    const float dx = static_cast<float>(x) + 0.5f - 6.0f, dy = static_cast<float>(y) + 0.5f - 6.0f;
    return gray(std::clamp(std::sqrt(dx * dx + dy * dy) - 3.0f, 0.0f, 1.0f));
  }));
  out.push_back(generated("Grid", 16, 16, [](std::uint32_t x, std::uint32_t y) {
    return gray(x == 0 || y == 0 ? 0.55f : 1.0f);
  }));
  out.push_back(generated("Bricks", 32, 16, [](std::uint32_t x, std::uint32_t y) {
    const float n = 0.08f * lattice(0x8DBAE5D9u, y, x);
    const bool mortar = y % 8 == 7 || ((y & 8) + x) % 16 == 15;
    return mortar ? Rgb{0.78f + n, 0.76f + n, 0.72f + n} : Rgb{0.62f + n, 0.27f + 0.5f * n, 0.2f};
  }));
  out.push_back(generated("Weave", 16, 16, [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t t = (x / 4 + y / 4) % 2 == 0 ? y % 4 : x % 4;
    const float h = 0.55f + 0.35f * (1.0f - std::fabs(2.0f * static_cast<float>(t) / 3.0f - 1.0f));
    return Rgb{h, 0.92f * h, 0.8f * h};
  }));
  out.push_back(generated("Paper Noise", 64, 64, [](std::uint32_t x, std::uint32_t y) {
    const float a = value_noise(0xCB1AB31Fu, 8, 8, x, y);
    const float b = value_noise(0x9635663Eu, 2, 32, x, y);
    return gray(0.78f + 0.14f * a + 0.08f * b);
  }));
  return out;
}

std::optional<doc::Pattern> resolve_pattern(const Session& session, std::string_view key) {
  const PatternLibrary& library = session.state<PatternLibrary>();
  if (key.empty()) {
    if (library.patterns.empty()) return std::nullopt;
    if (library.current_id) {
      for (const doc::Pattern& p : library.patterns) {
        if (p.id == *library.current_id) return p;
      }
    }
    return library.patterns.front();
  }
  if (const OpenDocument* entry = session_active_document(session); entry && entry->document) {
    if (const doc::Pattern* p = doc::find_pattern(entry->document->patterns, key, key)) return *p;
  }
  if (const doc::Pattern* p = doc::find_pattern(library.patterns, key, key)) return *p;
  return std::nullopt;
}

}  // namespace av::engine
