#include "paint/render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "color/blend.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "raster/pixel_convert.h"
#include "raster/region.h"

namespace av::paint {

namespace {

using color::Rect;
using engine::BrushBlendMode;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Everything the per-pixel coverage of one track's dab reads.
struct TipShape {
  const TipPyramid* pyramid = nullptr;
  float hardness = 1.0f;
  bool main = true;  // aliasing, projection, noise, per-tip texture, wet edges
};

float sample_level(const TipLevel& level, float sx, float sy) {
  const float fx = std::floor(sx), fy = std::floor(sy);
  const float wx = sx - fx, wy = sy - fy;
  const auto x0 = core::saturating_cast<std::int64_t>(fx);
  const auto y0 = core::saturating_cast<std::int64_t>(fy);
  auto at = [&](std::int64_t x, std::int64_t y) -> float {
    if (x < 0 || y < 0 || x >= level.width || y >= level.height) return 0.0f;
    return level.samples[static_cast<std::size_t>(y) * level.width + static_cast<std::size_t>(x)];
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * wx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * wx;
  return top + (bottom - top) * wy;
}

void rasterize_shape(const BrushTipSet& tips, const TipShape& shape, const Dab& d, const Rect& rect,
                     std::vector<float>& out) {
  const BrushSettings& s = tips.settings;
  const std::size_t w = rect.width(), h = rect.height();
  out.assign(w * h, 0.0f);
  if (w == 0 || h == 0) return;
  const float radius = d.radius;
  double cx = d.x, cy = d.y;
  if (shape.main && s.aliased) {
    const float dia = 2.0f * radius;
    bool odd = true;
    if (std::isfinite(dia)) {
      const float p = std::max(std::round(dia), 1.0f);
      odd = std::fmod(p, 2.0f) != 0.0f;
    }
    if (!odd) {
      cx = std::round(d.x);
      cy = std::round(d.y);
    } else {
      cx = std::floor(d.x) + 0.5;
      cy = std::floor(d.y) + 0.5;
    }
  }
  const bool project = shape.main && d.projection_scale < 0.999f;
  const float k = 1.0f / std::max(d.projection_scale, 0.05f) - 1.0f;
  const float cphi = std::cos(d.projection_angle), sphi = std::sin(d.projection_angle);
  const float q = std::min(std::max(d.roundness, 0.5f / radius), 1.0f);
  const float ca = std::cos(d.angle), sa = std::sin(d.angle);
  const TipLevel* level = nullptr;
  float f_scale = 1.0f, w0 = 0.0f, h0 = 0.0f;
  if (shape.pyramid) {
    const TipLevel& l0 = shape.pyramid->levels.front();
    w0 = static_cast<float>(l0.width);
    h0 = static_cast<float>(l0.height);
    const float m = std::max(w0, h0);
    const float ratio = std::max(m / std::max(std::max(q, 0.25f) * 2.0f * radius, 1.0f), 1.0f);
    const auto li = core::saturating_cast<std::size_t>(std::floor(std::log2(ratio)));
    level = &shape.pyramid->levels[std::min(li, shape.pyramid->levels.size() - 1)];
    f_scale = m / (2.0f * radius);
  }
  const float m_short = std::max(radius * q, 0.5f);
  const float hard = clamp01(shape.hardness) * m_short;
  const float band = m_short - hard;
  const bool aliased = shape.main && s.aliased;
  const bool noise = shape.main && s.noise;
  const bool tex_tip = shape.main && s.texture.enabled && s.texture.each_tip && tips.texture;
  const bool wet = shape.main && s.wet_edges;
  // A round tip covers nothing farther from its centre than (m + 0.5) / q
  // (e >= q × distance); each row visits only the columns within that reach,
  // with a pixel to spare.
  const bool bounded = !level && !project;
  const double reach = static_cast<double>((m_short + 0.5f) / q) + 2.0;
  for (std::size_t row = 0; row < h; ++row) {
    const std::int32_t py = rect.y0 + static_cast<std::int32_t>(row);
    std::size_t col_begin = 0, col_end = w;
    if (bounded) {
      const double ry = py + 0.5 - cy;
      const double rem = reach * reach - ry * ry;
      if (!(rem > 0.0)) continue;
      const double half = std::sqrt(rem);
      const double lo = std::floor(cx - half) - 1.0 - rect.x0;
      const double hi = std::ceil(cx + half) + 1.0 - rect.x0;
      col_begin = lo <= 0.0 ? 0 : std::min(w, static_cast<std::size_t>(lo));
      col_end = hi >= static_cast<double>(w) ? w : hi <= 0.0 ? 0 : static_cast<std::size_t>(hi);
    }
    for (std::size_t col = col_begin; col < col_end; ++col) {
      const std::int32_t px = rect.x0 + static_cast<std::int32_t>(col);
      float dx = static_cast<float>(px + 0.5 - cx);
      float dy = static_cast<float>(py + 0.5 - cy);
      if (project) {
        const float sp = (dx * cphi - dy * sphi) * k;
        dx = dx + sp * cphi;
        dy = dy - sp * sphi;
      }
      float u = dx * ca - dy * sa;
      float v = dx * sa + dy * ca;
      if (d.flip_x) u = -u;
      if (d.flip_y) v = -v;
      float c = 0.0f, o = 0.0f;
      if (!level) {
        const float e = std::sqrt(v * v + (u * q) * (u * q));
        if (e >= m_short + 0.5f) continue;
        if (aliased) {
          c = e <= m_short ? 1.0f : 0.0f;
        } else {
          c = clamp01(m_short + 0.5f - e);
          if (band >= 0.001f && e > hard) {
            const float t = clamp01((e - hard) / band);
            c = c * (1.0f - (3.0f - 2.0f * t) * t * t);
          }
        }
        o = e / m_short;
      } else {
        const float uu = u * f_scale + w0 / 2.0f;
        const float vv = (v / q) * f_scale + h0 / 2.0f;
        if (!(uu >= -1.0f && uu <= w0 + 1.0f && vv >= -1.0f && vv <= h0 + 1.0f)) continue;
        const float sx = uu / w0 * static_cast<float>(level->width) - 0.5f;
        const float sy = vv / h0 * static_cast<float>(level->height) - 0.5f;
        const float value = sample_level(*level, sx, sy);
        c = aliased ? (value >= 0.5f ? 1.0f : 0.0f) : value;
        o = 1.0f - value;
      }
      if (!(c > 0.0f)) continue;
      if (noise && c < 1.0f) {
        const std::uint64_t z = ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(px)) << 32) |
                                 static_cast<std::uint32_t>(py)) ^
                                0x78C2590A171E1BC3ull;
        const float n = static_cast<float>(brush_mix64(z) >> 40) * (1.0f / 16777216.0f);
        c = c + ((n < c ? 1.0f : 0.0f) - c) * 0.7f;
      }
      if (tex_tip) {
        c = texture_mode_apply(s.texture.mode, c,
                               texture_value_at(s.texture.scale, *tips.texture, px, py),
                               d.texture_depth);
      }
      if (wet) {
        const float g = clamp01((o - 0.5f) * 2.0f);
        c = c * ((3.0f - 2.0f * g) * g * g * 0.5f + 0.5f);
      }
      out[row * w + col] = c * d.flow;
    }
  }
}

// Accumulates `values` (over `rect`) into one tile over `part` (the part of
// `rect` inside the tile); returns whether any pixel had coverage.
bool accumulate_into_tile(CoverageTile& tile, std::size_t channels, const Rect& tile_rect,
                          const Rect& rect, const Rect& part, std::span<const float> values,
                          float a, bool max_rule, std::span<const float> color) {
  bool any = false;
  const std::size_t w = rect.width();
  const std::size_t pw = part.width();
  for (std::int32_t y = part.y0; y < part.y1; ++y) {
    const float* src = values.data() + static_cast<std::size_t>(y - rect.y0) * w +
                       static_cast<std::size_t>(part.x0 - rect.x0);
    const std::size_t row_start = static_cast<std::size_t>(y - tile_rect.y0) * kCoverageTileSize +
                                  static_cast<std::size_t>(part.x0 - tile_rect.x0);
    float* cov = tile.coverage.data() + row_start;
    for (std::size_t k = 0; k < pw; ++k) {
      const float v = src[k];
      if (!(v > 0.0f)) continue;
      if (!any) {
        any = true;
        if (!color.empty() && tile.color.empty()) tile.color.assign(kCoverageTilePixels * channels, 0.0f);
      }
      const std::size_t i = row_start + k;
      const float old = cov[k];
      float nw;
      if (max_rule) {
        const float va = v * a;
        nw = std::isnan(va) ? old : std::max(old, va);
      } else {
        nw = old < a ? old + v * (a - old) : old;
      }
      if (!(nw > old)) continue;
      if (!color.empty()) {
        const float kk = old < 1.0f ? (nw - old) / (1.0f - old) : 0.0f;
        float* cs = tile.color.data() + i * channels;
        for (std::size_t c = 0; c < channels; ++c) cs[c] = cs[c] * (1.0f - kk) + color[c] * kk;
      }
      cov[k] = nw;
    }
  }
  return any;
}

struct TrackDab {
  Dab dab;
  Rect rect;
  std::array<float, 4> color{};  // target colour samples when coloured
};

// Rasterises the dabs of one track into its tiles: tiles in parallel, each
// taking the dabs that reach it in their order.
void flush_track(const BrushTipSet& tips, const TipShape& shape, CoverageTiles& tiles,
                 const std::vector<TrackDab>& dabs, bool max_rule, bool colored, bool unit_opacity) {
  std::map<CoverageKey, std::vector<std::uint32_t>> per_tile;
  for (std::uint32_t i = 0; i < dabs.size(); ++i) {
    const Rect& r = dabs[i].rect;
    if (r.is_empty()) continue;
    tiles.bounds = color::rect_unite(tiles.bounds, r);
    const CoverageKey lo = coverage_key_of(r.x0, r.y0);
    const CoverageKey hi = coverage_key_of(r.x1 - 1, r.y1 - 1);
    for (std::int32_t tx = lo.first; tx <= hi.first; ++tx) {
      for (std::int32_t ty = lo.second; ty <= hi.second; ++ty) per_tile[{tx, ty}].push_back(i);
    }
  }
  struct Job {
    CoverageKey key;
    const std::vector<std::uint32_t>* dabs;
    CoverageTile* tile;  // null: a new tile, made in `fresh`
    CoverageTile fresh;
    bool received = false;
  };
  std::vector<Job> jobs;
  jobs.reserve(per_tile.size());
  for (const auto& [key, list] : per_tile) {
    auto it = tiles.tiles.find(key);
    Job job{key, &list, it == tiles.tiles.end() ? nullptr : &it->second, {}, false};
    if (job.tile) job.fresh.coverage.clear();
    jobs.push_back(std::move(job));
  }
  const std::size_t channels = tiles.channels;
  core::parallel_for(jobs.size(), [&](std::size_t j) {
    Job& job = jobs[j];
    CoverageTile& tile = job.tile ? *job.tile : job.fresh;
    const Rect trect = coverage_tile_rect(job.key);
    std::vector<float> scratch;
    for (std::uint32_t i : *job.dabs) {
      const TrackDab& td = dabs[i];
      const Rect part = color::rect_intersect(td.rect, trect);
      if (part.is_empty()) continue;
      rasterize_shape(tips, shape, td.dab, part, scratch);
      const std::span<const float> color =
          colored ? std::span<const float>(td.color.data(), channels) : std::span<const float>();
      if (accumulate_into_tile(tile, channels, trect, part, part, scratch,
                               unit_opacity ? 1.0f : td.dab.opacity, max_rule, color)) {
        job.received = true;
      }
    }
  });
  for (Job& job : jobs) {
    if (!job.received) continue;
    if (!job.tile) tiles.tiles.emplace(job.key, std::move(job.fresh));
    tiles.touched.insert(job.key);
  }
}

float coverage_in(const CoverageTiles& tiles, std::int32_t x, std::int32_t y) {
  auto it = tiles.tiles.find(coverage_key_of(x, y));
  if (it == tiles.tiles.end()) return 0.0f;
  return it->second.coverage[static_cast<std::size_t>(y & 63) * 64 + static_cast<std::size_t>(x & 63)];
}

}  // namespace

Rect dab_rect(const Dab& dab, bool sampled_tip) {
  const float r = sampled_tip ? dab.radius * 1.4142135f : dab.radius;
  const std::int64_t half = core::saturating_cast<std::int64_t>(std::ceil(r)) + 1;
  const std::int32_t x = core::saturating_cast<std::int32_t>(std::floor(dab.x));
  const std::int32_t y = core::saturating_cast<std::int32_t>(std::floor(dab.y));
  return Rect{core::sat_add(x, -half), core::sat_add(y, -half), core::sat_add(x, half + 1),
              core::sat_add(y, half + 1)};
}

void rasterize_dab(const BrushTipSet& tips, const Dab& dab, const Rect& rect,
                   std::vector<float>& out) {
  rasterize_shape(tips, TipShape{tips.main_tip.get(), tips.settings.hardness, true}, dab, rect, out);
}

void coverage_accumulate(CoverageTiles& tiles, const Rect& rect, std::span<const float> values,
                         float opacity, bool max_rule, std::span<const float> color) {
  if (rect.is_empty()) return;
  tiles.bounds = color::rect_unite(tiles.bounds, rect);
  const CoverageKey lo = coverage_key_of(rect.x0, rect.y0);
  const CoverageKey hi = coverage_key_of(rect.x1 - 1, rect.y1 - 1);
  for (std::int32_t ty = lo.second; ty <= hi.second; ++ty) {
    for (std::int32_t tx = lo.first; tx <= hi.first; ++tx) {
      const CoverageKey key{tx, ty};
      const Rect trect = coverage_tile_rect(key);
      const Rect part = color::rect_intersect(rect, trect);
      auto it = tiles.tiles.find(key);
      CoverageTile fresh;
      CoverageTile& tile = it == tiles.tiles.end() ? fresh : it->second;
      if (accumulate_into_tile(tile, tiles.channels, trect, rect, part, values, opacity, max_rule,
                               color)) {
        if (it == tiles.tiles.end()) tiles.tiles.emplace(key, std::move(fresh));
        tiles.touched.insert(key);
      }
    }
  }
}

void brush_stroke_flush(BrushStroke& stroke) {
  const BrushSettings& s = stroke.tips.settings;
  std::vector<TrackDab> main;
  main.reserve(stroke.pending_main.size());
  const bool sampled = stroke.tips.main_tip != nullptr;
  for (const Dab& d : stroke.pending_main) {
    TrackDab td{d, dab_rect(d, sampled), {}};
    if (stroke.per_pixel_color && stroke.target_format) {
      raster::Rgba rgba{d.color[0], d.color[1], d.color[2], d.color[3]};
      float px[raster::kMaxSamples] = {};
      raster::rgba_to_pixel_into(*stroke.target_format, rgba, px);
      for (std::size_t c = 0; c < stroke.main_coverage.channels && c < 4; ++c) td.color[c] = px[c];
    }
    main.push_back(td);
  }
  flush_track(stroke.tips, TipShape{stroke.tips.main_tip.get(), s.hardness, true},
              stroke.main_coverage, main, s.wet_edges, stroke.per_pixel_color, false);
  if (stroke.dual_coverage) {
    std::vector<TrackDab> dual;
    const bool dual_sampled = stroke.tips.dual_tip != nullptr;
    for (const Dab& d : stroke.pending_dual) dual.push_back(TrackDab{d, dab_rect(d, dual_sampled), {}});
    flush_track(stroke.tips, TipShape{stroke.tips.dual_tip.get(), s.dual_brush.hardness, false},
                *stroke.dual_coverage, dual, false, false, true);
  }
  stroke.dabs_rendered += stroke.pending_main.size();
  if (stroke.dab_record) {
    stroke.dab_record->insert(stroke.dab_record->end(), stroke.pending_main.begin(),
                              stroke.pending_main.end());
  }
  stroke.pending_main.clear();
  stroke.pending_dual.clear();
}

float texture_value_at(float scale, const TexturePlane& plane, std::int32_t x, std::int32_t y) {
  const float t = std::isnan(scale) ? 0.01f : std::max(scale, 0.01f);
  const std::int64_t w = plane.width, h = plane.height;
  auto wrap = [](std::int64_t v, std::int64_t n) { return ((v % n) + n) % n; };
  auto at = [&](std::int64_t xx, std::int64_t yy) {
    return plane.values[static_cast<std::size_t>(wrap(yy, h) * w + wrap(xx, w))];
  };
  if (t == 1.0f) return at(x, y);
  const double fx = (x + 0.5) / t - 0.5, fy = (y + 0.5) / t - 0.5;
  const double flx = std::floor(fx), fly = std::floor(fy);
  const auto ix = core::saturating_cast<std::int64_t>(flx);
  const auto iy = core::saturating_cast<std::int64_t>(fly);
  const float wx = static_cast<float>(fx - flx), wy = static_cast<float>(fy - fly);
  const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * wx;
  const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * wx;
  return top + (bottom - top) * wy;
}

float texture_mode_apply(BrushBlendMode mode, float a, float b, float depth) {
  if (!(a > 0.0f)) return 0.0f;
  const float e = 1.0f - b;
  const float g = b * depth + (1.0f - depth);
  float r = a;
  switch (mode) {
    case BrushBlendMode::Multiply: r = a * g; break;
    case BrushBlendMode::Subtract: r = std::max(a - depth * e, 0.0f); break;
    case BrushBlendMode::Darken: r = std::isnan(g) ? a : std::min(a, g); break;
    case BrushBlendMode::Overlay: {
      const float q = a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
      r = a + depth * (q - a);
      break;
    }
    case BrushBlendMode::ColorDodge:
      r = a + depth * (std::min(a / std::max(1.0f - b, 0.001f), 1.0f) - a);
      break;
    case BrushBlendMode::ColorBurn:
      r = a + depth * (1.0f - std::min((1.0f - a) / std::max(b, 0.001f), 1.0f) - a);
      break;
    case BrushBlendMode::LinearBurn: r = a + depth * (std::max(a + b - 1.0f, 0.0f) - a); break;
    case BrushBlendMode::HardMix: r = a + depth * ((a + b > 1.0f ? 1.0f : 0.0f) - a); break;
    case BrushBlendMode::LinearHeight:
      r = a * clamp01((b - (1.0f - depth * a)) * 4.0f + 0.5f);
      break;
    case BrushBlendMode::Height: r = b >= 1.0f - depth * a ? a : 0.0f; break;
  }
  return clamp01(r);
}

float brush_stroke_coverage_at(const BrushStroke& stroke, std::int32_t x, std::int32_t y) {
  const BrushSettings& s = stroke.tips.settings;
  float c = coverage_in(stroke.main_coverage, x, y);
  if (!(c > 0.0f)) return 0.0f;
  if (stroke.dual_coverage) {
    c = texture_mode_apply(s.dual_brush.mode, c, coverage_in(*stroke.dual_coverage, x, y), 1.0f);
  }
  if (stroke.tips.texture && !s.texture.each_tip) {
    c = texture_mode_apply(s.texture.mode, c,
                           texture_value_at(s.texture.scale, *stroke.tips.texture, x, y),
                           clamp01(s.texture.depth));
  }
  return c;
}

std::vector<float> brush_stroke_coverage_region(const BrushStroke& stroke, const Rect& rect) {
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(rect.area()));
  for (std::int32_t y = rect.y0; y < rect.y1; ++y)
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) out.push_back(brush_stroke_coverage_at(stroke, x, y));
  return out;
}

CoverageMask brush_stroke_coverage_mask(const BrushStroke& stroke) {
  CoverageMask mask;
  mask.bounds = stroke.main_coverage.bounds;
  const Rect& b = mask.bounds;
  mask.values.assign(static_cast<std::size_t>(b.area()), 0.0f);
  for (const auto& [key, tile] : stroke.main_coverage.tiles) {
    const Rect part = color::rect_intersect(coverage_tile_rect(key), b);
    for (std::int32_t y = part.y0; y < part.y1; ++y)
      for (std::int32_t x = part.x0; x < part.x1; ++x)
        mask.values[static_cast<std::size_t>(y - b.y0) * b.width() + static_cast<std::size_t>(x - b.x0)] =
            brush_stroke_coverage_at(stroke, x, y);
  }
  return mask;
}

CoverageMask brush_stroke_mask(const BrushSettings& settings, std::span<const StrokePoint> points) {
  BrushStroke stroke = brush_stroke_new(settings, std::nullopt, 1.0f);
  brush_stroke_add_points(stroke, points, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  return brush_stroke_coverage_mask(stroke);
}

void brush_stroke_mark_touched(BrushStroke& stroke, const Rect& rect) {
  for (const auto& [key, tile] : stroke.main_coverage.tiles) {
    if (!color::rect_intersect(coverage_tile_rect(key), rect).is_empty())
      stroke.main_coverage.touched.insert(key);
  }
}

std::optional<Rect> brush_stroke_take_changed_area(BrushStroke& stroke) {
  Rect area;
  for (const CoverageKey& key : brush_stroke_drain_touched(stroke))
    area = color::rect_unite(area, coverage_tile_rect(key));
  if (stroke.dual_coverage) stroke.dual_coverage->touched.clear();
  area = color::rect_intersect(area, stroke.main_coverage.bounds);
  if (area.is_empty()) return std::nullopt;
  return area;
}

void coverage_tiles_merge(CoverageTiles& into, const CoverageTiles& from) {
  into.bounds = color::rect_unite(into.bounds, from.bounds);
  const std::size_t n = into.channels;
  for (const auto& [key, tile] : from.tiles) {
    auto it = into.tiles.find(key);
    if (it == into.tiles.end()) {
      into.tiles.emplace(key, tile);
    } else {
      CoverageTile& dst = it->second;
      const bool colors = dst.color.size() >= kCoverageTilePixels * n &&
                          tile.color.size() >= kCoverageTilePixels * n;
      for (std::size_t i = 0; i < kCoverageTilePixels; ++i) {
        if (!(tile.coverage[i] > dst.coverage[i])) continue;
        dst.coverage[i] = tile.coverage[i];
        if (colors)
          std::copy_n(tile.color.begin() + static_cast<std::ptrdiff_t>(i * n), n,
                      dst.color.begin() + static_cast<std::ptrdiff_t>(i * n));
      }
    }
    into.touched.insert(key);
  }
}

CoverageTiles coverage_tiles_subset(const CoverageTiles& tiles, const std::set<CoverageKey>& keys) {
  CoverageTiles out;
  out.channels = tiles.channels;
  out.bounds = tiles.bounds;
  for (const CoverageKey& key : keys) {
    if (auto it = tiles.tiles.find(key); it != tiles.tiles.end()) out.tiles.emplace(key, it->second);
  }
  return out;
}

std::vector<CoverageKey> brush_stroke_drain_touched(BrushStroke& stroke) {
  std::vector<CoverageKey> keys(stroke.main_coverage.touched.begin(),
                                stroke.main_coverage.touched.end());
  stroke.main_coverage.touched.clear();
  return keys;
}

Rect brush_stroke_composite(BrushStroke& stroke, const raster::Surface& base,
                            raster::Surface& target, const raster::Surface* mask,
                            bool lock_transparency, bool whole) {
  std::vector<CoverageKey> keys;
  if (whole) {
    for (const auto& [key, tile] : stroke.main_coverage.tiles) keys.push_back(key);
    stroke.main_coverage.touched.clear();
  } else {
    keys = brush_stroke_drain_touched(stroke);
  }
  if (stroke.dual_coverage) stroke.dual_coverage->touched.clear();

  const BrushSettings& s = stroke.tips.settings;
  const color::PixelFormat format = target.format();
  const std::size_t n = color::channel_count(format.mode);
  const std::size_t stride = color::sample_count(format);
  const bool has_alpha = format.alpha;
  float paint[raster::kMaxSamples] = {};
  raster::rgba_to_pixel_into(format, raster::Rgba{s.color[0], s.color[1], s.color[2], s.color[3]},
                             paint);
  const float paint_alpha = s.color[3];
  const float opacity = clamp01(s.opacity);
  const float depth = clamp01(s.texture.depth);
  const bool texture_here = stroke.tips.texture && !s.texture.each_tip;
  const std::uint64_t dissolve_seed = s.seed * 0xA24BAED4963EE407ull;
  const bool normal = s.mode == color::BlendMode::Normal || s.mode == color::BlendMode::Dissolve;
  const Rect bounds = stroke.main_coverage.bounds;

  struct Work {
    Rect region;
    std::vector<float> pixels;
  };
  auto composite_key = [&](const CoverageKey& key, Work& work) {
    auto it = stroke.main_coverage.tiles.find(key);
    if (it == stroke.main_coverage.tiles.end()) return;
    const CoverageTile& tile = it->second;
    const Rect trect = coverage_tile_rect(key);
    work.region = color::rect_intersect(trect, bounds);
    if (work.region.is_empty()) {
      work.region = Rect{};
      return;
    }
    const Rect& region = work.region;
    raster::surface_read_region_into(base, region, work.pixels);
    std::vector<float> mask_values;
    const std::size_t mask_stride = mask ? mask->sample_count() : 0;
    if (mask) mask_values = raster::surface_read_region_f32(*mask, region);
    const std::size_t w = region.width();
    for (std::int32_t y = region.y0; y < region.y1; ++y) {
      for (std::int32_t x = region.x0; x < region.x1; ++x) {
        const std::size_t ti = static_cast<std::size_t>(y - trect.y0) * 64 +
                               static_cast<std::size_t>(x - trect.x0);
        const float u = tile.coverage[ti];
        if (!(u > 0.0f)) continue;
        float v = u;
        if (stroke.dual_coverage) {
          v = texture_mode_apply(s.dual_brush.mode, u, coverage_in(*stroke.dual_coverage, x, y), 1.0f);
        }
        float c = v;
        if (texture_here) {
          c = texture_mode_apply(s.texture.mode, v,
                                 texture_value_at(s.texture.scale, *stroke.tips.texture, x, y), depth);
        }
        const std::size_t pi = static_cast<std::size_t>(y - region.y0) * w +
                               static_cast<std::size_t>(x - region.x0);
        const float mv = mask ? mask_values[pi * mask_stride] : 1.0f;
        float dd = std::min(c * opacity * mv, 1.0f);
        if (!(dd > 0.0f)) continue;
        if (s.mode == color::BlendMode::Dissolve) {
          std::uint64_t z = ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                             static_cast<std::uint32_t>(y)) ^
                            dissolve_seed;
          z += 0x9E3779B97F4A7C15ull;
          z ^= z >> 30;
          z *= 0xBF58476D1CE4E5B9ull;
          z ^= z >> 27;
          z *= 0x94D049BB133111EBull;
          const float r = static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
          if (!(r < dd)) continue;
          dd = 1.0f;
        }
        float* px = work.pixels.data() + pi * stride;
        if (s.erase) {
          if (lock_transparency || !has_alpha) continue;
          px[n] = px[n] * (1.0f - dd);
          continue;
        }
        if (lock_transparency && has_alpha && !(px[n] > 0.0f)) continue;
        float src[raster::kMaxSamples];
        std::copy(paint, paint + stride, src);
        if (stroke.per_pixel_color && !tile.color.empty()) {
          for (std::size_t ch = 0; ch < n; ++ch) src[ch] = tile.color[ti * n + ch] / u;
        }
        if (!normal) {
          const raster::Rgba d = raster::pixel_to_rgba(format, std::span<const float>(px, stride));
          raster::Rgba sv = raster::pixel_to_rgba(format, std::span<const float>(src, stride));
          if (!has_alpha) sv[3] = paint_alpha;
          const float k = dd * paint_alpha;
          if (!(k > 0.0f)) continue;
          const float da = d[3];
          const color::ColorTriple bl =
              color::blend_rgb(s.mode, {d[0], d[1], d[2]}, {sv[0], sv[1], sv[2]});
          const float a = k + (1.0f - k) * da;
          raster::Rgba res{0.0f, 0.0f, 0.0f, 0.0f};
          if (a > 0.0f) {
            for (int ch = 0; ch < 3; ++ch) {
              res[ch] = ((1.0f - k) * da * d[ch] + (1.0f - da) * k * sv[ch] + k * da * bl[ch]) / a;
            }
            res[3] = a;
          }
          if (lock_transparency) res[3] = da;
          raster::rgba_to_pixel_into(format, res, std::span<float>(px, stride));
        } else if (has_alpha) {
          const float a = px[n];
          const float j = dd * paint_alpha;
          const float l = a * (1.0f - j) + j;
          if (l > 0.0f) {
            for (std::size_t ch = 0; ch < n; ++ch) px[ch] = (px[ch] * a * (1.0f - j) + src[ch] * j) / l;
          }
          if (!lock_transparency) px[n] = l;
        } else {
          for (std::size_t ch = 0; ch < stride; ++ch) px[ch] = px[ch] + (src[ch] - px[ch]) * dd;
        }
      }
    }
  };

  // Tiles are independent; results are written back in key order. CMYK
  // conversions of other blend modes read the calling thread's transforms,
  // so those stay on this thread.
  const bool parallel = normal || format.mode != color::ColorMode::Cmyk;
  Rect written;
  constexpr std::size_t kBatch = 64;
  std::vector<Work> works(std::min(kBatch, keys.size()));
  for (std::size_t start = 0; start < keys.size(); start += kBatch) {
    const std::size_t count = std::min(kBatch, keys.size() - start);
    for (std::size_t i = 0; i < count; ++i) works[i].region = Rect{};
    auto body = [&](std::size_t i) { composite_key(keys[start + i], works[i]); };
    if (parallel) {
      core::parallel_for(count, body);
    } else {
      for (std::size_t i = 0; i < count; ++i) body(i);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (works[i].region.is_empty()) continue;
      raster::surface_write_region_f32(target, works[i].region, works[i].pixels);
      written = color::rect_unite(written, works[i].region);
    }
  }
  return whole ? bounds : written;
}

std::optional<BrushStroke> brush_stroke_provisional_end(const BrushStroke& stroke) {
  StrokeEngineState state = stroke.engine;
  std::vector<Dab> main, dual;
  brush_stroke_finish_state(stroke.tips.settings, state, main, dual);
  if (main.empty() && dual.empty()) return std::nullopt;
  std::set<CoverageKey> keys;
  auto collect = [&](const std::vector<Dab>& dabs, bool sampled) {
    for (const Dab& d : dabs) {
      const Rect r = dab_rect(d, sampled);
      if (r.is_empty()) continue;
      const CoverageKey lo = coverage_key_of(r.x0, r.y0), hi = coverage_key_of(r.x1 - 1, r.y1 - 1);
      for (std::int32_t tx = lo.first; tx <= hi.first; ++tx)
        for (std::int32_t ty = lo.second; ty <= hi.second; ++ty) keys.insert({tx, ty});
    }
  };
  collect(main, stroke.tips.main_tip != nullptr);
  collect(dual, stroke.tips.dual_tip != nullptr);
  BrushStroke end;
  end.tips = stroke.tips;
  end.engine = std::move(state);
  end.main_coverage = coverage_tiles_subset(stroke.main_coverage, keys);
  if (stroke.dual_coverage) end.dual_coverage = coverage_tiles_subset(*stroke.dual_coverage, keys);
  end.per_pixel_color = stroke.per_pixel_color;
  end.target_format = stroke.target_format;
  end.dabs_rendered = stroke.dabs_rendered;
  end.pending_main = std::move(main);
  end.pending_dual = std::move(dual);
  brush_stroke_flush(end);
  for (const auto& [key, tile] : end.main_coverage.tiles) end.main_coverage.touched.insert(key);
  return end;
}

BrushStroke brush_stroke_with_dab_record(BrushStroke stroke) {
  stroke.dab_record.emplace();
  return stroke;
}

Rect brush_stroke_composite_merged(const BrushStroke& a, const BrushStroke& b,
                                   const raster::Surface& base, raster::Surface& target,
                                   const raster::Surface* mask, bool lock_transparency) {
  BrushStroke merged = a;
  coverage_tiles_merge(merged.main_coverage, b.main_coverage);
  if (merged.dual_coverage && b.dual_coverage)
    coverage_tiles_merge(*merged.dual_coverage, *b.dual_coverage);
  return brush_stroke_composite(merged, base, target, mask, lock_transparency, true);
}

std::optional<StrokeOverflow> brush_stroke_overflow(const BrushStroke& stroke) {
  if (stroke.engine.dab_limit_reached) return StrokeOverflow::Dabs;
  constexpr std::size_t kMaxTiles = kMaxStrokePixels / kCoverageTilePixels;
  std::size_t tiles = 0;
  Rect bounds;
  const auto track = [&](const CoverageTiles& have, const std::vector<Dab>& dabs, bool sampled) {
    std::set<CoverageKey> keys;
    for (const auto& kv : have.tiles) keys.insert(kv.first);
    bounds = color::rect_unite(bounds, have.bounds);
    // Consecutive dabs overlap mostly: only the tiles outside the previous
    // dab's tile range are looked up.
    CoverageKey prev_lo{1, 1}, prev_hi{0, 0};
    for (const Dab& d : dabs) {
      const Rect r = dab_rect(d, sampled);
      if (r.is_empty()) continue;
      bounds = color::rect_unite(bounds, r);
      const CoverageKey lo = coverage_key_of(r.x0, r.y0);
      const CoverageKey hi = coverage_key_of(r.x1 - 1, r.y1 - 1);
      for (std::int32_t ty = lo.second; ty <= hi.second; ++ty) {
        const bool row_seen = ty >= prev_lo.second && ty <= prev_hi.second;
        for (std::int32_t tx = lo.first; tx <= hi.first; ++tx) {
          if (row_seen && tx >= prev_lo.first && tx <= prev_hi.first) {
            tx = prev_hi.first;  // skip the run the previous dab covered
            continue;
          }
          keys.insert({tx, ty});
          if (tiles + keys.size() > kMaxTiles) return false;
        }
      }
      prev_lo = lo;
      prev_hi = hi;
    }
    tiles += keys.size();
    return true;
  };
  if (!track(stroke.main_coverage, stroke.pending_main, stroke.tips.main_tip != nullptr))
    return StrokeOverflow::Area;
  if (stroke.dual_coverage &&
      !track(*stroke.dual_coverage, stroke.pending_dual, stroke.tips.dual_tip != nullptr))
    return StrokeOverflow::Area;
  if (std::int64_t{bounds.x1} - bounds.x0 > kMaxStrokeSide ||
      std::int64_t{bounds.y1} - bounds.y0 > kMaxStrokeSide)
    return StrokeOverflow::Area;
  return std::nullopt;
}

core::Result<Rect, StrokeOverflow> render_brush_stroke(raster::Surface& target,
                                                       const BrushSettings& settings,
                                                       std::span<const StrokePoint> points,
                                                       const raster::Surface* mask,
                                                       bool lock_transparency, float zoom) {
  if (points.empty()) return Rect{};
  BrushStroke stroke = brush_stroke_new(settings, target.format(), zoom);
  brush_stroke_add_points(stroke, points, stroke.pending_main, stroke.pending_dual);
  if (auto over = brush_stroke_overflow(stroke)) return core::Err{*over};
  brush_stroke_flush(stroke);
  brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  if (auto over = brush_stroke_overflow(stroke)) return core::Err{*over};
  brush_stroke_flush(stroke);
  const raster::Surface base = target;
  return brush_stroke_composite(stroke, base, target, mask, lock_transparency, true);
}

}  // namespace av::paint
