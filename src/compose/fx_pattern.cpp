#include "compose/fx_pattern.h"

#include <cmath>
#include <limits>

#include "core/checked.h"
#include "core/saturate.h"
#include "doc/document_records.h"
#include "doc/records.h"
#include "raster/rgba_read.h"

namespace av::compose {
namespace pattern {

Rgba Tile::sample(double u, double v) const noexcept {
  if (width <= 0 || height <= 0) return {0.0f, 0.0f, 0.0f, 0.0f};
  const double x = u - 0.5;
  const double y = v - 0.5;
  const double fx0 = std::floor(x);
  const double fy0 = std::floor(y);
  const float fx = static_cast<float>(x - fx0);
  const float fy = static_cast<float>(y - fy0);
  // Reduced into the tile first so that the neighbour + 1 cannot overflow.
  auto wrap = [](std::int64_t i, std::int64_t n) {
    const std::int64_t r = i % n;
    return r < 0 ? r + n : r;
  };
  const std::int64_t ix = wrap(core::saturating_cast<std::int64_t>(fx0), width);
  const std::int64_t iy = wrap(core::saturating_cast<std::int64_t>(fy0), height);
  const std::int64_t ix1 = ix + 1 == width ? 0 : ix + 1;
  const std::int64_t iy1 = iy + 1 == height ? 0 : iy + 1;
  const float weights[4] = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
  const std::int64_t xs[4] = {ix, ix1, ix, ix1};
  const std::int64_t ys[4] = {iy, iy, iy1, iy1};
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    if (weights[k] == 0.0f) continue;
    const Rgba& p = pixels[static_cast<std::size_t>(ys[k] * width + xs[k])];
    for (int c = 0; c < 4; ++c) acc[c] += p[c] * weights[k];
  }
  const float a = acc[3];
  if (!(a > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {acc[0] / a, acc[1] / a, acc[2] / a, a < 1.0f ? a : 1.0f};
}

}  // namespace pattern

std::optional<pattern::Tile> pattern_tile_from_pattern(const doc::Pattern& p) {
  if (p.width == 0 || p.height == 0) return std::nullopt;
  // A pattern wider or taller than the coordinate range cannot be read.
  constexpr std::uint32_t kMaxSide =
      static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (p.width > kMaxSide || p.height > kMaxSide) return std::nullopt;
  pattern::Tile tile;
  tile.width = p.width;
  tile.height = p.height;
  tile.pixels.resize(core::checked_size(p.width, p.height));
  const color::Rect rect{0, 0, static_cast<std::int32_t>(p.width),
                         static_cast<std::int32_t>(p.height)};
  raster::surface_read_region_rgba_f32(p.surface, rect, tile.pixels);
  for (Rgba& px : tile.pixels) {
    px[0] *= px[3];
    px[1] *= px[3];
    px[2] *= px[3];
  }
  return tile;
}

PatternCache::PatternCache(const std::vector<doc::Pattern>* patterns, std::uint64_t budget)
    : patterns_(patterns), budget_(budget) {}

std::shared_ptr<const pattern::Tile> PatternCache::get(std::string_view id, std::string_view name) {
  if (!patterns_) return nullptr;
  const doc::Pattern* p = doc::find_pattern(*patterns_, id, name);
  if (!p || p->width == 0 || p->height == 0) return nullptr;
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(p);
    if (it != slots_.end()) {
      slot = it->second;
    } else {
      const auto bytes = core::checked_product(p->width, p->height, 16u);
      if (slots_.size() < kMaxSlots && bytes && used_ <= budget_ && *bytes <= budget_ - used_) {
        slot = std::make_shared<Slot>();
        used_ += *bytes;
        slots_.emplace(p, slot);
      }
    }
  }
  if (!slot) {
    auto tile = pattern_tile_from_pattern(*p);
    if (!tile) return nullptr;
    return std::make_shared<const pattern::Tile>(std::move(*tile));
  }
  std::call_once(slot->once, [&] {
    if (auto tile = pattern_tile_from_pattern(*p))
      slot->tile = std::make_shared<const pattern::Tile>(std::move(*tile));
  });
  return slot->tile;
}

std::shared_ptr<const pattern::Tile> find_pattern_tile(PatternCache* store, std::string_view id,
                                                       std::string_view name) {
  return store ? store->get(id, name) : nullptr;
}

}  // namespace av::compose
