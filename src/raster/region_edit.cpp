#include "raster/region_edit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "core/contract.h"
#include "core/parallel.h"
#include "raster/region.h"
#include "raster/sample_loops.h"
#include "raster/tile_walk.h"

namespace av::raster {

namespace {

// What a tile position ends up holding.
struct Outcome {
  enum class Kind : std::uint8_t { Keep, Drop, Store };
  Kind kind = Kind::Keep;
  TileBuffer tile;  // Store
};

// One computation: a tile position and part standing for every position
// that shares its key.
struct Job {
  TileKey key;
  Rect part;
  Outcome outcome;
};

bool holds_only(const TileBuffer& tile, const std::vector<std::uint8_t>& row) {
  const std::size_t whole = tile.size() / row.size() * row.size();
  for (std::size_t off = 0; off < whole; off += row.size())
    if (std::memcmp(tile.data() + off, row.data(), row.size()) != 0) return false;
  return true;
}

}  // namespace

void surface_rewrite_region(Surface& surface, const RegionRewrite& job,
                            const PartRewrite& compute) {
  if (job.region.is_empty()) return;
  const PixelFormat format = surface.format();
  const std::size_t p = surface.pixel_size();
  const std::size_t n = surface.sample_count();
  std::vector<std::uint8_t> default_row(p * kTileSize);
  detail::fill_pixels(default_row.data(), kTileSize, surface.default_pixel().data(), p);

  // Which computation serves each position. The memo holds the tiles its
  // keys name, so no identity in a key can be reused while it stands.
  struct Memo {
    std::size_t job;
    std::vector<TileBuffer> held;
  };
  std::map<std::vector<std::uintptr_t>, Memo> memo;
  std::vector<Job> jobs;
  std::vector<std::pair<TileKey, std::size_t>> positions;
  std::vector<std::uintptr_t> key;
  detail::walk_tiles(job.region, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const Rect whole = tile_rect(tx, ty);
    const bool local = color::rect_intersect(part, job.varying).is_empty();
    if (!local) {
      positions.emplace_back(TileKey{tx, ty}, jobs.size());
      jobs.push_back(Job{TileKey{tx, ty}, part, {}});
      return;
    }
    key.assign({static_cast<std::uintptr_t>(part.x0 - whole.x0),
                static_cast<std::uintptr_t>(part.y0 - whole.y0),
                static_cast<std::uintptr_t>(part.x1 - whole.x0),
                static_cast<std::uintptr_t>(part.y1 - whole.y0)});
    std::vector<TileBuffer> held;
    const TileBuffer* own = surface.find_tile(tx, ty);
    key.push_back(reinterpret_cast<std::uintptr_t>(own ? own->identity() : nullptr));
    if (own) held.push_back(*own);
    for (const Surface* input : job.inputs) {
      const TileBuffer* t = input->find_tile(tx, ty);
      key.push_back(reinterpret_cast<std::uintptr_t>(t ? t->identity() : nullptr));
      if (t) held.push_back(*t);
    }
    auto [it, fresh] = memo.try_emplace(key, Memo{jobs.size(), {}});
    if (fresh) {
      it->second.held = std::move(held);
      jobs.push_back(Job{TileKey{tx, ty}, part, {}});
    }
    positions.emplace_back(TileKey{tx, ty}, it->second.job);
  });

  core::parallel_for(jobs.size(), [&](std::size_t i) {
    Job& j = jobs[i];
    std::vector<float> samples = surface_read_region_f32(surface, j.part);
    compute(j.part, samples);
    const TileBuffer* own = surface.find_tile(j.key.tx, j.key.ty);
    TileBuffer out =
        own ? TileBuffer::copy_of(own->bytes()) : make_filled_tile(format, surface.default_pixel());
    const std::span<std::uint8_t> bytes = out.make_mut();
    const std::size_t w = j.part.width();
    const float* src = samples.data();
    for (std::int32_t y = j.part.y0; y < j.part.y1; ++y, src += w * n) {
      const std::size_t off = detail::tile_offset(j.part.x0, y, p);
      core::require(off + w * p <= bytes.size(), core::kIndexOutOfRange);
      detail::encode_run(format.sample, src, bytes.data() + off, w * n);
    }
    if (holds_only(out, default_row)) {
      j.outcome.kind = Outcome::Kind::Drop;
    } else if (own && std::memcmp(own->data(), out.data(), out.size()) == 0) {
      j.outcome.kind = Outcome::Kind::Keep;
    } else {
      j.outcome = Outcome{Outcome::Kind::Store, std::move(out)};
    }
  });

  for (const auto& [at, index] : positions) {
    const Outcome& o = jobs[index].outcome;
    if (o.kind == Outcome::Kind::Drop) {
      surface.erase_tile(at.tx, at.ty);
    } else if (o.kind == Outcome::Kind::Store) {
      surface.insert_tile(at.tx, at.ty, o.tile);
    }  // Keep: the position's own tile already holds the result
  }
}

}  // namespace av::raster
