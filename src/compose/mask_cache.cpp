#include "compose/mask_cache.h"
#include "core/siphash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "cms/icc_writer.h"
#include "compose/context.h"
#include "compose/masks.h"
#include "core/saturate.h"
#include "doc/layer.h"
#include "doc/path.h"
#include "raster/surface.h"

namespace av::compose {

namespace {

// Byte sink of the cache key (little-endian fields).
struct KeyBytes {
  std::vector<std::uint8_t> bytes;
  template <typename T>
  void put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes.insert(bytes.end(), b, b + sizeof(T));
  }
  void text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0xFF);
  }
};

std::string samples_text(const std::vector<float>& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    // The bit pattern: distinct values give distinct text.
    out += std::to_string(std::bit_cast<std::uint32_t>(v[i]));
  }
  out += ']';
  return out;
}

std::uint64_t mask_key(const doc::Layer& layer, color::Rect canvas) {
  KeyBytes k;
  k.put<std::uint64_t>(layer.id);
  k.put<std::int32_t>(canvas.x0);
  k.put<std::int32_t>(canvas.y0);
  k.put<std::int32_t>(canvas.x1);
  k.put<std::int32_t>(canvas.y1);
  k.text(layer.vector_mask ? "Some(" + doc::to_text(*layer.vector_mask) + ")"
                           : std::string("None"));
  if (layer.mask) {
    const doc::Mask& m = *layer.mask;
    k.put<std::uint8_t>(m.enabled ? 1 : 0);
    k.put<float>(m.density);
    k.put<float>(m.feather);
    k.text(samples_text(raster::surface_default_pixel_f32(m.surface)));
    for (const auto& [key, tile] : m.surface.tiles()) {
      k.put<std::int32_t>(key.tx);
      k.put<std::int32_t>(key.ty);
      k.put<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tile.identity()));
    }
  }
  return core::siphash(1, 3, 0, 0, k.bytes);
}

std::uint64_t surface_bytes(const raster::Surface& s) {
  std::uint64_t total = 0;
  for (const auto& [key, tile] : s.tiles()) total += tile.size();
  return total;
}

struct Entry {
  std::optional<raster::Surface> surface;
  std::optional<raster::Surface> kept;  // the raster mask the key names
  std::uint64_t size = 0;
  std::uint64_t stamp = 0;
};

struct Cell {
  std::once_flag once;
  std::optional<raster::Surface> result;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, Entry, SeededKeyHash> entries{16,
                                                                  SeededKeyHash{fresh_hash_seed()}};
  std::unordered_map<std::uint64_t, std::weak_ptr<Cell>, SeededKeyHash> building{
      16, SeededKeyHash{fresh_hash_seed()}};
  std::uint64_t counter = 0;
  std::uint64_t total = 0;
  std::uint64_t generation = 0;

  void bump() {
    if (counter != UINT64_MAX) ++counter;
  }
};

Cache& cache() {
  static Cache* c = new Cache();  // lives for the whole process
  return *c;
}

bool qualifies(const doc::Layer& layer) {
  if (layer.vector_mask && layer.vector_mask->enabled) return true;
  return layer.mask && layer.mask->enabled && std::isfinite(layer.mask->feather) &&
         layer.mask->feather > 0.0f;
}

// Bakes the mask and stores it unless the cache was cleared meanwhile or it
// is too large.
std::optional<raster::Surface> build_feathered_mask(const doc::Layer& layer, color::Rect canvas,
                                                    std::uint64_t key, std::uint64_t generation) {
  raster::Surface baked = bake_feathered_mask(layer, canvas);
  const std::uint64_t size = surface_bytes(baked);
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  if (size > kMaskCacheMaxBytes || c.generation != generation) return baked;
  if (auto it = c.entries.find(key); it != c.entries.end()) {
    c.total -= std::min(c.total, it->second.size);
    c.entries.erase(it);
  }
  while (!c.entries.empty() &&
         (c.entries.size() > kMaskCacheMaxEntries - 1 || c.total > kMaskCacheMaxBytes - size)) {
    auto oldest = std::min_element(
        c.entries.begin(), c.entries.end(),
        [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
    c.total -= std::min(c.total, oldest->second.size);
    c.entries.erase(oldest);
  }
  c.total += size;
  c.bump();
  Entry e;
  e.surface = baked;
  if (layer.mask) e.kept = layer.mask->surface;
  e.size = size;
  e.stamp = c.counter;
  c.entries.insert_or_assign(key, std::move(e));
  return baked;
}

}  // namespace

std::optional<raster::Surface> feathered_mask_surface(const doc::Layer& layer, color::Rect canvas) {
  if (!qualifies(layer)) return std::nullopt;
  const std::uint64_t key = mask_key(layer, canvas);
  Cache& c = cache();
  std::shared_ptr<Cell> cell;
  std::uint64_t generation;
  {
    std::lock_guard lock(c.mutex);
    c.bump();
    if (auto it = c.entries.find(key); it != c.entries.end() && it->second.surface) {
      it->second.stamp = c.counter;
      return *it->second.surface;
    }
    generation = c.generation;
    std::erase_if(c.building, [](const auto& kv) { return kv.second.expired(); });
    if (auto it = c.building.find(key); it != c.building.end()) cell = it->second.lock();
    if (!cell) {
      cell = std::make_shared<Cell>();
      c.building.insert_or_assign(key, cell);
    }
  }
  std::call_once(cell->once,
                 [&] { cell->result = build_feathered_mask(layer, canvas, key, generation); });
  return cell->result;
}

std::uint64_t mask_cache_clear() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  const std::uint64_t total = c.total;
  c.entries.clear();
  c.counter = 0;
  c.total = 0;
  ++c.generation;
  return total;
}

std::uint64_t mask_cache_bytes() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.total;
}

std::size_t mask_cache_entry_count() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.entries.size();
}

void box_blur3(std::span<float> plane, std::size_t width, std::size_t height, float sigma) {
  if (width == 0 || height == 0 || !(sigma > 0.0f)) return;
  const float bw = std::floor(std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f));
  const std::size_t w = core::saturating_cast<std::size_t>(bw);
  const std::size_t r = w / 2;
  if (r == 0) return;
  if (plane.size() / width < height) return;  // a plane too short for its size is left alone
  std::vector<float> scratch;
  box_blur_lines(scratch, r, plane, width, height,
                 [width](std::size_t l, std::size_t p) { return l * width + p; });
  box_blur_lines(scratch, r, plane, height, width,
                 [width](std::size_t l, std::size_t p) { return p * width + l; });
}

}  // namespace av::compose
