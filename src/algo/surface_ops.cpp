#include "algo/surface_ops.h"

#include <algorithm>
#include <cstring>

#include "core/parallel.h"
#include "raster/region.h"

namespace av::algo {

raster::Surface surface_crop(const raster::Surface& input, color::Rect rect) {
  raster::Surface out =
      raster::surface_new_with_default(input.format(), raster::surface_default_pixel_f32(input));
  const color::Rect part = color::rect_intersect(rect, raster::surface_content_bounds(input));
  if (!part.is_empty())
    raster::surface_write_region_interleaved(out, part, raster::surface_read_region_bytes(input, part));
  return out;
}

raster::Surface surface_shift_content(const raster::Surface& input, std::int32_t dx,
                                      std::int32_t dy) {
  return raster::surface_translated(input, dx, dy, raster::surface_content_bounds(input));
}

namespace {

double decode(const std::uint8_t* p, color::SampleDepth depth) {
  switch (depth) {
    case color::SampleDepth::U8:
      return p[0] / 255.0;
    case color::SampleDepth::U16: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return v / 65535.0;
    }
    default: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
  }
}

void encode(std::uint8_t* p, color::SampleDepth depth, float v) {
  switch (depth) {
    case color::SampleDepth::U8:
      p[0] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
      break;
    case color::SampleDepth::U16: {
      const auto u = static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
      std::memcpy(p, &u, 2);
      break;
    }
    default:
      std::memcpy(p, &v, 4);
  }
}

}  // namespace

std::vector<MaskFillTile> mask_fill_tiles(std::span<const color::Rect> tiles,
                                          const raster::Surface& target,
                                          std::span<const std::uint8_t> mask,
                                          color::Rect mask_rect, float opacity,
                                          const raster::Surface* weight,
                                          const MaskFillPaint& paint) {
  const color::PixelFormat fmt = target.format();
  const std::size_t bps = color::bytes_per_sample(fmt.sample);
  const std::size_t colours = color::channel_count(fmt.mode);
  const std::size_t samples = colours + (fmt.alpha ? 1 : 0);
  const std::size_t px_bytes = samples * bps;
  const std::size_t mw = mask_rect.width();
  auto mask_at = [&](std::int64_t x, std::int64_t y) -> std::uint8_t {
    if (x < mask_rect.x0 || x >= mask_rect.x1 || y < mask_rect.y0 || y >= mask_rect.y1) return 0;
    const std::size_t i = static_cast<std::size_t>(y - mask_rect.y0) * mw +
                          static_cast<std::size_t>(x - mask_rect.x0);
    return i < mask.size() ? mask[i] : 0;
  };
  std::vector<std::optional<MaskFillTile>> results(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t t) {
    const color::Rect T = tiles[t];
    bool any = false;
    for (std::int64_t y = T.y0; y < T.y1 && !any; ++y)
      for (std::int64_t x = T.x0; x < T.x1 && !any; ++x) any = mask_at(x, y) != 0;
    if (!any) return;
    MaskFillTile out{T, raster::surface_read_region_bytes(target, T)};
    std::vector<float> w;
    if (weight) w = raster::surface_read_region_f32(*weight, T);
    const std::size_t wk = weight ? weight->sample_count() : 0;
    const std::size_t tw = T.width();
    for (std::int64_t y = T.y0; y < T.y1; ++y)
      for (std::int64_t x = T.x0; x < T.x1; ++x) {
        const std::uint8_t m = mask_at(x, y);
        if (m == 0) continue;
        const std::size_t i = static_cast<std::size_t>(y - T.y0) * tw + static_cast<std::size_t>(x - T.x0);
        float k = 1.0f;
        if (weight) k = i * wk < w.size() ? w[i * wk] : 0.0f;
        const float s = static_cast<float>(m) / 255.0f * opacity * k;
        if (!(s > 0.0f)) continue;
        std::uint8_t* p = out.bytes.data() + i * px_bytes;
        if (!paint.colour) {
          if (!fmt.alpha) continue;
          const float a = static_cast<float>(decode(p + colours * bps, fmt.sample));
          if (s < 1.0f && (1.0f - s) * a > 0.0f) {
            encode(p + colours * bps, fmt.sample, (1.0f - s) * a);
          } else {
            std::fill(p, p + px_bytes, 0);
          }
        } else {
          for (std::size_t c = 0; c < colours; ++c) {
            const float v = static_cast<float>(decode(p + c * bps, fmt.sample));
            const float target_v = c < paint.colour->size() ? (*paint.colour)[c] : 0.0f;
            encode(p + c * bps, fmt.sample, v + (target_v - v) * s);
          }
        }
      }
    results[t] = std::move(out);
  });
  std::vector<MaskFillTile> out;
  for (auto& r : results)
    if (r) out.push_back(std::move(*r));
  return out;
}

}  // namespace av::algo
