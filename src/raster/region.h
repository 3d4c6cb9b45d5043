#pragma once
// Rectangles of pixels moved between a surface's tiles and flat row-major
// buffers (pixel (x, y) of a rect at index (y - y0) * width + (x - x0)), in
// one of two forms: the surface's own samples as f32 (sample_count values
// per pixel) or its stored bytes (pixel_size bytes per pixel). Pixels in no
// stored tile read as the default pixel; writes create the tiles they touch
// and never write into a buffer that another surface still sees.

#include <cstdint>
#include <span>
#include <vector>

#include "raster/surface.h"

namespace av::raster {

// Own samples of the rect: width * height * sample_count values.
std::vector<float> surface_read_region_f32(const Surface& surface, Rect rect);
// The same into `out`, which is cleared and resized to exactly that size
// (its capacity is reused).
void surface_read_region_into(const Surface& surface, Rect rect, std::vector<float>& out);
// Stored bytes of the rect: width * height * pixel_size bytes.
std::vector<std::uint8_t> surface_read_region_bytes(const Surface& surface, Rect rect);
// The same into the start of a caller's buffer, which must hold at least
// width * height * pixel_size bytes (bytes after them are left alone).
void surface_read_region_bytes_into(const Surface& surface, Rect rect, std::span<std::uint8_t> out);

// out[i] = sample `channel` of pixel (x0 + i * step, y); a step below 1 is 1.
void surface_sample_row(const Surface& surface, std::int32_t y, std::int32_t x0, std::int32_t step,
                        std::size_t channel, std::span<float> out);

// Encodes own samples into the tiles; data must hold exactly
// width * height * sample_count values ("region data length mismatch").
void surface_write_region_f32(Surface& surface, Rect rect, std::span<const float> data);
// Copies stored-form bytes into the tiles; data must hold exactly
// width * height * pixel_size bytes ("interleaved length mismatch").
void surface_write_region_interleaved(Surface& surface, Rect rect,
                                      std::span<const std::uint8_t> data);
// A new surface of the format with an all-zero default pixel holding the
// bytes written as by surface_write_region_interleaved.
Surface surface_from_interleaved_region(PixelFormat format, Rect rect,
                                        std::span<const std::uint8_t> data);

// 8-bit samples of f32 ones, each exactly color::encode_u8 of its value,
// several at a time; dst must be as long as src ("sample count mismatch").
void encode_u8_samples(std::span<const float> src, std::span<std::uint8_t> dst);

// Every pixel of the rect takes the first sample_count values of `pixel`.
// Wholly covered tiles share one solid tile buffer; tiles not stored before
// that the rect covers in the same part share one buffer too.
void surface_fill_rect(Surface& surface, Rect rect, std::span<const float> pixel);
// A new tile of the surface's format, every pixel equal to `pixel` (the
// first min(size, sample_count) values; missing samples are zero).
TileBuffer surface_solid_tile(const Surface& surface, std::span<const float> pixel);

}  // namespace av::raster
