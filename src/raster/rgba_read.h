#pragma once
// Pixels of a surface as straight RGBA, either f32 or 8-bit: every pixel
// goes through pixel_to_rgba, so a pixel reads as the same colour whichever
// reader is used. Cmyk pixels convert through the calling thread's CMYK
// slot: a thread reading a CMYK document installs the document's pair first.

#include <array>
#include <cstdint>
#include <span>

#include "raster/pixel_convert.h"
#include "raster/surface.h"

namespace av::raster {

// Red, green, blue, alpha as bytes.
using Rgba8 = std::array<std::uint8_t, 4>;

// Writes width * height RGBA quadruples of the rect, row-major, at the start
// of `out`, which must hold at least that many (the rest is left alone).
void surface_read_region_rgba_f32(const Surface& surface, Rect rect, std::span<Rgba> out);
// The same as 8-bit RGBA (each channel clamped to 0..1, x 255 + 0.5,
// truncated; NaN gives 0).
void surface_read_region_rgba_into(const Surface& surface, Rect rect, std::span<Rgba8> out);
// One pixel as RGBA f32 (the default pixel where no tile is stored).
Rgba surface_pixel_rgba(const Surface& surface, std::int32_t x, std::int32_t y);

}  // namespace av::raster
