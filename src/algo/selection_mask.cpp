#include "algo/selection_mask.h"

#include <algorithm>
#include <cstring>

#include "core/checked.h"
#include "core/parallel.h"
#include "raster/region.h"

namespace av::algo {

namespace {

constexpr raster::PixelFormat kMaskFormat{color::ColorMode::Grayscale, color::SampleDepth::U8,
                                          false};

bool is_mask_format(raster::PixelFormat f) noexcept {
  return f.mode == color::ColorMode::Grayscale && f.sample == color::SampleDepth::U8 && !f.alpha;
}

std::size_t rect_len(color::Rect rect) {
  return rect.is_empty() ? 0 : core::checked_size(rect.width(), rect.height());
}

// Floor division by the tile size for any i32.
std::int32_t tile_of(std::int32_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(v) >> raster::kTileShift);
}

// Bytes of channel 0 over rect, each value rounded to 0..255.
std::vector<std::uint8_t> read_channel0_u8(const raster::Surface& mask, color::Rect rect) {
  const std::vector<float> f = mask_f32_from_surface(&mask, rect);
  std::vector<std::uint8_t> out(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) out[i] = coverage_to_byte(f[i]);
  return out;
}

std::optional<raster::Surface> unless_empty(raster::Surface mask) {
  if (raster::surface_content_bounds(mask).is_empty()) return std::nullopt;
  return mask;
}

}  // namespace

raster::PixelFormat selection_mask_format() noexcept {
  return kMaskFormat;
}

std::uint8_t coverage_to_byte(float v) noexcept {
  if (!(v > 0.0f)) return 0;  // NaN and negatives
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

std::vector<float> mask_f32_from_surface(const raster::Surface* mask, color::Rect rect) {
  const std::size_t n = rect_len(rect);
  if (!mask) return std::vector<float>(n, 0.0f);
  if (n == 0 || !is_mask_format(mask->format())) {
    std::vector<float> samples;
    raster::surface_read_region_into(*mask, rect, samples);
    const std::size_t k = mask->sample_count();
    if (k < 2) return samples;
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = samples[i * k];
    return out;
  }
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = static_cast<float>(i) / 255.0f;
  const std::vector<float> def = raster::surface_default_pixel_f32(*mask);
  const float d = def.empty() ? 0.0f : def[0];
  const std::size_t w = rect.width();
  std::vector<float> out(n);
  core::parallel_for(rect.height(), [&](std::size_t r) {
    const std::int32_t y = static_cast<std::int32_t>(static_cast<std::int64_t>(rect.y0) +
                                                     static_cast<std::int64_t>(r));
    float* row = out.data() + r * w;
    const std::int32_t ty = tile_of(y);
    const std::size_t in_tile_y = static_cast<std::size_t>(y - (ty << raster::kTileShift));
    std::int64_t x = rect.x0;
    while (x < rect.x1) {
      const std::int32_t tx = tile_of(static_cast<std::int32_t>(x));
      const std::int64_t tile_end =
          std::min<std::int64_t>((static_cast<std::int64_t>(tx) + 1) << raster::kTileShift, rect.x1);
      float* dst = row + (x - rect.x0);
      const std::size_t span = static_cast<std::size_t>(tile_end - x);
      if (const raster::TileBuffer* tile = mask->find_tile(tx, ty)) {
        const std::uint8_t* src = tile->data() + in_tile_y * raster::kTileSize +
                                  static_cast<std::size_t>(x - (static_cast<std::int64_t>(tx)
                                                                << raster::kTileShift));
        for (std::size_t i = 0; i < span; ++i) dst[i] = table[src[i]];
      } else {
        std::fill(dst, dst + span, d);
      }
      x = tile_end;
    }
  });
  return out;
}

std::uint8_t combine_coverage_byte(float o, float c, SelectionCombineMode mode) noexcept {
  if (mode == SelectionCombineMode::Replace) return coverage_to_byte(c);
  const float n = static_cast<float>(coverage_to_byte(c)) / 255.0f;
  switch (mode) {
    case SelectionCombineMode::Add:
      return coverage_to_byte(std::max(o, n));
    case SelectionCombineMode::Subtract:
      return coverage_to_byte(std::max(o - n, 0.0f));
    default:
      return coverage_to_byte(std::min(o, n));
  }
}

std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface* existing,
                                                         std::span<const float> coverage,
                                                         color::Rect rect,
                                                         SelectionCombineMode mode) {
  if (rect.is_empty()) return std::nullopt;
  const std::size_t n = rect_len(rect), w = rect.width();
  std::vector<float> old;
  if (mode != SelectionCombineMode::Replace) old = mask_f32_from_surface(existing, rect);
  std::vector<std::uint8_t> bytes(n);
  core::parallel_for(rect.height(), [&](std::size_t r) {
    for (std::size_t i = r * w; i < (r + 1) * w; ++i) {
      const float c = i < coverage.size() ? coverage[i] : 0.0f;
      const float o = i < old.size() ? old[i] : 0.0f;
      bytes[i] = combine_coverage_byte(o, c, mode);
    }
  });
  if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
    return std::nullopt;
  return mask_bytes_to_surface(bytes, rect);
}

raster::Surface mask_f32_to_surface(std::span<const float> coverage, color::Rect rect) {
  if (rect.is_empty()) return raster::surface_new(kMaskFormat);
  const std::size_t n = rect_len(rect), w = rect.width();
  std::vector<std::uint8_t> bytes(n);
  core::parallel_for(rect.height(), [&](std::size_t r) {
    for (std::size_t i = r * w; i < (r + 1) * w; ++i)
      bytes[i] = i < coverage.size() ? coverage_to_byte(coverage[i]) : 0;
  });
  return mask_bytes_to_surface(bytes, rect);
}

raster::Surface mask_bytes_to_surface(std::span<const std::uint8_t> bytes, color::Rect rect) {
  raster::Surface mask = raster::surface_new(kMaskFormat);
  if (rect.is_empty()) return mask;
  const std::size_t w = rect.width();
  auto byte_at = [&](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
  const std::int32_t tx0 = tile_of(rect.x0), tx1 = tile_of(rect.x1 - 1);
  const std::int32_t ty0 = tile_of(rect.y0), ty1 = tile_of(rect.y1 - 1);
  for (std::int32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::int32_t tx = tx0; tx <= tx1; ++tx) {
      const color::Rect cell = color::rect_intersect(raster::tile_rect(tx, ty), rect);
      const auto cx = static_cast<std::size_t>(static_cast<std::int64_t>(cell.x0) - rect.x0);
      const auto cy = static_cast<std::size_t>(static_cast<std::int64_t>(cell.y0) - rect.y0);
      const std::size_t cw = cell.width(), ch = cell.height();
      bool any = false;
      for (std::size_t r = 0; r < ch && !any; ++r) {
        const std::size_t base = (cy + r) * w + cx;
        for (std::size_t i = 0; i < cw; ++i) {
          if (byte_at(base + i) != 0) {
            any = true;
            break;
          }
        }
      }
      if (!any) continue;
      std::span<std::uint8_t> tile = raster::surface_tile_mut(mask, tx, ty);
      const auto ox = static_cast<std::size_t>(
          static_cast<std::int64_t>(cell.x0) - (static_cast<std::int64_t>(tx) << raster::kTileShift));
      const auto oy = static_cast<std::size_t>(
          static_cast<std::int64_t>(cell.y0) - (static_cast<std::int64_t>(ty) << raster::kTileShift));
      for (std::size_t r = 0; r < ch; ++r) {
        std::uint8_t* dst = tile.data() + (oy + r) * raster::kTileSize + ox;
        const std::size_t base = (cy + r) * w + cx;
        for (std::size_t i = 0; i < cw; ++i) dst[i] = byte_at(base + i);
      }
    }
  }
  return mask;
}

std::optional<raster::Surface> selection_combine_bytes(const raster::Surface* existing,
                                                       const ByteMask* added,
                                                       SelectionCombineMode mode) {
  const color::Rect rect = added ? added->rect : color::Rect{};
  const std::span<const std::uint8_t> bytes =
      added ? std::span<const std::uint8_t>(added->data) : std::span<const std::uint8_t>();
  const bool all_zero =
      rect.is_empty() || std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
  if (mode == SelectionCombineMode::Replace || (mode == SelectionCombineMode::Add && !existing)) {
    if (all_zero) return std::nullopt;
    raster::Surface mask = mask_bytes_to_surface(bytes, rect);
    if (mask.tile_count() == 0) return std::nullopt;
    return mask;
  }
  if (!existing) return std::nullopt;
  if (mode == SelectionCombineMode::Intersect) {
    // Only what both select remains: the new mask's rect bounds the result.
    if (rect.is_empty()) return std::nullopt;
    const std::vector<float> old = mask_f32_from_surface(existing, rect);
    std::vector<std::uint8_t> out(old.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint8_t b = i < bytes.size() ? bytes[i] : 0;
      out[i] = std::min(coverage_to_byte(old[i]), b);
    }
    if (std::all_of(out.begin(), out.end(), [](auto b) { return b == 0; })) return std::nullopt;
    return mask_bytes_to_surface(out, rect);
  }
  raster::Surface copy = *existing;
  if (rect.is_empty()) return unless_empty(std::move(copy));
  const std::vector<std::uint8_t> e = read_channel0_u8(*existing, rect);
  const std::size_t m = std::min(e.size(), bytes.size());
  std::vector<float> values(m);
  for (std::size_t i = 0; i < m; ++i) {
    const int v = mode == SelectionCombineMode::Add ? std::max<int>(e[i], bytes[i])
                                                    : std::max<int>(e[i] - bytes[i], 0);
    values[i] = static_cast<float>(v) / 255.0f;
  }
  if (m == rect_len(rect)) {
    raster::surface_write_region_f32(copy, rect, values);
  } else {
    // Fewer bytes than the rect: only the rows they fill are written.
    const std::size_t w = rect.width(), rows = m / w;
    if (rows > 0) {
      const color::Rect part{rect.x0, rect.y0, rect.x1,
                             static_cast<std::int32_t>(rect.y0 + static_cast<std::int64_t>(rows))};
      raster::surface_write_region_f32(copy, part, std::span<const float>(values).first(rows * w));
    }
  }
  raster::surface_drop_default_tiles(copy);
  return unless_empty(std::move(copy));
}

}  // namespace av::algo
