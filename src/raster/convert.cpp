#include "raster/convert.h"

#include <cstring>

#include "core/contract.h"
#include "raster/pixel_convert.h"
#include "raster/sample_loops.h"
#include "raster/surface.h"

namespace av::raster {

using color::PixelFormat;

Surface surface_convert_format(const Surface& src, PixelFormat to) {
  const PixelFormat from = src.format();
  const std::vector<float> def = surface_default_pixel_f32(src);
  Surface out = surface_new_with_default(to, convert_pixel(from, to, def));

  const std::size_t src_bytes = tile_byte_size(from);
  const std::size_t dst_bytes = tile_byte_size(to);

  if (from == to) {
    // Decoding and re-encoding in the same format gives back every stored
    // byte (integer samples survive the round trip, floats are copied), so
    // a private copy of each tile is the same result.
    for (const auto& [key, tile] : src.tiles()) {
      core::require(tile.size() >= src_bytes, core::kIndexOutOfRange);
      out.insert_tile(key.tx, key.ty, TileBuffer::copy_of(tile.bytes().first(src_bytes)));
    }
    return out;
  }

  // The CMYK transforms this conversion needs are looked up once, here on
  // the calling thread.
  const PixelConverter converter(from, to);
  const std::size_t n_from = color::sample_count(from);
  const std::size_t n_to = color::sample_count(to);
  const std::size_t row_in = kTileSize * color::pixel_size(from);
  const std::size_t row_out = kTileSize * color::pixel_size(to);

  // One tile row of samples at a time; nothing is allocated per pixel.
  float in_row[kTileSize * kMaxSamples];
  float out_row[kTileSize * kMaxSamples];

  for (const auto& [key, tile] : src.tiles()) {
    core::require(tile.size() >= src_bytes, core::kIndexOutOfRange);
    // Every pixel is overwritten below, so the new tile needs no default fill.
    TileBuffer dst = TileBuffer::zeroed(dst_bytes);
    std::uint8_t* d = dst.make_mut().data();
    const std::uint8_t* s = tile.data();
    for (std::size_t row = 0; row < static_cast<std::size_t>(kTileSize); ++row) {
      detail::decode_run(from.sample, s + row * row_in, in_row, kTileSize * n_from);
      for (std::size_t px = 0; px < static_cast<std::size_t>(kTileSize); ++px)
        converter.convert(in_row + px * n_from, out_row + px * n_to);
      detail::encode_run(to.sample, out_row, d + row * row_out, kTileSize * n_to);
    }
    out.insert_tile(key.tx, key.ty, std::move(dst));
  }
  return out;
}

}  // namespace av::raster
