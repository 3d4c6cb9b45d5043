#include "compose/content_bounds.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/saturate.h"
#include "raster/surface.h"

namespace av::compose {

namespace {

constexpr std::size_t kSweepAbove = 65536;

struct TileBounds {
  std::uint16_t x0, y0, x1, y1;
};

struct Entry {
  raster::WeakTileBuffer tile;  // tells a new tile at a reused address apart
  std::vector<std::uint8_t> pattern;
  std::optional<TileBounds> bounds;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;
};

Cache& cache() {
  static Cache* c = new Cache();  // lives for the whole process
  return *c;
}

// Bounds of the pixels of one tile that differ from the pattern.
std::optional<TileBounds> scan_tile(const std::uint8_t* data, std::size_t size,
                                    const std::vector<std::uint8_t>& pattern) {
  const std::size_t ps = pattern.size();
  const std::size_t row_bytes = ps * raster::kTileSize;
  if (ps == 0 || size < row_bytes * raster::kTileSize) return std::nullopt;
  const std::uint8_t* pat = pattern.data();
  std::int32_t x0 = raster::kTileSize, x1 = 0, y0 = -1, y1 = 0;
  for (std::int32_t y = 0; y < raster::kTileSize; ++y) {
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * row_bytes;
    std::int32_t j = 0;
    while (j < raster::kTileSize &&
           std::memcmp(row + static_cast<std::size_t>(j) * ps, pat, ps) == 0)
      ++j;
    if (j == raster::kTileSize) continue;
    std::int32_t k = raster::kTileSize - 1;
    while (k > j && std::memcmp(row + static_cast<std::size_t>(k) * ps, pat, ps) == 0) --k;
    x0 = std::min(x0, j);
    x1 = std::max(x1, k + 1);
    if (y0 < 0) y0 = y;
    y1 = y + 1;
  }
  if (y0 < 0) return std::nullopt;
  return TileBounds{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                    static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1)};
}

}  // namespace

color::Rect cached_content_bounds(const raster::Surface& surface) {
  if (surface.tile_count() == 0) return {};
  const auto dp = surface.default_pixel();
  const std::vector<std::uint8_t> pattern(dp.begin(), dp.end());

  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (c.entries.size() > kSweepAbove) {
    std::erase_if(c.entries, [](const auto& kv) { return kv.second.tile.expired(); });
  }
  bool any = false;
  color::Rect out{};
  for (const auto& [key, tile] : surface.tiles()) {
    std::optional<TileBounds> bounds;
    auto it = c.entries.find(tile.identity());
    if (it != c.entries.end() && !it->second.tile.expired() && it->second.tile.refers_to(tile) &&
        it->second.pattern == pattern) {
      bounds = it->second.bounds;
    } else {
      bounds = scan_tile(tile.data(), tile.size(), pattern);
      Entry e{tile.downgrade(), pattern, bounds};
      c.entries.insert_or_assign(tile.identity(), std::move(e));
    }
    if (!bounds) continue;
    const color::Rect tr = raster::tile_rect(key.tx, key.ty);
    const color::Rect r{core::sat_add(tr.x0, bounds->x0), core::sat_add(tr.y0, bounds->y0),
                        core::sat_add(tr.x0, bounds->x1), core::sat_add(tr.y0, bounds->y1)};
    if (!any) {
      out = r;
      any = true;
    } else {
      out.x0 = std::min(out.x0, r.x0);
      out.y0 = std::min(out.y0, r.y0);
      out.x1 = std::max(out.x1, r.x1);
      out.y1 = std::max(out.y1, r.y1);
    }
  }
  return out;
}

}  // namespace av::compose
