#include "engine/selection/selection_ops.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algo/selection_feather.h"
#include "algo/selection_mask.h"
#include "core/checked.h"
#include "core/saturate.h"
#include "doc/document.h"
#include "engine/document_new.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "json/value.h"
#include "raster/region.h"
#include "raster/region_edit.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

// Feathered coverage before it is combined into a selection.
constexpr color::PixelFormat kFeatheredFormat{color::ColorMode::Grayscale, color::SampleDepth::F32,
                                              false};

bool ellipse_inside(float px, float py, float cx, float cy, float rx, float ry) {
  const float dx = (px - cx) / rx, dy = (py - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

}  // namespace

raster::Surface selection_surface_new() {
  return raster::surface_new(algo::selection_mask_format());
}

std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface& coverage,
                                                         const raster::Surface* existing,
                                                         const color::Rect& area,
                                                         algo::SelectionCombineMode mode) {
  using algo::SelectionCombineMode;
  if (area.is_empty()) return std::nullopt;
  if (mode != SelectionCombineMode::Replace && !existing && mode != SelectionCombineMode::Add)
    return std::nullopt;
  const bool combine = mode != SelectionCombineMode::Replace && existing;
  raster::Surface out = selection_surface_new();
  raster::RegionRewrite job{area, {&coverage}, color::Rect{}};
  if (combine) job.inputs.push_back(existing);
  raster::surface_rewrite_region(
      out, job, [&](const color::Rect& part, std::vector<float>& values) {
        values = raster::surface_read_region_f32(coverage, part);
        if (!combine) return;
        const std::vector<float> old = raster::surface_read_region_f32(*existing, part);
        for (std::size_t i = 0; i < values.size() && i < old.size(); ++i)
          values[i] = static_cast<float>(algo::combine_coverage_byte(old[i], values[i], mode)) /
                      255.0f;
      });
  if (out.tile_count() == 0) return std::nullopt;
  return out;
}

raster::Surface marquee_coverage(const MarqueeParams& p, std::int32_t width, std::int32_t height) {
  raster::Surface coverage = selection_surface_new();
  const color::Rect clipped{std::max(p.rect.x0, 0), std::max(p.rect.y0, 0),
                            std::min(p.rect.x1, width), std::min(p.rect.y1, height)};
  if (clipped.x0 >= clipped.x1 || clipped.y0 >= clipped.y1) return coverage;
  std::vector<float> values(core::checked_size(clipped.area(), 1), 1.0f);
  if (p.ellipse) {
    const float x0 = static_cast<float>(p.rect.x0), y0 = static_cast<float>(p.rect.y0);
    const float x1 = static_cast<float>(p.rect.x1), y1 = static_cast<float>(p.rect.y1);
    const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    const float rx = x1 > x0 ? (x1 - x0) / 2.0f : 0.0f, ry = y1 > y0 ? (y1 - y0) / 2.0f : 0.0f;
    static constexpr float kOffsets[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    std::size_t i = 0;
    for (std::int32_t y = clipped.y0; y < clipped.y1; ++y) {
      for (std::int32_t x = clipped.x0; x < clipped.x1; ++x, ++i) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        float c = 0.0f;
        if (p.anti_alias) {
          const bool all_corners = ellipse_inside(fx, fy, cx, cy, rx, ry) &&
                                   ellipse_inside(fx + 1.0f, fy, cx, cy, rx, ry) &&
                                   ellipse_inside(fx, fy + 1.0f, cx, cy, rx, ry) &&
                                   ellipse_inside(fx + 1.0f, fy + 1.0f, cx, cy, rx, ry);
          if (all_corners) {
            c = 1.0f;
          } else {
            int inside = 0;
            for (float oy : kOffsets) {
              for (float ox : kOffsets)
                inside += ellipse_inside(fx + ox, fy + oy, cx, cy, rx, ry) ? 1 : 0;
            }
            c = static_cast<float>(inside) * 0.0625f;
          }
        } else {
          c = ellipse_inside(fx + 0.5f, fy + 0.5f, cx, cy, rx, ry) ? 1.0f : 0.0f;
        }
        values[i] = c;
      }
    }
  }
  raster::surface_write_region_f32(coverage, clipped, values);
  raster::surface_drop_default_tiles(coverage);
  return coverage;
}

void marquee_selection_edit(doc::Document& d, const MarqueeParams& p) {
  const std::int32_t W = d.size.width, H = d.size.height;
  raster::Surface coverage = marquee_coverage(p, W, H);
  const color::Rect canvas{0, 0, std::max(W, 0), std::max(H, 0)};
  const raster::Surface* existing = d.selection ? &*d.selection : nullptr;
  if (p.feather > 0.0f || p.mode != algo::SelectionCombineMode::Replace) {
    // Only the shape grown by the feather's reach (and a pixel more) can
    // hold new coverage: the blur runs over that part of the canvas alone,
    // which gives the same values as over the whole canvas, since the rest
    // is empty. The feathered values are kept as floats, as they were made.
    const float radius = std::min(p.feather, 1000.0f);
    const std::int32_t reach =
        p.feather > 0.0f ? core::clamp_i32(static_cast<std::int64_t>(
                               std::min<std::size_t>(algo::selection_feather_reach(radius),
                                                     INT32_MAX)))
                         : 0;
    color::Rect shape = raster::surface_content_bounds(coverage);
    if (!shape.is_empty() && reach > 0) {
      const std::int32_t grow = reach == INT32_MAX ? reach : reach + 1;
      shape = color::rect_intersect(
          color::Rect{core::sat_add(shape.x0, -static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.y0, -static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.x1, static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.y1, static_cast<std::int64_t>(grow))},
          canvas);
      const std::vector<float> values = algo::selection_feather(
          raster::surface_read_region_f32(coverage, shape), shape.width(), shape.height(), radius);
      coverage = raster::surface_new(kFeatheredFormat);
      raster::surface_write_region_f32(coverage, shape, values);
    }
    // Add and Subtract keep the old selection wherever the shape is not;
    // Replace and Intersect leave nothing selected there.
    color::Rect area = shape;
    if (existing && (p.mode == algo::SelectionCombineMode::Add ||
                     p.mode == algo::SelectionCombineMode::Subtract))
      area = color::rect_intersect(color::rect_unite(area, selection_extent(*existing, canvas)),
                                   canvas);
    d.selection = selection_combine_to_mask(coverage, existing, area, p.mode);
    return;
  }
  if (raster::surface_content_bounds(coverage).is_empty()) {
    d.selection.reset();
  } else {
    d.selection = std::move(coverage);
  }
}

}  // namespace av::engine
