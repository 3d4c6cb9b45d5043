#pragma once
// Copies of a tiled surface restricted to a rect or shifted, and the
// per-tile arithmetic of filling or erasing a layer through a byte mask.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "raster/surface.h"

namespace av::algo {

// The input's pixels inside rect at the same coordinates; the default
// pixel elsewhere. No sample is converted.
raster::Surface surface_crop(const raster::Surface& input, color::Rect rect);
// The input's content moved by (dx, dy).
raster::Surface surface_shift_content(const raster::Surface& input, std::int32_t dx,
                                      std::int32_t dy);

// A tile's new raw bytes in the target's format.
struct MaskFillTile {
  color::Rect rect;
  std::vector<std::uint8_t> bytes;
};

// What a mask fill does: blend a colour (one sample per colour channel of
// the target's mode) or, without one, erase.
struct MaskFillPaint {
  std::optional<std::vector<float>> colour;
};

// For every tile holding a non-zero mask byte (in tile order): the tile's
// pixels with the colour blended in, or their alpha reduced, by the mask
// byte / 255 x opacity x the weight surface's first sample.
std::vector<MaskFillTile> mask_fill_tiles(std::span<const color::Rect> tiles,
                                          const raster::Surface& target,
                                          std::span<const std::uint8_t> mask,
                                          color::Rect mask_rect, float opacity,
                                          const raster::Surface* weight,
                                          const MaskFillPaint& paint);

}  // namespace av::algo
