#include "cms/looks.h"

#include <algorithm>
#include <array>

namespace av::cms {
namespace {

using Rgb = std::array<float, 3>;
using LookFn = Rgb (*)(float r, float g, float b);

inline float clamp01(float x) {
  return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Smoothstep of x clamped to 0..1.
inline float smooth(float x) {
  const float t = clamp01(x);
  return t * t * (3.0f - 2.0f * t);
}

inline float luma(float r, float g, float b) {
  return 0.299f * r + 0.587f * g + 0.114f * b;
}

Rgb warm(float r, float g, float b) {
  return {0.92f * r + 0.08f, 0.97f * g + 0.02f, 0.85f * b};
}

Rgb cool(float r, float g, float b) {
  return {0.86f * r, 0.97f * g + 0.01f, 0.9f * b + 0.1f};
}

// A teal tint in the shadows turning orange in the highlights.
Rgb teal_orange(float r, float g, float b) {
  const float l = luma(r, g, b);
  const float s = smooth(l);
  const float tr = s;
  const float tg = 0.5f * (1.0f - s) + 0.62f * s;
  const float tb = 0.55f * (1.0f - s) + 0.3f * s;
  auto channel = [&](float c, float tint) {
    return 0.75f * c + 0.25f * std::min(1.0f, 1.1f * l * tint) + 0.3f * (smooth(c) - c);
  };
  return {channel(r, tr), channel(g, tg), channel(b, tb)};
}

Rgb bleach_bypass(float r, float g, float b) {
  const float l = luma(r, g, b);
  const float sl = smooth(l);
  auto channel = [&](float c) { return 0.5f * (0.55f * l + 0.45f * c) + 0.5f * sl; };
  return {channel(r), channel(g), channel(b)};
}

Rgb faded_film(float r, float g, float b) {
  const float l = luma(r, g, b);
  auto x = [&](float c) { return 0.84f * (0.8f * c + 0.2f * l) + 0.08f; };
  return {x(r) + 0.02f, 0.96f * x(g) + 0.02f, 0.88f * x(b) + 0.02f};
}

Rgb day_for_night(float r, float g, float b) {
  const float l = luma(r, g, b);
  return {0.35f * l, 0.45f * l + 0.05f * g, 0.65f * l + 0.15f * b};
}

Rgb mono_contrast(float r, float g, float b) {
  const float v = smooth(smooth(luma(r, g, b)));
  return {v, v, v};
}

Rgb cross_process(float r, float g, float b) {
  return {1.05f * smooth(r), 1.1f * g - 0.03f, 0.7f * b + 0.15f};
}

struct Look {
  std::string_view id;
  const char* title;
  LookFn fn;
};

constexpr Look kLooks[] = {
    {"warm", "Warm Filter", warm},
    {"cool", "Cool Filter", cool},
    {"tealOrange", "Teal & Orange", teal_orange},
    {"bleachBypass", "Bleach Bypass", bleach_bypass},
    {"fadedFilm", "Faded Film", faded_film},
    {"dayForNight", "Day for Night", day_for_night},
    {"monoContrast", "Mono High Contrast", mono_contrast},
    {"crossProcess", "Cross Process", cross_process},
};

constexpr std::size_t kGrid = 33;

constexpr auto kLookIds = [] {
  std::array<std::string_view, std::size(kLooks)> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kLooks[i].id;
  return ids;
}();

}  // namespace

std::span<const std::string_view> builtin_look_ids() {
  return kLookIds;
}

std::optional<Lut3d> builtin_look(std::string_view id) {
  const Look* look = nullptr;
  for (const Look& l : kLooks) {
    if (l.id == id) look = &l;
  }
  if (look == nullptr) return std::nullopt;

  Lut3d lut;
  lut.title = look->title;
  lut.size = kGrid;
  lut.data.resize(kGrid * kGrid * kGrid * 3);  // the whole table at once
  std::size_t pos = 0;
  for (std::size_t bi = 0; bi < kGrid; ++bi) {
    const float b = static_cast<float>(bi) * 0.03125f;
    for (std::size_t gi = 0; gi < kGrid; ++gi) {
      const float g = static_cast<float>(gi) * 0.03125f;
      for (std::size_t ri = 0; ri < kGrid; ++ri) {
        const float r = static_cast<float>(ri) * 0.03125f;
        const Rgb out = look->fn(r, g, b);
        lut.data[pos++] = clamp01(out[0]);
        lut.data[pos++] = clamp01(out[1]);
        lut.data[pos++] = clamp01(out[2]);
      }
    }
  }
  return lut;
}

}  // namespace av::cms
