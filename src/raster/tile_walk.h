#pragma once
// The tile walk every region operation shares: the tiles of a rect's tile
// range, row by row (ty outer, tx inner, ascending), each with its part of
// the rect. Not for use outside the raster module.

#include <cstdint>

#include "raster/surface.h"
#include "raster/surface_internal.h"

namespace av::raster::detail {

// Calls visit(tx, ty, part) for each tile position whose tile rect meets
// `rect`; part is that intersection (never empty). Nothing for an empty
// rect.
template <typename Visit>
void walk_tiles(const Rect& rect, Visit&& visit) {
  if (is_empty(rect)) return;
  const std::int32_t tx0 = tile_of(rect.x0), tx1 = tile_of(rect.x1 - 1);
  const std::int32_t ty0 = tile_of(rect.y0), ty1 = tile_of(rect.y1 - 1);
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
      const Rect part = intersect(tile_rect(tx, ty), rect);
      visit(tx, ty, part);
    }
  }
}

// Byte offset of pixel (x, y) inside its tile.
inline std::size_t tile_offset(std::int32_t x, std::int32_t y, std::size_t pixel_bytes) noexcept {
  return (static_cast<std::size_t>(y & 255) * kTileSize + static_cast<std::size_t>(x & 255)) *
         pixel_bytes;
}

// Offset of pixel (x, y) in a row-major buffer of the rect, in pixels.
inline std::size_t buffer_index(const Rect& rect, std::int32_t x, std::int32_t y) noexcept {
  return static_cast<std::size_t>(static_cast<std::int64_t>(y) - rect.y0) * rect.width() +
         static_cast<std::size_t>(static_cast<std::int64_t>(x) - rect.x0);
}

}  // namespace av::raster::detail
