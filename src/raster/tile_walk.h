#pragma once
// The tile walk every region operation shares: the tiles of a rect's tile
// range, row by row (ty outer, tx inner, ascending), each with its part of
// the rect. Not for use outside the raster module.

#include <cstdint>
#include <span>
#include <vector>

#include "raster/surface.h"
#include "raster/surface_internal.h"

namespace av::raster::detail {

// Calls visit(tx, ty, part) for each tile position whose tile rect meets
// `rect`; part is that intersection (never empty). Nothing for an empty
// rect.
template <typename Visit>
void walk_tiles(const Rect& rect, Visit&& visit) {
  if (rect.is_empty()) return;
  const std::int32_t tx0 = tile_of(rect.x0), tx1 = tile_of(rect.x1 - 1);
  const std::int32_t ty0 = tile_of(rect.y0), ty1 = tile_of(rect.y1 - 1);
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
      const Rect part = color::rect_intersect(tile_rect(tx, ty), rect);
      visit(tx, ty, part);
    }
  }
}

// One tile of a band: its key's tx, the first column of the rect inside it
// and the number of columns.
struct BandTile {
  std::int32_t tx;
  std::int32_t x0;
  std::size_t width;
};

// Calls visit(ty, tiles, y0, y1) for each row of tiles that meets `rect`,
// top to bottom; tiles lists the band's tile columns left to right with
// their parts of the rect, and y0..y1 are the band's rows inside the rect.
template <typename Visit>
void walk_tile_bands(const Rect& rect, Visit&& visit) {
  if (rect.is_empty()) return;
  const std::int32_t tx0 = tile_of(rect.x0), tx1 = tile_of(rect.x1 - 1);
  const std::int32_t ty0 = tile_of(rect.y0), ty1 = tile_of(rect.y1 - 1);
  std::vector<BandTile> tiles;
  tiles.reserve(static_cast<std::size_t>(tx1 - tx0) + 1);
  for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
    const Rect part = color::rect_intersect(tile_rect(tx, 0), Rect{rect.x0, 0, rect.x1, 1});
    tiles.push_back(BandTile{tx, part.x0, part.width()});
  }
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    const Rect part = color::rect_intersect(tile_rect(tx0, ty), rect);
    visit(ty, std::span<const BandTile>(tiles), part.y0, part.y1);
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
