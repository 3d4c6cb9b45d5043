#pragma once
// Mapping pixels onto a palette (with ordered, noise or error-diffusion
// dithering) and turning grey values into black and white.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "algo/quantize_palette.h"
#include "json/enum_traits.h"

namespace av::algo {

enum class DitherKind : std::uint8_t { None = 0, Diffusion = 1, Pattern = 2, Noise = 3 };

// One palette index per pixel (RGBA f32, four values each, rows of width
// w), the pixels rewritten to their entries' colours. With a transparent
// index, pixels of alpha below 0.5 take it and the rest become opaque.
std::vector<std::uint8_t> palette_map_pixels(std::span<float> pixels, std::size_t n,
                                             std::size_t width, const Palette& palette,
                                             DitherKind dither, float amount,
                                             std::optional<std::uint8_t> transparent);

enum class BitmapMethod : std::uint8_t { Threshold = 0, Pattern = 1, Diffusion = 2, Halftone = 3 };
enum class HalftoneShape : std::uint8_t { Round = 0, Ellipse = 1, Line = 2, Square = 3, Diamond = 4, Cross = 5 };

struct HalftoneScreen {
  float cell = 8.0f;  // pixels; below 2 counts as 2
  float angle = 45.0f;
  HalftoneShape shape = HalftoneShape::Round;
};

// Every grey value (0 black, 1 white; n values in rows of width w) becomes
// 0 or 1.
void bitmap_convert_values(std::span<float> values, std::size_t n, std::size_t width,
                           BitmapMethod method, const HalftoneScreen& screen = {});

}  // namespace av::algo

template <>
struct av::json::EnumTraits<av::algo::DitherKind> {
  static constexpr std::array<std::string_view, 4> names = {"none", "diffusion", "pattern", "noise"};
};
template <>
struct av::json::EnumTraits<av::algo::BitmapMethod> {
  static constexpr std::array<std::string_view, 4> names = {"threshold", "pattern", "diffusion",
                                                            "halftone"};
};
template <>
struct av::json::EnumTraits<av::algo::HalftoneShape> {
  static constexpr std::array<std::string_view, 6> names = {"round",  "ellipse", "line",
                                                            "square", "diamond", "cross"};
};
