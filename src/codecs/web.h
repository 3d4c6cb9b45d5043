#pragma once
// The save-for-web writers: they take buffers the caller has already
// prepared (1-bit pixels, palette indices, 8-bit RGB) rather than a
// DecodedImage. WBMP and GIF, with its LZW compressor, are our own; the web
// JPEG fixes the JPEG library's settings.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/errors.h"

namespace av::codecs {

// WBMP type 0; one byte a pixel, non-zero is white.
CodecResult<std::vector<std::uint8_t>> encode_wbmp(std::uint32_t width, std::uint32_t height,
                                                   std::span<const std::uint8_t> pixels);
// A WBMP multi-byte integer: 7-bit groups, most significant first, every
// byte but the last with bit 0x80.
void write_wbmp_uint(std::vector<std::uint8_t>& out, std::uint32_t value);

// GIF's variable-length LZW code stream (no sub-block framing); the
// minimum code size is clamped to 2..8.
std::vector<std::uint8_t> gif_lzw_compress(std::span<const std::uint8_t> data,
                                           std::uint8_t min_code_size);

using GifColor = std::array<std::uint8_t, 3>;

// A GIF89a still with a global colour table.
CodecResult<std::vector<std::uint8_t>> encode_indexed_gif(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> indices,
                                                          std::span<const GifColor> palette,
                                                          bool has_transparent,
                                                          std::uint8_t transparent_index,
                                                          bool interlaced);

struct GifFrame {
  std::vector<std::uint8_t> indices;  // width x height palette indices
  std::vector<GifColor> palette;      // 1..256 colours
  std::optional<std::uint8_t> transparent;
  std::uint16_t delay = 0;  // hundredths of a second
};

// An animation: every frame full size with its own colour table.
CodecResult<std::vector<std::uint8_t>> encode_animated_gif(std::uint32_t width,
                                                           std::uint32_t height,
                                                           std::span<const GifFrame> frames,
                                                           bool loop_forever);

// Baseline or progressive JPEG of 8-bit RGB triples with the web settings.
CodecResult<std::vector<std::uint8_t>> encode_web_jpeg(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb,
    std::uint8_t quality, bool progressive, bool optimized,
    std::optional<std::span<const std::uint8_t>> icc, std::optional<float> dpi,
    std::optional<std::span<const std::uint8_t>> xmp);

// The names other parts of the program use for these writers.
inline CodecResult<std::vector<std::uint8_t>> encode_gif(std::uint32_t width, std::uint32_t height,
                                                         std::span<const std::uint8_t> indices,
                                                         std::span<const GifColor> palette,
                                                         std::optional<std::uint8_t> transparent,
                                                         bool interlaced) {
  return encode_indexed_gif(width, height, indices, palette, transparent.has_value(),
                            transparent.value_or(0), interlaced);
}
inline constexpr auto& gif_encode_animation = encode_animated_gif;
inline CodecResult<std::vector<std::uint8_t>> encode_jpeg_web(
    std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
    std::uint8_t quality, bool progressive, bool optimized,
    std::optional<std::span<const std::uint8_t>> icc, std::optional<float> dpi,
    std::optional<std::span<const std::uint8_t>> xmp) {
  return encode_web_jpeg(width, height, rgb, quality, progressive, optimized, icc, dpi, xmp);
}

}  // namespace av::codecs
