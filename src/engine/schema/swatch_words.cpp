#include "engine/schema/swatch_words.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"

namespace av::engine {

namespace {

double finite_or_zero(float v) {
  return std::isfinite(v) ? static_cast<double>(v) : 0.0;
}

// Rounded half away from zero and limited to lo..hi.
std::int32_t round_within(double v, std::int32_t lo, std::int32_t hi) {
  return std::clamp(core::saturating_cast<std::int32_t>(std::round(v)), lo, hi);
}

std::uint16_t unit_word(float v) {
  return static_cast<std::uint16_t>(
      round_within(std::clamp(finite_or_zero(v), 0.0, 1.0) * 65535.0, 0, 65535));
}

std::uint16_t hue_word(float hue) {
  if (!std::isfinite(hue)) return 0;
  double h = std::fmod(static_cast<double>(hue), 360.0);
  if (h < 0) h += 360.0;
  return static_cast<std::uint16_t>(round_within(h / 360.0 * 65535.0, 0, 65535));
}

std::uint16_t signed_word(std::int32_t v) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

}  // namespace

SwatchWords swatch_colour_words(const Swatch& swatch) {
  SwatchWords out;
  out.name = swatch.name;
  out.kind = swatch.color.model();
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        auto& w = out.words;
        if constexpr (std::is_same_v<T, SwatchColor::Rgb>) {
          w = {unit_word(c.values[0]), unit_word(c.values[1]), unit_word(c.values[2]), 0};
        } else if constexpr (std::is_same_v<T, SwatchColor::Hsb>) {
          w = {hue_word(c.values[0]), unit_word(c.values[1]), unit_word(c.values[2]), 0};
        } else if constexpr (std::is_same_v<T, SwatchColor::Cmyk>) {
          w = {unit_word(c.values[0]), unit_word(c.values[1]), unit_word(c.values[2]),
               unit_word(c.values[3])};
        } else if constexpr (std::is_same_v<T, SwatchColor::Lab>) {
          w = {static_cast<std::uint16_t>(round_within(finite_or_zero(c.values[0]) * 100.0, 0, 10000)),
               signed_word(round_within(finite_or_zero(c.values[1]) * 100.0, -12800, 12700)),
               signed_word(round_within(finite_or_zero(c.values[2]) * 100.0, -12800, 12700)), 0};
        } else if constexpr (std::is_same_v<T, SwatchColor::Gray>) {
          const double g = std::clamp(finite_or_zero(c.value), 0.0, 1.0);
          w = {static_cast<std::uint16_t>(round_within((1.0 - g) * 10000.0, 0, 65535)), 0, 0, 0};
        } else {
          w = c.values;
          out.book_space = c.space;
        }
      },
      swatch.color.value);
  return out;
}

std::vector<SwatchWords> swatch_colour_words(std::span<const Group<Swatch>> groups) {
  std::vector<SwatchWords> out;
  for (const Group<Swatch>& group : groups) {
    for (const Swatch& swatch : group.items) out.push_back(swatch_colour_words(swatch));
  }
  return out;
}

}  // namespace av::engine
