#include "algo/matting_outputs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "algo/matting_filters.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "raster/region.h"

namespace av::algo {

namespace {

constexpr std::int32_t kTile = 256;

std::vector<color::Rect> tiles_of(color::Rect r) {
  std::vector<color::Rect> tiles;
  if (r.is_empty()) return tiles;
  for (std::int64_t y = r.y0; y < r.y1; y += kTile)
    for (std::int64_t x = r.x0; x < r.x1; x += kTile)
      tiles.push_back(color::Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                  core::clamp_i32(std::min<std::int64_t>(x + kTile, r.x1)),
                                  core::clamp_i32(std::min<std::int64_t>(y + kTile, r.y1))});
  return tiles;
}

float coverage_at(const ByteMask& m, std::int64_t x, std::int64_t y) {
  if (x < m.rect.x0 || x >= m.rect.x1 || y < m.rect.y0 || y >= m.rect.y1) return 0.0f;
  const std::size_t i = static_cast<std::size_t>(y - m.rect.y0) * m.rect.width() +
                        static_cast<std::size_t>(x - m.rect.x0);
  return i < m.data.size() ? static_cast<float>(m.data[i]) / 255.0f : 0.0f;
}

}  // namespace

raster::Surface surface_from_mask_f32(const ByteMask& mask) {
  return mask_bytes_to_surface(mask.data, mask.rect);
}

raster::Surface layer_from_mask(const raster::Surface& layer, const ByteMask& mask) {
  const color::PixelFormat in = layer.format();
  raster::Surface out(color::PixelFormat{in.mode, in.sample, true});
  const std::size_t c = color::channel_count(in.mode), k = layer.sample_count();
  const std::vector<color::Rect> tiles = tiles_of(mask.rect);
  std::vector<std::optional<std::vector<float>>> results(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t t) {
    const color::Rect T = tiles[t];
    const std::vector<float> px = raster::surface_read_region_f32(layer, T);
    std::vector<float> o(core::checked_size(T.area(), c + 1));
    bool any = false;
    const std::size_t tw = T.width();
    for (std::size_t i = 0; i < T.area(); ++i) {
      const float m = coverage_at(mask, T.x0 + static_cast<std::int64_t>(i % tw), T.y0 + static_cast<std::int64_t>(i / tw));
      const float a = m * (in.alpha ? px[i * k + c] : 1.0f);
      for (std::size_t ch = 0; ch < c; ++ch) o[i * (c + 1) + ch] = px[i * k + ch];
      o[i * (c + 1) + c] = a;
      any = any || a > 0.0f;
    }
    if (any) results[t] = std::move(o);
  });
  for (std::size_t t = 0; t < tiles.size(); ++t)
    if (results[t]) raster::surface_write_region_f32(out, tiles[t], *results[t]);
  raster::surface_drop_default_tiles(out);
  return out;
}

raster::Surface decontaminate_colors(const raster::Surface& layer, const ByteMask& mask,
                                     float radius, float amount) {
  const auto r = static_cast<std::size_t>(std::ceil(std::max(std::isnan(radius) ? 3.0f : radius, 3.0f)));
  const std::size_t r4 = 4 * r;
  const float a = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 100.0f) / 100.0f;
  const color::PixelFormat fmt = layer.format();
  const std::size_t c = color::channel_count(fmt.mode), k = layer.sample_count();
  const std::vector<color::Rect> tiles = tiles_of(mask.rect);
  std::vector<std::optional<std::vector<float>>> results(tiles.size());
  auto partial = [](float m) { return m > 0.02f && m < 0.98f; };
  core::parallel_for(tiles.size(), [&](std::size_t t) {
    const color::Rect T = tiles[t];
    const std::size_t tw = T.width();
    bool any = false;
    for (std::size_t i = 0; i < T.area() && !any; ++i)
      any = partial(coverage_at(mask, T.x0 + static_cast<std::int64_t>(i % tw), T.y0 + static_cast<std::int64_t>(i / tw)));
    if (!any) return;
    const auto g = static_cast<std::int64_t>(r4);
    const color::Rect E{core::sat_add(T.x0, -g), core::sat_add(T.y0, -g), core::sat_add(T.x1, g), core::sat_add(T.y1, g)};
    const std::size_t ew = E.width(), eh = E.height(), en = core::checked_size(ew, eh);
    std::vector<float> px;
    raster::surface_read_region_into(layer, E, px);
    std::vector<float> m(en), w(en);
    for (std::size_t i = 0; i < en; ++i) {
      m[i] = coverage_at(mask, E.x0 + static_cast<std::int64_t>(i % ew), E.y0 + static_cast<std::int64_t>(i / ew));
      w[i] = m[i] >= 0.98f ? (fmt.alpha ? px[i * k + c] : 1.0f) : 0.0f;
    }
    const std::vector<float> W1 = box_mean(w, ew, eh, r), W4 = box_mean(w, ew, eh, r4);
    std::vector<std::vector<float>> C1(c), C4(c);
    std::vector<float> wc(en);
    for (std::size_t ch = 0; ch < c; ++ch) {
      for (std::size_t i = 0; i < en; ++i) wc[i] = w[i] * px[i * k + ch];
      C1[ch] = box_mean(wc, ew, eh, r);
      C4[ch] = box_mean(wc, ew, eh, r4);
    }
    std::vector<float> o(core::checked_size(T.area(), k));
    for (std::size_t i = 0; i < T.area(); ++i) {
      const std::size_t x = i % tw, y = i / tw;
      const std::size_t e = (y + r4) * ew + (x + r4);
      const float G = partial(m[e]) ? std::clamp((1.0f - m[e]) * 4.0f, 0.0f, 1.0f) * a : 0.0f;
      for (std::size_t ch = 0; ch < k; ++ch) {
        const float v = px[e * k + ch];
        if (G != 0.0f && ch < c) {
          float F = v;
          if (W1[e] > 0.0001f) {
            F = C1[ch][e] / W1[e];
          } else if (W4[e] > 0.0001f) {
            F = C4[ch][e] / W4[e];
          }
          o[i * k + ch] = v + (F - v) * G;
        } else {
          o[i * k + ch] = v;
        }
      }
    }
    results[t] = std::move(o);
  });
  raster::Surface out = layer;
  for (std::size_t t = 0; t < tiles.size(); ++t)
    if (results[t]) raster::surface_write_region_f32(out, tiles[t], *results[t]);
  return out;
}

}  // namespace av::algo
