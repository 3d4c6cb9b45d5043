#pragma once
// Pixel formats and the sample coding every stored value goes through.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "color/rect.h"

namespace av::color {

enum class ColorMode : std::uint8_t {
  Bitmap = 0,
  Grayscale = 1,
  Indexed = 2,
  Rgb = 3,
  Cmyk = 4,
  Lab = 5,
  Multichannel = 6,
  Duotone = 7,
};
inline constexpr int kColorModeCount = 8;

enum class SampleDepth : std::uint8_t { U8 = 0, U16 = 1, F32 = 2 };
inline constexpr int kSampleDepthCount = 3;

struct PixelFormat {
  ColorMode mode = ColorMode::Rgb;
  SampleDepth sample = SampleDepth::U8;
  bool alpha = false;

  friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

constexpr std::size_t channel_count(ColorMode mode) noexcept {
  constexpr std::uint8_t table[kColorModeCount] = {1, 1, 3, 3, 4, 3, 3, 1};
  return table[static_cast<std::uint8_t>(mode) & 7];
}
constexpr std::size_t bytes_per_sample(SampleDepth depth) noexcept {
  constexpr std::uint8_t table[kSampleDepthCount] = {1, 2, 4};
  const auto i = static_cast<std::uint8_t>(depth);
  return i < kSampleDepthCount ? table[i] : 4;
}
constexpr std::size_t sample_count(PixelFormat f) noexcept {
  return channel_count(f.mode) + (f.alpha ? 1 : 0);
}
constexpr std::size_t pixel_size(PixelFormat f) noexcept {
  return sample_count(f) * bytes_per_sample(f.sample);
}

// Names as written in text forms ("Rgb", "U16"), indexed by the mode's value.
inline constexpr std::string_view kColorModeNames[kColorModeCount] = {
    "Bitmap", "Grayscale", "Indexed", "Rgb", "Cmyk", "Lab", "Multichannel", "Duotone"};
inline constexpr std::array<std::string_view, 3> kSampleDepthNames = {"U8", "U16", "F32"};
const char* color_mode_name(ColorMode mode) noexcept;
const char* sample_depth_name(SampleDepth depth) noexcept;

// Encodes min(values.size(), sample_count(format)) values at the format's
// depth into out; a shorter out is a contract violation.
void encode_samples_f32(PixelFormat format, std::span<const float> values,
                        std::span<std::uint8_t> out);

// Sample number `index` of a buffer of samples of `depth`, as f32.
float decode_sample_f32(std::span<const std::uint8_t> bytes, SampleDepth depth, std::size_t index);

// The per-sample arithmetic, inline for the specialised loops of region code.
// Rounding half up after clamping to 0..1; NaN stores 0.
inline std::uint8_t encode_u8(float v) noexcept {
  float c = v < 0.0f ? 0.0f : v;  // NaN stays NaN through both compares
  c = c > 1.0f ? 1.0f : c;
  float t = c * 255.0f + 0.5f;
  if (!(t == t)) return 0;
  t = t > 255.0f ? 255.0f : t;
  return static_cast<std::uint8_t>(t);
}
inline std::uint16_t encode_u16(float v) noexcept {
  float c = v < 0.0f ? 0.0f : v;
  c = c > 1.0f ? 1.0f : c;
  float t = c * 65535.0f + 0.5f;
  if (!(t == t)) return 0;
  t = t > 65535.0f ? 65535.0f : t;
  return static_cast<std::uint16_t>(t);
}
inline float decode_u8(std::uint8_t b) noexcept {
  return static_cast<float>(b) / 255.0f;
}
inline float decode_u16(std::uint16_t v) noexcept {
  return static_cast<float>(v) / 65535.0f;
}

}  // namespace av::color
