#include "raster/rgba_read.h"

#include <cstring>
#include <vector>

#include "core/checked.h"
#include "core/contract.h"
#include "raster/sample_loops.h"
#include "raster/tile_walk.h"

namespace av::raster {

using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;
using detail::buffer_index;
using detail::tile_offset;
using detail::walk_tiles;

static_assert(sizeof(Rgba) == 4 * sizeof(float), "quadruples are packed floats");
static_assert(sizeof(Rgba8) == 4, "8-bit pixels are packed bytes");

namespace {

constexpr PixelFormat kRgbaU8{ColorMode::Rgb, SampleDepth::U8, true};
constexpr PixelFormat kGrayAlphaU8{ColorMode::Grayscale, SampleDepth::U8, true};
// Converting into this format gives exactly pixel_to_rgba.
constexpr PixelFormat kRgbaF32{ColorMode::Rgb, SampleDepth::F32, true};

void require_room(std::size_t have, Rect rect) {
  core::require(have >= core::checked_size(rect.width(), rect.height()), core::kIndexOutOfRange);
}

Rgba default_rgba(const Surface& surface) {
  return pixel_to_rgba(surface.format(), surface_default_pixel_f32(surface));
}

// Converts one row segment of `count` pixels of a stored tile to RGBA f32.
class RowToRgba {
 public:
  explicit RowToRgba(PixelFormat format)
      : format_(format),
        rgb_with_alpha_(format.alpha &&
                        (format.mode == ColorMode::Rgb || format.mode == ColorMode::Indexed ||
                         format.mode == ColorMode::Multichannel)),
        converter_(format, kRgbaF32),
        samples_(kTileSize * color::sample_count(format)) {}

  void convert(const std::uint8_t* src, std::size_t count, float* dst) {
    if (rgb_with_alpha_) {
      // RGB-like channels and alpha pass through unchanged: the RGBA floats
      // are the decoded samples themselves ((r, g, b, a) / 255 for 8-bit).
      detail::decode_run(format_.sample, src, dst, count * 4);
      return;
    }
    if (format_ == kGrayAlphaU8) {
      // (g, a) -> (g/255, g/255, g/255, a/255).
      float* ga = samples_.data();
      detail::decode_u8_run(src, ga, count * 2);
      for (std::size_t i = 0; i < count; ++i) {
        const float g = ga[2 * i], a = ga[2 * i + 1];
        dst[4 * i] = g, dst[4 * i + 1] = g, dst[4 * i + 2] = g, dst[4 * i + 3] = a;
      }
      return;
    }
    const std::size_t n = color::sample_count(format_);
    detail::decode_run(format_.sample, src, samples_.data(), count * n);
    for (std::size_t i = 0; i < count; ++i)
      converter_.convert(samples_.data() + i * n, dst + 4 * i);
  }

 private:
  PixelFormat format_;
  bool rgb_with_alpha_;
  PixelConverter converter_;
  std::vector<float> samples_;  // one tile row of decoded samples
};

}  // namespace

namespace {

// Walks the tiles under `rect` into `out` (row-major, rect.width() pixels a
// row): parts without a stored tile get `fill`; each stored row segment of n
// pixels goes through row(source bytes, n, destination).
template <typename Px, typename Row>
void read_rows(const Surface& surface, Rect rect, Px* out, const Px& fill, Row&& row) {
  const std::size_t p = surface.pixel_size();
  const std::size_t w = rect.width();
  walk_tiles(rect, [&](std::int32_t tx, std::int32_t ty, const Rect& part) {
    const std::size_t pw = part.width();
    Px* dst = out + buffer_index(rect, part.x0, part.y0);
    const TileBuffer* tile = surface.find_tile(tx, ty);
    if (!tile) {
      for (std::int32_t y = part.y0; y < part.y1; ++y, dst += w) std::fill_n(dst, pw, fill);
      return;
    }
    std::size_t off = tile_offset(part.x0, part.y0, p);
    const std::size_t span = pw * p + (part.height() - 1) * kTileSize * p;
    core::require(off <= tile->size() && span <= tile->size() - off, core::kIndexOutOfRange);
    for (std::int32_t y = part.y0; y < part.y1; ++y, dst += w, off += kTileSize * p)
      row(tile->data() + off, pw, dst);
  });
}

}  // namespace

void surface_read_region_rgba_f32(const Surface& surface, Rect rect, std::span<Rgba> out) {
  if (rect.is_empty()) return;
  require_room(out.size(), rect);
  const Rgba def = default_rgba(surface);
  RowToRgba rows(surface.format());
  read_rows(surface, rect, out.data(), def, [&](const std::uint8_t* src, std::size_t n, Rgba* dst) {
    rows.convert(src, n, dst->data());
  });
}

void surface_read_region_rgba_into(const Surface& surface, Rect rect, std::span<Rgba8> out) {
  if (rect.is_empty()) return;
  require_room(out.size(), rect);
  const Rgba def = default_rgba(surface);
  const Rgba8 def8{color::encode_u8(def[0]), color::encode_u8(def[1]), color::encode_u8(def[2]),
                   color::encode_u8(def[3])};
  const bool copy = surface.format() == kRgbaU8;
  RowToRgba rows(surface.format());
  std::vector<Rgba> scratch;  // one row segment as f32, reused
  read_rows(surface, rect, out.data(), def8,
            [&](const std::uint8_t* src, std::size_t n, Rgba8* dst) {
              if (copy) {  // stored RGBA 8-bit is already the result
                std::memcpy(dst->data(), src, n * 4);
                return;
              }
              scratch.resize(n);
              rows.convert(src, n, scratch.data()->data());
              detail::encode_u8_run(scratch.data()->data(), dst->data(), n * 4);
            });
}

Rgba surface_pixel_rgba(const Surface& surface, std::int32_t x, std::int32_t y) {
  float samples[kMaxSamples] = {};
  const std::span<float> px(samples, surface.sample_count());
  surface_pixel_f32(surface, x, y, px);
  return pixel_to_rgba(surface.format(), px);
}

}  // namespace av::raster
