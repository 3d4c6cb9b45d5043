#include "raster/region.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "core/checked.h"
#include "core/contract.h"
#include "raster/sample_loops.h"
#include "raster/tile_walk.h"

namespace av::raster {

using detail::buffer_index;
using detail::tile_of;
using detail::tile_offset;
using detail::walk_tiles;

namespace {

// A tile row segment of `len` bytes at `off` must lie inside the buffer.
inline void require_inside(std::size_t off, std::size_t len, std::size_t size) {
  if (off > size || len > size - off) [[unlikely]]
    core::contract_violation(core::kIndexOutOfRange);
}

void read_f32_into(const Surface& surface, Rect rect, float* out) {
  const std::size_t n = surface.sample_count();
  const std::size_t p = surface.pixel_size();
  const color::SampleDepth depth = surface.format().sample;
  // The default pixel, decoded once, as a whole tile row of floats.
  const std::vector<float> def = surface_default_pixel_f32(surface);
  std::vector<float> def_row(n * kTileSize);
  for (std::size_t i = 0; i < def_row.size(); ++i) def_row[i] = def[i % n];
  const std::size_t w = rect.width();

  walk_tiles(rect, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const std::size_t pw = part.width();
    float* dst = out + buffer_index(rect, part.x0, part.y0) * n;
    const TileBuffer* tile = surface.find_tile(tx, ty);
    if (!tile) {
      for (std::int32_t y = part.y0; y < part.y1; ++y, dst += w * n)
        std::memcpy(dst, def_row.data(), pw * n * sizeof(float));
      return;
    }
    const std::uint8_t* data = tile->data();
    const std::size_t size = tile->size();
    for (std::int32_t y = part.y0; y < part.y1; ++y, dst += w * n) {
      const std::size_t off = tile_offset(part.x0, y, p);
      require_inside(off, pw * p, size);
      detail::decode_run(depth, data + off, dst, pw * n);
    }
  });
}

}  // namespace

std::vector<float> surface_read_region_f32(const Surface& surface, Rect rect) {
  std::vector<float> out;
  surface_read_region_into(surface, rect, out);
  return out;
}

void surface_read_region_into(const Surface& surface, Rect rect, std::vector<float>& out) {
  if (rect.is_empty()) {
    out.clear();
    return;
  }
  const std::size_t count = core::checked_size(rect.width(), rect.height(), surface.sample_count());
  core::checked_size(count, sizeof(float));
  // Every element is overwritten below, so elements the array already has
  // are kept instead of being cleared and zeroed again.
  out.resize(count);
  read_f32_into(surface, rect, out.data());
}

std::vector<std::uint8_t> surface_read_region_bytes(const Surface& surface, Rect rect) {
  if (rect.is_empty()) return {};
  std::vector<std::uint8_t> out(
      core::checked_size(rect.width(), rect.height(), surface.pixel_size()));
  surface_read_region_bytes_into(surface, rect, out);
  return out;
}

void surface_read_region_bytes_into(const Surface& surface, Rect rect,
                                    std::span<std::uint8_t> out) {
  if (rect.is_empty()) return;
  const std::size_t p = surface.pixel_size();
  const std::size_t total = core::checked_size(rect.width(), rect.height(), p);
  core::require(out.size() >= total, core::kIndexOutOfRange);
  std::array<std::uint8_t, 20 * kTileSize> def_row;
  detail::fill_pixels(def_row.data(), kTileSize, surface.default_pixel().data(), p);
  const detail::StreamingScope streaming(total);
  detail::StreamWriter writer(out.data(), streaming.stream);

  // Row-major within each band of tiles, so that the flat buffer is written
  // front to back; each tile is still looked up once.
  detail::walk_tile_bands(rect, [&](std::int32_t ty, std::span<const detail::BandTile> band,
                                    std::int32_t y0, std::int32_t y1) {
    (void)ty;
    std::vector<const std::uint8_t*> srcs(band.size());
    for (std::size_t i = 0; i < band.size(); ++i) {
      const TileBuffer* tile = surface.find_tile(band[i].tx, ty);
      if (tile) {
        const std::size_t off = tile_offset(band[i].x0, y0, p);
        require_inside(off, band[i].width * p + std::size_t(y1 - y0 - 1) * kTileSize * p,
                       tile->size());
        srcs[i] = tile->data() + off;
      } else {
        srcs[i] = nullptr;
      }
    }
    // Whole rows of the rect, one after the other: the output is written
    // as one contiguous run from its first byte to its last.
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::size_t i = 0; i < band.size(); ++i) {
        const std::size_t len = band[i].width * p;
        writer.put(srcs[i] ? srcs[i] : def_row.data(), len);
        if (srcs[i]) srcs[i] += kTileSize * p;
      }
    }
  });
  writer.finish();
}

void surface_sample_row(const Surface& surface, std::int32_t y, std::int32_t x0, std::int32_t step,
                        std::size_t channel, std::span<float> out) {
  const std::size_t n = surface.sample_count();
  core::require(channel < n, core::kIndexOutOfRange);
  const color::SampleDepth depth = surface.format().sample;
  const std::int64_t st = std::max<std::int32_t>(step, 1);
  const float def = color::decode_sample_f32(surface.default_pixel(), depth, channel);
  if (surface.tiles().empty()) {
    std::fill(out.begin(), out.end(), def);
    return;
  }
  const std::int32_t ty = tile_of(y);
  const std::size_t row_base = static_cast<std::size_t>(y & 255) * kTileSize;
  std::size_t i = 0;
  std::int64_t x = x0;
  while (i < out.size()) {
    if (x > INT32_MAX) {
      // Beyond the last pixel column no tile can hold anything.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), def);
      return;
    }
    const std::int32_t tx = tile_of(static_cast<std::int32_t>(x));
    const std::int64_t tile_x0 = static_cast<std::int64_t>(tx) * kTileSize;
    const std::int64_t fits = (tile_x0 + 255 - x + st) / st;
    const std::size_t run = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<std::int64_t>(1, fits)), out.size() - i);
    const TileBuffer* tile = surface.find_tile(tx, ty);
    if (!tile) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), run, def);
    } else {
      const std::span<const std::uint8_t> bytes = tile->bytes();
      std::int64_t xx = x;
      for (std::size_t k = 0; k < run; ++k, xx += st) {
        const std::size_t idx = (row_base + static_cast<std::size_t>(xx - tile_x0)) * n + channel;
        out[i + k] = color::decode_sample_f32(bytes, depth, idx);
      }
    }
    i += run;
    x += static_cast<std::int64_t>(run) * st;
  }
}

void surface_write_region_f32(Surface& surface, Rect rect, std::span<const float> data) {
  const std::size_t n = surface.sample_count();
  const std::size_t expected = core::checked_size(rect.width(), rect.height(), n);
  if (data.size() != expected) core::contract_violation("region data length mismatch");
  if (rect.is_empty()) return;
  const std::size_t p = surface.pixel_size();
  const color::SampleDepth depth = surface.format().sample;
  const std::size_t w = rect.width();

  walk_tiles(rect, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const std::span<std::uint8_t> tile = surface_tile_mut(surface, tx, ty);
    const std::size_t pw = part.width();
    const float* src = data.data() + buffer_index(rect, part.x0, part.y0) * n;
    for (std::int32_t y = part.y0; y < part.y1; ++y, src += w * n) {
      const std::size_t off = tile_offset(part.x0, y, p);
      require_inside(off, pw * p, tile.size());
      detail::encode_run(depth, src, tile.data() + off, pw * n);
    }
  });
}

void surface_write_region_interleaved(Surface& surface, Rect rect,
                                      std::span<const std::uint8_t> data) {
  const std::size_t p = surface.pixel_size();
  const std::size_t expected = core::checked_size(rect.width(), rect.height(), p);
  if (data.size() != expected) core::contract_violation("interleaved length mismatch");
  if (rect.is_empty()) return;
  const std::size_t stride = static_cast<std::size_t>(rect.width()) * p;
  const detail::StreamingScope streaming(expected);

  walk_tiles(rect, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const std::span<std::uint8_t> tile = surface_tile_mut(surface, tx, ty);
    const std::size_t len = part.width() * p;
    const std::uint8_t* src = data.data() + buffer_index(rect, part.x0, part.y0) * p;
    std::size_t off = tile_offset(part.x0, part.y0, p);
    require_inside(off, len + (part.height() - 1) * kTileSize * p, tile.size());
    // Rows of a wholly covered tile width follow each other in the tile.
    const bool contiguous = part.width() == static_cast<std::uint32_t>(kTileSize);
    detail::StreamWriter writer(tile.data() + off, streaming.stream);
    for (std::int32_t y = part.y0; y < part.y1; ++y, src += stride, off += kTileSize * p) {
      if (!contiguous) writer.jump(tile.data() + off);
      writer.put(src, len);
    }
    writer.finish();
  });
}

Surface surface_from_interleaved_region(PixelFormat format, Rect rect,
                                        std::span<const std::uint8_t> data) {
  Surface s = surface_new(format);
  surface_write_region_interleaved(s, rect, data);
  return s;
}

void surface_fill_rect(Surface& surface, Rect rect, std::span<const float> pixel) {
  const std::size_t n = surface.sample_count();
  const std::size_t p = surface.pixel_size();
  core::require(pixel.size() >= n, core::kIndexOutOfRange);
  std::array<std::uint8_t, 20> bytes{};
  color::encode_samples_f32(surface.format(), pixel.first(n), bytes);
  if (rect.is_empty()) return;
  std::array<std::uint8_t, 20 * kTileSize> row;
  detail::fill_pixels(row.data(), kTileSize, bytes.data(), p);
  // Tiles the rect wholly covers share one solid buffer; tiles it covers in
  // part that were not stored before share one buffer per covered part, so
  // that a long, thin fill stores one buffer, not one per tile.
  TileBuffer solid;
  std::map<std::array<std::int32_t, 4>, TileBuffer> partial;

  walk_tiles(rect, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const Rect whole = tile_rect(tx, ty);
    if (part == whole) {
      if (!solid) solid = make_filled_tile(surface.format(), bytes);
      surface.insert_tile(tx, ty, solid);
      return;
    }
    const bool fresh = surface.find_tile(tx, ty) == nullptr;
    const std::array<std::int32_t, 4> local{part.x0 - whole.x0, part.y0 - whole.y0,
                                            part.x1 - whole.x0, part.y1 - whole.y0};
    if (fresh) {
      if (auto it = partial.find(local); it != partial.end()) {
        surface.insert_tile(tx, ty, it->second);
        return;
      }
    }
    const std::span<std::uint8_t> tile = surface_tile_mut(surface, tx, ty);
    const std::size_t len = part.width() * p;
    std::size_t off = tile_offset(part.x0, part.y0, p);
    require_inside(off, len + (part.height() - 1) * kTileSize * p, tile.size());
    for (std::int32_t y = part.y0; y < part.y1; ++y, off += kTileSize * p)
      std::memcpy(tile.data() + off, row.data(), len);
    if (fresh) partial.emplace(local, *surface.find_tile(tx, ty));
  });
}

TileBuffer surface_solid_tile(const Surface& surface, std::span<const float> pixel) {
  std::array<std::uint8_t, 20> bytes{};
  color::encode_samples_f32(surface.format(), pixel, bytes);
  return make_filled_tile(surface.format(), bytes);
}

void encode_u8_samples(std::span<const float> src, std::span<std::uint8_t> dst) {
  core::require(src.size() == dst.size(), "sample count mismatch");
  detail::encode_u8_run(src.data(), dst.data(), src.size());
}

}  // namespace av::raster
