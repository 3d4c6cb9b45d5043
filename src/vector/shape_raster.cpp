#include "vector/shape_raster.h"

#include <algorithm>
#include <cmath>

#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "vector/flatten.h"

namespace av::vector {

namespace {

using color::Rect;

std::int32_t to_i32(double v) { return core::saturating_cast<std::int32_t>(v); }

std::int32_t plus_one(std::int32_t v) { return v == INT32_MAX ? v : v + 1; }

ShapeRasterPlan::PixelBounds pixel_bounds(const EdgeList& list) {
  ShapeRasterPlan::PixelBounds b;
  if (!list.bounds) return b;
  const auto& e = *list.bounds;
  b.x0 = to_i32(std::floor(e[0]));
  b.y0 = to_i32(std::floor(e[1]));
  b.x1 = plus_one(to_i32(std::ceil(e[2])));
  b.y1 = plus_one(to_i32(std::ceil(e[3])));
  b.valid = b.x1 > b.x0 && b.y1 > b.y0;
  return b;
}

ShapeRasterPlan::PixelBounds unite(const ShapeRasterPlan::PixelBounds& a,
                                   const ShapeRasterPlan::PixelBounds& b) {
  if (!a.valid) return b;
  if (!b.valid) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1),
          true};
}

// Largest multiple of 256 not above v.
std::int64_t tile_floor(std::int64_t v) { return v >= 0 ? v / 256 * 256 : -((-v + 255) / 256) * 256; }

bool all_closed(const doc::Path& path) {
  return std::all_of(path.subpaths.begin(), path.subpaths.end(),
                     [](const doc::Subpath& s) { return s.closed; });
}

}  // namespace

EdgeList stroke_to_edge_list(const doc::Path& path, const StrokeGeometry& geometry,
                             double tolerance) {
  const double flat_tol =
      std::max(std::min(4.0 * tolerance, 0.1 * std::max(geometry.width, 0.01)), 0.001);
  const auto flats = path_flatten(path, flat_tol);
  const auto outline = stroke_polylines(flats, geometry, tolerance);
  EdgeList list;
  edge_list_add_group(list, outline, doc::PathOp::Combine, doc::FillRule::NonZero);
  return list;
}

ShapeRasterPlan shape_raster_plan_new(const doc::ShapeContent& shape, double tolerance,
                                      const Rect& rect) {
  ShapeRasterPlan plan;
  Box path_box{0.0, 0.0, 0.0, 0.0};
  if (const auto pb = doc::path_bounds(shape.path)) path_box = {pb->x0, pb->y0, pb->x1, pb->y1};
  const Box rect_box{static_cast<double>(rect.x0), static_cast<double>(rect.y0),
                     static_cast<double>(rect.x1), static_cast<double>(rect.y1)};
  EdgeList path_edges = path_to_edge_list(shape.path, tolerance);
  ShapeRasterPlan::PixelBounds fill_bounds;
  ShapeRasterPlan::PixelBounds stroke_bounds;
  if (shape.fill) {
    if (!shape.path.inverted) fill_bounds = pixel_bounds(path_edges);
    plan.fill = ShapeRasterPlan::Painted{path_edges, paint_prepare(*shape.fill, path_box, rect_box)};
  }
  if (shape.stroke && shape.stroke->width > 0.0f && shape.stroke->opacity > 0.0f) {
    const doc::ShapeStroke& st = *shape.stroke;
    StrokeGeometry g;
    const double width = st.width;
    g.dashes.reserve(st.dashes.size());
    for (float d : st.dashes) g.dashes.push_back(static_cast<double>(d) * width);
    g.width = width;
    g.miter_limit = st.miter_limit >= 1.0f ? st.miter_limit : 1.0;
    g.dash_offset = static_cast<double>(st.dash_offset) * width;
    g.cap = st.cap;
    g.join = st.join;
    if (all_closed(shape.path) && st.align != doc::StrokeAlign::Center) {
      g.width = 2.0 * width;
      plan.clip = ShapeRasterPlan::Clip{path_edges, st.align == doc::StrokeAlign::Inside};
    }
    EdgeList outline = stroke_to_edge_list(shape.path, g, tolerance);
    stroke_bounds = pixel_bounds(outline);
    plan.stroke = ShapeRasterPlan::Painted{std::move(outline),
                                           paint_prepare(st.paint, path_box, rect_box)};
    plan.stroke_opacity = std::min(st.opacity, 1.0f);
  }
  plan.bounds = unite(fill_bounds, stroke_bounds);
  if (shape.fill && shape.path.inverted) {
    plan.bounds = {-536870912, -536870912, 536870911, 536870911, true};
  }
  return plan;
}

std::vector<float> shape_plan_render_band(const ShapeRasterPlan& plan, const Rect& band) {
  const std::size_t w = band.width();
  const std::size_t n = core::checked_size(w, band.height());
  std::vector<float> rgba(core::checked_size(n, 4), 0.0f);
  if (n == 0) return rgba;
  if (plan.fill) {
    const auto cov = edge_list_to_coverage(plan.fill->edges, band);
    for (std::size_t i = 0; i < n; ++i) {
      const float c = cov[i];
      if (!(c > 0.0f)) continue;
      const double x = static_cast<double>(band.x0) + static_cast<double>(i % w) + 0.5;
      const double y = static_cast<double>(band.y0) + static_cast<double>(i / w) + 0.5;
      const auto s = paint_sample(plan.fill->paint, x, y);
      float* px = &rgba[4 * i];
      px[0] = s[0];
      px[1] = s[1];
      px[2] = s[2];
      px[3] = s[3] * c;
    }
  }
  if (plan.stroke) {
    auto cov = edge_list_to_coverage(plan.stroke->edges, band);
    if (plan.clip) {
      const auto k = edge_list_to_coverage(plan.clip->edges, band);
      if (plan.clip->inside) {
        for (std::size_t i = 0; i < n; ++i) cov[i] *= k[i];
      } else {
        for (std::size_t i = 0; i < n; ++i) cov[i] *= 1.0f - k[i];
      }
    }
    const float opacity = plan.stroke_opacity;
    for (std::size_t i = 0; i < n; ++i) {
      const float s = cov[i];
      if (!(s > 0.0f)) continue;
      const double x = static_cast<double>(band.x0) + static_cast<double>(i % w) + 0.5;
      const double y = static_cast<double>(band.y0) + static_cast<double>(i / w) + 0.5;
      const auto p = paint_sample(plan.stroke->paint, x, y);
      float* px = &rgba[4 * i];
      const float E = s * p[3] * opacity;
      const float D = px[3];
      const float A = D * (1.0f - E) + E;
      if (A > 0.0f) {
        for (int c = 0; c < 3; ++c) px[c] = (D * (1.0f - E) * px[c] + E * p[c]) / A;
      }
      px[3] = A;
    }
  }
  return rgba;
}

std::vector<ShapePiece> shape_band_to_tiles(const ShapeRasterPlan& plan, std::size_t channels,
                                            color::PixelFormat format, const Rect& band) {
  std::vector<ShapePiece> pieces;
  const std::size_t w = band.width();
  const std::size_t h = band.height();
  if (w == 0 || h == 0) return pieces;
  const std::vector<float> rgba = shape_plan_render_band(plan, band);
  const std::size_t colour = color::channel_count(format.mode);
  const bool alpha = format.alpha;
  core::require(channels == colour + (alpha ? 1 : 0), "channel count mismatch");
  const color::CmykPixelTransform* to_cmyk =
      format.mode == color::ColorMode::Cmyk ? color::active_rgb_to_cmyk() : nullptr;
  // Convert the whole band into the format's channels.
  std::vector<float> conv(core::checked_size(w * h, channels), 0.0f);
  for (std::size_t i = 0; i < w * h; ++i) {
    const float* px = &rgba[4 * i];
    if (!(px[3] > 0.0f)) continue;
    float* out = &conv[i * channels];
    const float r = px[0], g = px[1], b = px[2];
    switch (format.mode) {
      case color::ColorMode::Bitmap:
      case color::ColorMode::Grayscale:
      case color::ColorMode::Duotone:
        out[0] = 0.299f * r + 0.587f * g + 0.114f * b;
        break;
      case color::ColorMode::Lab: {
        const auto lab = color::srgb_to_lab({r, g, b});
        out[0] = lab[0] / 100.0f;
        out[1] = (lab[1] + 128.0f) / 255.0f;
        out[2] = (lab[2] + 128.0f) / 255.0f;
        break;
      }
      case color::ColorMode::Cmyk: {
        const auto cmyk = color::rgb_to_cmyk_via(to_cmyk, {r, g, b});
        for (int k = 0; k < 4; ++k) out[k] = cmyk[k];
        break;
      }
      default:  // Indexed, Rgb, Multichannel
        out[0] = r;
        out[1] = g;
        out[2] = b;
        break;
    }
    if (alpha) out[colour] = px[3];
  }
  // Cut along the 256-column tile grid; keep the pieces that hold something.
  const std::int64_t x0 = band.x0, x1 = band.x1;
  for (std::int64_t c = tile_floor(x0); c < x1; c += 256) {
    const std::int64_t px0 = std::max(x0, c), px1 = std::min(c + 256, x1);
    const auto pw = static_cast<std::size_t>(px1 - px0);
    const auto off = static_cast<std::size_t>(px0 - x0);
    bool any = false;
    for (std::size_t row = 0; row < h && !any; ++row) {
      const float* src = &conv[(row * w + off) * channels];
      for (std::size_t i = 0; i < pw; ++i) {
        if (alpha ? src[i * channels + colour] > 0.0f
                  : std::any_of(src + i * channels, src + (i + 1) * channels,
                                [](float v) { return v != 0.0f; })) {
          any = true;
          break;
        }
      }
    }
    if (!any) continue;
    ShapePiece piece;
    piece.rect = Rect{static_cast<std::int32_t>(px0), band.y0, static_cast<std::int32_t>(px1),
                      band.y1};
    piece.samples.resize(pw * h * channels);
    for (std::size_t row = 0; row < h; ++row) {
      const float* src = &conv[(row * w + off) * channels];
      std::copy(src, src + pw * channels, &piece.samples[row * pw * channels]);
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

raster::Surface shape_plan_render(const ShapeRasterPlan& plan, color::PixelFormat format,
                                  const Rect& rect) {
  raster::Surface surface = raster::surface_new(format);
  if (!plan.bounds.valid) return surface;
  const Rect area{std::max(plan.bounds.x0, rect.x0), std::max(plan.bounds.y0, rect.y0),
                  std::min(plan.bounds.x1, rect.x1), std::min(plan.bounds.y1, rect.y1)};
  if (area.is_empty()) return surface;
  std::vector<Rect> bands;
  const std::int64_t b = tile_floor(area.y0);
  for (std::int64_t top = b; top < area.y1; top += 256) {
    bands.push_back(Rect{area.x0, static_cast<std::int32_t>(std::max<std::int64_t>(area.y0, top)),
                         area.x1,
                         static_cast<std::int32_t>(std::min<std::int64_t>(area.y1, top + 256))});
  }
  const std::size_t channels = color::sample_count(format);
  const std::size_t batch = 2 * std::max<std::size_t>(core::pool_concurrency(), 1);
  std::vector<std::vector<ShapePiece>> results;
  for (std::size_t first = 0; first < bands.size(); first += batch) {
    const std::size_t count = std::min(batch, bands.size() - first);
    results.assign(count, {});
    core::parallel_for(count, [&](std::size_t k) {
      // Isolated, so that while this band waits for its own coverage chunks
      // the thread never picks up another band (whose per-thread CMYK
      // lookup and memory would then pile onto this one).
      core::pool_isolate([&] {
        results[k] = shape_band_to_tiles(plan, channels, format, bands[first + k]);
      });
    });
    for (auto& pieces : results) {
      for (auto& piece : pieces) raster::surface_write_region_f32(surface, piece.rect, piece.samples);
    }
  }
  return surface;
}

raster::Surface shape_rasterize(const doc::ShapeContent& shape, color::PixelFormat format,
                                const Rect& rect) {
  const ShapeRasterPlan plan = shape_raster_plan_new(shape, kFillTolerance, rect);
  return shape_plan_render(plan, format, rect);
}

}  // namespace av::vector
