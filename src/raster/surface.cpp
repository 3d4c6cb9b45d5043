#include "raster/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/contract.h"
#include "raster/surface_internal.h"

namespace av::raster {

using detail::sat_add;
using detail::tile_of;

namespace {

// 256 copies of the default pixel: one tile row, for row-wise comparisons.
std::vector<std::uint8_t> default_row(const Surface& s) {
  const std::size_t p = s.pixel_size();
  std::vector<std::uint8_t> row(p * kTileSize);
  detail::fill_pixels(row.data(), kTileSize, s.default_pixel().data(), p);
  return row;
}

// True when every whole pixel of the buffer equals the default pixel (also
// for a buffer without a whole pixel). A trailing partial pixel is ignored.
bool holds_only_default(const TileBuffer& tile, std::span<const std::uint8_t> def,
                        const std::vector<std::uint8_t>& row) {
  const std::size_t p = def.size();
  const std::size_t whole = tile.size() / p * p;
  const std::uint8_t* data = tile.data();
  std::size_t off = 0;
  for (; off + row.size() <= whole; off += row.size())
    if (std::memcmp(data + off, row.data(), row.size()) != 0) return false;
  for (; off < whole; off += p)
    if (std::memcmp(data + off, def.data(), p) != 0) return false;
  return true;
}

}  // namespace

Surface surface_new(PixelFormat format) {
  return Surface(format);
}

Surface surface_new_with_default(PixelFormat format, std::span<const float> samples) {
  Surface s(format);
  color::encode_samples_f32(format, samples,
                            std::span<std::uint8_t>(s.default_.data(), s.pixel_size()));
  return s;
}

std::vector<float> surface_default_pixel_f32(const Surface& surface) {
  const std::size_t n = surface.sample_count();
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = color::decode_sample_f32(surface.default_pixel(), surface.format().sample, i);
  return out;
}

TileBuffer make_filled_tile(PixelFormat format, std::span<const std::uint8_t> pixel) {
  const std::size_t p = color::pixel_size(format);
  core::require(pixel.size() >= p, core::kIndexOutOfRange);
  TileBuffer tile = TileBuffer::zeroed(tile_byte_size(format));
  const bool any = std::any_of(pixel.begin(), pixel.begin() + static_cast<std::ptrdiff_t>(p),
                               [](std::uint8_t b) { return b != 0; });
  if (any) detail::fill_pixels(tile.make_mut().data(), kTilePixels, pixel.data(), p);
  return tile;
}

const TileMap& Surface::empty_tiles() noexcept {
  static const TileMap empty;
  return empty;
}

TileMap& Surface::tiles_mut() {
  if (!map_) {
    map_ = std::make_shared<TileMap>();
  } else if (map_.use_count() != 1) {
    // Another surface reads this map: take a private copy of the entries.
    // Their buffers are now held by both maps, so writing one of them
    // through this surface copies it first.
    map_ = std::make_shared<TileMap>(*map_);
  } else {
    // Sole owner. The count is read relaxed; the fence orders this
    // surface's writes after everything a former co-owner did with the map
    // before it let go of it.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *map_;
}

Rect ContentBoundsCache::content_bounds(const Surface& surface) {
  if (!surface.map_ || surface.map_->empty()) return surface_content_bounds(surface);
  auto it = entries_.find(surface.map_.get());
  if (it != entries_.end() && it->second.format == surface.format_ &&
      it->second.default_pixel == surface.default_) {
    it->second.used = true;
    return it->second.bounds;
  }
  const Rect bounds = surface_content_bounds(surface);
  entries_.insert_or_assign(surface.map_.get(),
                            Entry{surface.map_, surface.format_, surface.default_, bounds, true});
  return bounds;
}

void ContentBoundsCache::drop_unshared() {
  std::erase_if(entries_, [](const auto& item) { return item.second.map.use_count() == 1; });
}

void ContentBoundsCache::sweep() {
  std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
  for (auto& [key, entry] : entries_) entry.used = false;
}

std::span<std::uint8_t> surface_tile_mut(Surface& surface, std::int32_t tx, std::int32_t ty) {
  const TileKey key{tx, ty};
  TileMap& tiles = surface.tiles_mut();
  auto it = tiles.lower_bound(key);
  if (it == tiles.end() || it->first != key)
    it = tiles.emplace_hint(it, key, make_filled_tile(surface.format_, surface.default_pixel()));
  return it->second.make_mut();
}

void surface_set_pixel_f32(Surface& surface, std::int32_t x, std::int32_t y,
                           std::span<const float> values) {
  std::span<std::uint8_t> tile = surface_tile_mut(surface, tile_of(x), tile_of(y));
  const std::size_t offset =
      (static_cast<std::size_t>(y & 255) * kTileSize + static_cast<std::size_t>(x & 255)) *
      surface.pixel_size();
  core::require(offset <= tile.size(), core::kIndexOutOfRange);
  color::encode_samples_f32(surface.format(), values, tile.subspan(offset));
}

void surface_pixel_f32(const Surface& surface, std::int32_t x, std::int32_t y,
                       std::span<float> out) {
  const std::size_t n = std::min(out.size(), surface.sample_count());
  if (n == 0) return;
  const color::SampleDepth depth = surface.format().sample;
  if (const TileBuffer* tile = surface.find_tile(tile_of(x), tile_of(y))) {
    const std::size_t s =
        (static_cast<std::size_t>(y & 255) * kTileSize + static_cast<std::size_t>(x & 255)) *
        surface.sample_count();
    for (std::size_t i = 0; i < n; ++i)
      out[i] = color::decode_sample_f32(tile->bytes(), depth, s + i);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = color::decode_sample_f32(surface.default_pixel(), depth, i);
  }
}

Rect surface_tile_bounds(const Surface& surface) {
  Rect acc{};
  for (const auto& [key, tile] : surface.tiles())
    acc = color::rect_unite(acc, tile_rect(key.tx, key.ty));
  return acc;
}

bool surface_has_tiles_in(const Surface& surface, Rect rect) {
  if (rect.is_empty() || surface.tiles().empty()) return false;
  const std::int32_t tx0 = tile_of(rect.x0), tx1 = tile_of(rect.x1 - 1);
  const std::int32_t ty0 = tile_of(rect.y0), ty1 = tile_of(rect.y1 - 1);
  const std::uint64_t positions =
      static_cast<std::uint64_t>(tx1 - tx0 + 1) * static_cast<std::uint64_t>(ty1 - ty0 + 1);
  if (positions > surface.tiles().size()) {
    // A range larger than the map: asking each stored key gives the same
    // answer with fewer lookups.
    for (const auto& [key, tile] : surface.tiles())
      if (key.tx >= tx0 && key.tx <= tx1 && key.ty >= ty0 && key.ty <= ty1) return true;
    return false;
  }
  for (std::int32_t ty = ty0; ty <= ty1; ++ty)
    for (std::int32_t tx = tx0; tx <= tx1; ++tx)
      if (surface.find_tile(tx, ty)) return true;
  return false;
}

Rect surface_content_bounds(const Surface& surface) {
  const TileMap& tiles = surface.tiles();
  if (tiles.empty()) return Rect{};
  std::int32_t min_tx = INT32_MAX, max_tx = INT32_MIN, min_ty = INT32_MAX, max_ty = INT32_MIN;
  for (const auto& [key, tile] : tiles) {
    min_tx = std::min(min_tx, key.tx);
    max_tx = std::max(max_tx, key.tx);
    min_ty = std::min(min_ty, key.ty);
    max_ty = std::max(max_ty, key.ty);
  }
  // Outer ring of the key grid first: those tiles set wide bounds early,
  // and most inner tiles then lie inside them and need no scan.
  struct Entry {
    std::int64_t ring;
    const TileMap::value_type* item;
  };
  std::vector<Entry> order;
  order.reserve(tiles.size());
  for (const auto& item : tiles) {
    const std::int64_t tx = item.first.tx, ty = item.first.ty;
    const std::int64_t d =
        std::min(std::min(tx - min_tx, max_tx - tx), std::min(ty - min_ty, max_ty - ty));
    order.push_back(Entry{d, &item});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& a, const Entry& b) { return a.ring < b.ring; });

  const std::size_t p = surface.pixel_size();
  const std::span<const std::uint8_t> def = surface.default_pixel();
  const std::vector<std::uint8_t> row = default_row(surface);
  const std::size_t row_bytes = row.size();
  Rect acc{};
  for (const Entry& e : order) {
    const Rect tr = tile_rect(e.item->first.tx, e.item->first.ty);
    if (!acc.is_empty() && tr.x0 >= acc.x0 && tr.y0 >= acc.y0 && tr.x1 <= acc.x1 && tr.y1 <= acc.y1)
      continue;
    const TileBuffer& tile = e.item->second;
    const std::size_t rows = tile.size() / row_bytes;
    if (rows == 0) continue;
    std::size_t min_x = kTileSize, max_x = 0, first = 0, last = 0;
    bool found = false;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint8_t* line = tile.data() + r * row_bytes;
      if (std::memcmp(line, row.data(), row_bytes) == 0) continue;
      std::size_t cl = 0;
      while (std::memcmp(line + cl * p, def.data(), p) == 0) ++cl;
      std::size_t cr = kTileSize - 1;
      while (std::memcmp(line + cr * p, def.data(), p) == 0) --cr;
      min_x = std::min(min_x, cl);
      max_x = std::max(max_x, cr + 1);
      if (!found) first = r;
      found = true;
      last = r + 1;
    }
    if (!found) continue;
    const Rect content{sat_add(tr.x0, static_cast<std::int64_t>(min_x)),
                       sat_add(tr.y0, static_cast<std::int64_t>(first)),
                       sat_add(tr.x0, static_cast<std::int64_t>(max_x)),
                       sat_add(tr.y0, static_cast<std::int64_t>(last))};
    acc = color::rect_unite(acc, content);
  }
  return acc;
}

void surface_drop_default_tiles(Surface& surface) {
  if (surface.tiles().empty()) return;
  const std::vector<std::uint8_t> row = default_row(surface);
  const std::span<const std::uint8_t> def = surface.default_pixel();
  // Found first without writing, so that a shared map is only made private
  // when something is dropped.
  std::vector<TileKey> drop;
  for (const auto& [key, tile] : surface.tiles())
    if (holds_only_default(tile, def, row)) drop.push_back(key);
  if (drop.empty()) return;
  TileMap& tiles = surface.tiles_mut();
  for (const TileKey& key : drop) tiles.erase(key);
}

Surface surface_translated(const Surface& src, std::int32_t dx, std::int32_t dy, Rect rect) {
  Surface out(src.format_);
  out.default_ = src.default_;

  if ((dx & 255) == 0 && (dy & 255) == 0) {
    // Whole tiles move: every carried buffer is shared, nothing is copied.
    const std::int32_t kx = dx >> kTileShift, ky = dy >> kTileShift;
    for (const auto& [key, tile] : src.tiles()) {
      if (color::rect_intersect(tile_rect(key.tx, key.ty), rect).is_empty()) continue;
      // Later entries win when saturation lands two on one key.
      out.tiles_mut().insert_or_assign(TileKey{sat_add(key.tx, kx), sat_add(key.ty, ky)}, tile);
    }
    return out;
  }

  const std::size_t p = src.pixel_size();
  const Rect moved_rect = detail::shifted(rect, dx, dy);
  std::vector<TileKey> dest;
  for (const auto& [key, tile] : src.tiles()) {
    const Rect tr = tile_rect(key.tx, key.ty);
    if (color::rect_intersect(tr, rect).is_empty()) continue;
    const Rect d = color::rect_intersect(detail::shifted(tr, dx, dy), moved_rect);
    if (d.is_empty()) continue;
    for (std::int32_t ty = tile_of(d.y0); ty <= tile_of(d.y1 - 1); ++ty)
      for (std::int32_t tx = tile_of(d.x0); tx <= tile_of(d.x1 - 1); ++tx) dest.push_back({tx, ty});
  }
  std::sort(dest.begin(), dest.end());
  dest.erase(std::unique(dest.begin(), dest.end()), dest.end());

  const std::int32_t ndx = detail::sat_neg(dx), ndy = detail::sat_neg(dy);
  for (const TileKey& dk : dest) {
    TileBuffer dtile = make_filled_tile(src.format_, src.default_pixel());
    std::span<std::uint8_t> dbytes = dtile.make_mut();
    const Rect drect = tile_rect(dk.tx, dk.ty);
    const Rect s = detail::shifted(drect, ndx, ndy);
    const Rect c = color::rect_intersect(s, rect);
    if (!c.is_empty()) {
      for (std::int32_t ty = tile_of(c.y0); ty <= tile_of(c.y1 - 1); ++ty) {
        for (std::int32_t tx = tile_of(c.x0); tx <= tile_of(c.x1 - 1); ++tx) {
          const TileBuffer* stile = src.find_tile(tx, ty);
          if (!stile) continue;
          const Rect trect = tile_rect(tx, ty);
          const Rect o = color::rect_intersect(trect, s);
          if (o.is_empty()) continue;
          const std::size_t len = static_cast<std::size_t>(o.x1 - o.x0) * p;
          const std::int64_t scol = static_cast<std::int64_t>(o.x0) - trect.x0;
          const std::int64_t dcol = static_cast<std::int64_t>(o.x0) + dx - drect.x0;
          for (std::int32_t y = o.y0; y < o.y1; ++y) {
            const std::int64_t srow = static_cast<std::int64_t>(y) - trect.y0;
            const std::int64_t drow = static_cast<std::int64_t>(y) + dy - drect.y0;
            if (srow < 0 || drow < 0 || scol < 0 || dcol < 0) continue;
            const std::uint64_t soff =
                (static_cast<std::uint64_t>(srow) * kTileSize + static_cast<std::uint64_t>(scol)) *
                p;
            const std::uint64_t doff =
                (static_cast<std::uint64_t>(drow) * kTileSize + static_cast<std::uint64_t>(dcol)) *
                p;
            // Rows that would leave either buffer (only possible at the
            // saturated ends of the coordinate range) are skipped.
            if (soff + len > stile->size() || doff + len > dbytes.size()) continue;
            if (srow >= kTileSize || drow >= kTileSize || scol + (o.x1 - o.x0) > kTileSize ||
                dcol + (o.x1 - o.x0) > kTileSize)
              continue;
            std::memcpy(dbytes.data() + doff, stile->data() + soff, len);
          }
        }
      }
    }
    TileMap& out_tiles = out.tiles_mut();
    out_tiles.emplace_hint(out_tiles.end(), dk, std::move(dtile));
  }
  return out;
}

std::vector<std::pair<TileKey, TileBuffer>> surface_take_tiles(Surface& surface, Rect rect) {
  std::vector<std::pair<TileKey, TileBuffer>> out;
  if (rect.is_empty()) return out;
  TileBuffer shared_default;
  for (std::int32_t ty = tile_of(rect.y0); ty <= tile_of(rect.y1 - 1); ++ty) {
    for (std::int32_t tx = tile_of(rect.x0); tx <= tile_of(rect.x1 - 1); ++tx) {
      if (surface.find_tile(tx, ty)) {
        // The map is made private before a buffer leaves it, so a buffer
        // another surface still sees is taken shared, never exclusive.
        TileMap& tiles = surface.tiles_mut();
        auto it = tiles.find(TileKey{tx, ty});
        out.emplace_back(it->first, std::move(it->second));
        tiles.erase(it);
      } else {
        if (!shared_default)
          shared_default = make_filled_tile(surface.format_, surface.default_pixel());
        out.emplace_back(TileKey{tx, ty}, shared_default);
      }
    }
  }
  return out;
}

bool surface_eq(const Surface& a, const Surface& b) {
  if (!(a.format() == b.format())) return false;
  const auto da = a.default_pixel(), db = b.default_pixel();
  if (da.size() != db.size() || std::memcmp(da.data(), db.data(), da.size()) != 0) return false;
  if (surface_shares_tiles(a, b)) return true;
  if (a.tiles().size() != b.tiles().size()) return false;
  for (auto ia = a.tiles().begin(), ib = b.tiles().begin(); ia != a.tiles().end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
    const TileBuffer& ta = ia->second;
    const TileBuffer& tb = ib->second;
    if (ta.same_buffer(tb)) continue;
    if (ta.size() != tb.size()) return false;
    if (ta.size() != 0 && std::memcmp(ta.data(), tb.data(), ta.size()) != 0) return false;
  }
  return true;
}

}  // namespace av::raster
