#pragma once
// Colour tables of indexed images: up to 256 RGB entries chosen from an
// image's pixels by one of eight palette kinds, forced colours first.
// Deterministic: the same pixels and settings give the same table.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/enum_traits.h"

namespace av::algo {

using PaletteEntry = std::array<std::uint8_t, 3>;
using Palette = std::vector<PaletteEntry>;

enum class PaletteKind : std::uint8_t {
  Exact = 0,
  SystemMac = 1,
  SystemWindows = 2,
  Web = 3,
  Uniform = 4,
  Perceptual = 5,
  Selective = 6,
  Adaptive = 7,
};

enum class ForcedColors : std::uint8_t { None = 0, BlackWhite = 1, Primaries = 2, Web = 3 };

// Exact asked of an image with more than 256 colours.
struct QuantizeError {
  std::string message;
  friend bool operator==(const QuantizeError&, const QuantizeError&) = default;
};

// A point of the colour reduction: three coordinates and a pixel count.
struct WeightedPoint {
  std::array<float, 3> p{};
  std::uint32_t weight = 0;
};

Palette palette_forced_colors(ForcedColors forced);
Palette palette_web();
Palette palette_system_mac();
Palette palette_system_windows();
Palette palette_uniform(std::size_t n);

// pixels: straight RGBA f32, four values per pixel.
core::Result<Palette, QuantizeError> quantize_build_palette(std::span<const float> pixels,
                                                            PaletteKind kind, std::size_t colors,
                                                            ForcedColors forced);

std::vector<std::array<float, 3>> median_cut_palette(std::span<const WeightedPoint> points,
                                                     std::size_t target);
void kmeans_refine_palette(std::span<const WeightedPoint> points,
                           std::vector<std::array<float, 3>>& centres, std::size_t iterations);

}  // namespace av::algo

template <>
struct av::json::EnumTraits<av::algo::PaletteKind> {
  static constexpr std::array<std::string_view, 8> names = {
      "exact", "systemMac", "systemWindows", "web", "uniform", "perceptual", "selective", "adaptive"};
};
template <>
struct av::json::EnumTraits<av::algo::ForcedColors> {
  static constexpr std::array<std::string_view, 4> names = {"none", "blackWhite", "primaries", "web"};
};
