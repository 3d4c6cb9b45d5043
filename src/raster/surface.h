#pragma once
// The tiled pixel surface: an unbounded plane of pixels of one format, made
// of a default pixel plus a sparse, ordered set of 256x256-pixel tiles.
// Sharing works on two levels. The tile map itself is shared between copies
// of a surface, so copying a surface costs the same for one tile as for a
// million; the first write to a surface whose map is shared gives it a
// private map (a copy of the entries, whose buffers stay shared). Tiles are
// shared by reference count between maps, so that copy moves no pixels
// either; a tile is duplicated only when it is written while something else
// can still see it, through another map or through a weak reference.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "raster/tile_buffer.h"

namespace av::raster {

using color::PixelFormat;
using color::Rect;

inline constexpr std::int32_t kTileSize = 256;
inline constexpr std::int32_t kTileShift = 8;
inline constexpr std::size_t kTilePixels = 65536;

// Tile coordinates; ordered by tx, then ty.
struct TileKey {
  std::int32_t tx = 0;
  std::int32_t ty = 0;
  friend constexpr auto operator<=>(const TileKey&, const TileKey&) = default;
};

using TileMap = std::map<TileKey, TileBuffer>;

// Bytes of one whole tile of the format.
constexpr std::size_t tile_byte_size(PixelFormat format) noexcept {
  return color::pixel_size(format) * kTilePixels;
}

// The pixel rect a tile covers. The minimum corner is the key shifted left
// by 8 bits (wrapping); the maximum adds 256 saturating at 2^31 - 1.
constexpr Rect tile_rect(std::int32_t tx, std::int32_t ty) noexcept {
  const auto x0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(tx) << kTileShift);
  const auto y0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(ty) << kTileShift);
  const auto end = [](std::int32_t v) {
    return v > 0x7fffffff - kTileSize ? std::int32_t{0x7fffffff} : v + kTileSize;
  };
  return Rect{x0, y0, end(x0), end(y0)};
}

class Surface {
 public:
  // A surface of the format with an all-zero default pixel and no tiles.
  explicit Surface(PixelFormat format) noexcept : format_(format) {}

  PixelFormat format() const noexcept { return format_; }
  std::size_t pixel_size() const noexcept { return color::pixel_size(format_); }
  std::size_t sample_count() const noexcept { return color::sample_count(format_); }

  // The default pixel in the stored form: exactly pixel_size() bytes.
  std::span<const std::uint8_t> default_pixel() const noexcept {
    return {default_.data(), pixel_size()};
  }

  // The stored tiles. The reference may be shared with copies of this
  // surface: it stays valid and unchanged until this surface is next
  // written, assigned or destroyed, but does not follow later writes.
  const TileMap& tiles() const noexcept { return map_ ? *map_ : empty_tiles(); }
  std::size_t tile_count() const noexcept { return map_ ? map_->size() : 0; }
  // The stored tile at the key, or null.
  const TileBuffer* find_tile(std::int32_t tx, std::int32_t ty) const {
    if (!map_) return nullptr;
    auto it = map_->find(TileKey{tx, ty});
    return it == map_->end() ? nullptr : &it->second;
  }
  // Stores (or replaces) the tile under the key; used to put tiles back
  // after parallel work on them (see surface_take_tiles).
  void insert_tile(std::int32_t tx, std::int32_t ty, TileBuffer tile) {
    tiles_mut().insert_or_assign(TileKey{tx, ty}, std::move(tile));
  }
  // Removes the tile under the key, if stored (its pixels read as the
  // default pixel again).
  void erase_tile(std::int32_t tx, std::int32_t ty) {
    if (find_tile(tx, ty)) tiles_mut().erase(TileKey{tx, ty});
  }

  // Identity of the tile map this surface reads (not of its contents): two
  // surfaces with one identity hold the very same tile keys and buffers, and
  // a map keeps its identity, unchanged, for as long as it is shared or held
  // by a surface that is not written. Null while the surface has never held
  // a tile map of its own (it has no tiles then).
  const void* tile_map_identity() const noexcept { return map_.get(); }

 private:
  friend Surface surface_new_with_default(PixelFormat, std::span<const float>);
  friend std::span<std::uint8_t> surface_tile_mut(Surface&, std::int32_t, std::int32_t);
  friend void surface_drop_default_tiles(Surface&);
  friend Surface surface_translated(const Surface&, std::int32_t, std::int32_t, Rect);
  friend std::vector<std::pair<TileKey, TileBuffer>> surface_take_tiles(Surface&, Rect);
  friend class ContentBoundsCache;

  static const TileMap& empty_tiles() noexcept;
  // The map for writing: made private first when another surface shares it.
  TileMap& tiles_mut();

  PixelFormat format_;
  std::array<std::uint8_t, 20> default_{};  // the largest pixel is 20 bytes
  // Null until the first tile is stored. Never written while shared.
  std::shared_ptr<TileMap> map_;
};

// Whether the two surfaces read their tiles from one map (a surface and its
// unwritten copies; two surfaces that never held a tile also count), so
// their tile keys and buffers are the same without comparing them.
inline bool surface_shares_tiles(const Surface& a, const Surface& b) noexcept {
  return a.tile_map_identity() == b.tile_map_identity();
}

// A new surface whose default pixel is all zero bytes, without tiles.
Surface surface_new(PixelFormat format);
// A new surface whose default pixel is `samples` encoded into a zeroed
// pixel (missing samples stay zero, extra ones are ignored), without tiles.
Surface surface_new_with_default(PixelFormat format, std::span<const float> samples);
// The default pixel decoded sample by sample.
std::vector<float> surface_default_pixel_f32(const Surface& surface);

// A fresh tile of the format filled with `pixel` (pixel_size bytes): zeroed
// memory, filled only when some byte of the pixel is not zero.
TileBuffer make_filled_tile(PixelFormat format, std::span<const std::uint8_t> pixel);

// Writable bytes of tile (tx, ty): created from the default pixel when
// absent, copied first when its buffer is visible to anything else.
std::span<std::uint8_t> surface_tile_mut(Surface& surface, std::int32_t tx, std::int32_t ty);

// Writes the first min(size, sample_count) samples of pixel (x, y).
void surface_set_pixel_f32(Surface& surface, std::int32_t x, std::int32_t y,
                           std::span<const float> values);
// Reads up to min(size, sample_count) samples of pixel (x, y) into out.
void surface_pixel_f32(const Surface& surface, std::int32_t x, std::int32_t y,
                       std::span<float> out);

// Union of the rects of the stored tiles; (0, 0, 0, 0) without tiles.
Rect surface_tile_bounds(const Surface& surface);
// Whether a stored tile lies in the tile range of the rect.
bool surface_has_tiles_in(const Surface& surface, Rect rect);
// Bounds of the pixels that differ (bytewise) from the default pixel;
// (0, 0, 0, 0) when there are none.
Rect surface_content_bounds(const Surface& surface);

// surface_content_bounds remembered per tile map, for callers that ask again
// and again about surfaces that mostly stay the same (inspection of the open
// document). An entry holds its map, so the map cannot be changed in place
// while it is remembered: a surface that writes to it copies it first and
// gets a new map. Entries not asked for since the last sweep are dropped by
// the next one. Not thread-safe: one owner.
class ContentBoundsCache {
 public:
  Rect content_bounds(const Surface& surface);
  // Drops the entries no call asked for since the previous sweep.
  void sweep();
  // Drops the entries whose tiles no surface holds any more (cheap: for
  // each frame, so a closed document's tiles are not kept).
  void drop_unshared();
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<const TileMap> map;
    PixelFormat format;
    std::array<std::uint8_t, 20> default_pixel;
    Rect bounds;
    bool used = true;
  };
  std::map<const void*, Entry> entries_;
};

// Removes the tiles that hold nothing but default pixels.
void surface_drop_default_tiles(Surface& surface);
// A new surface with the content inside `rect` moved by (dx, dy). `rect`
// must hold every pixel that differs from the default pixel.
Surface surface_translated(const Surface& src, std::int32_t dx, std::int32_t dy, Rect rect);
// Removes and returns every tile position of the rect's tile range, row by
// row; absent positions get one shared default-filled tile.
std::vector<std::pair<TileKey, TileBuffer>> surface_take_tiles(Surface& surface, Rect rect);
// Same format, default pixel, tile keys and tile bytes.
bool surface_eq(const Surface& a, const Surface& b);

inline bool operator==(const Surface& a, const Surface& b) {
  return surface_eq(a, b);
}

}  // namespace av::raster
