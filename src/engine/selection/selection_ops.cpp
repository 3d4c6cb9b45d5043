#include "engine/selection/selection_ops.h"

#include <algorithm>
#include <array>
#include <cmath>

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

constexpr color::PixelFormat kSelectionFormat{color::ColorMode::Grayscale, color::SampleDepth::U8,
                                              false};
// Feathered coverage before it is combined into a selection.
constexpr color::PixelFormat kFeatheredFormat{color::ColorMode::Grayscale, color::SampleDepth::F32,
                                              false};

// One box-blur pass of radius r along `count` lines of `length` samples,
// where sample i of line l is at base(l) + i * stride; indices outside the
// line read the nearest end sample.
void box_pass(std::span<float> data, std::size_t count, std::size_t length, std::size_t line_step,
              std::size_t stride, std::int64_t r, std::vector<float>& line) {
  if (r <= 0 || length == 0) return;
  line.resize(length);
  const double norm = 1.0 / static_cast<double>(2 * r + 1);
  const auto n = static_cast<std::int64_t>(length);
  for (std::size_t l = 0; l < count; ++l) {
    float* base = data.data() + l * line_step;
    for (std::size_t i = 0; i < length; ++i) line[i] = base[i * stride];
    auto at = [&](std::int64_t i) {
      return static_cast<double>(
          line[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1))]);
    };
    double sum = 0.0;
    for (std::int64_t i = -r; i <= r; ++i) sum += at(i);
    for (std::int64_t i = 0; i < n; ++i) {
      base[static_cast<std::size_t>(i) * stride] = static_cast<float>(sum * norm);
      sum += at(i + r + 1) - at(i - r);
    }
  }
}

// Radii of three box blurs whose sum approximates a Gaussian of sigma.
std::array<std::int64_t, 3> gauss_boxes(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  std::int64_t wl = static_cast<std::int64_t>(std::floor(ideal));
  if (wl % 2 == 0) wl -= 1;
  const std::int64_t wu = wl + 2;
  const double m_ideal =
      (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
  const auto m = static_cast<std::int64_t>(std::llround(m_ideal));
  std::array<std::int64_t, 3> out{};
  for (std::int64_t i = 0; i < 3; ++i)
    out[static_cast<std::size_t>(i)] = ((i < m ? wl : wu) - 1) / 2;
  return out;
}

bool ellipse_inside(float px, float py, float cx, float cy, float rx, float ry) {
  const float dx = (px - cx) / rx, dy = (py - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

}  // namespace

raster::Surface selection_surface_new() {
  return raster::surface_new(kSelectionFormat);
}

void selection_feather(std::span<float> mask, std::int32_t width, std::int32_t height,
                       float radius) {
  if (!(radius >= 0.1f) || width <= 0 || height <= 0) return;
  radius = std::min(radius, 100000.0f);
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  if (mask.size() < w * h) return;
  std::vector<float> line;
  for (std::int64_t r : gauss_boxes(radius / 2.0)) {
    const std::int64_t rw = std::min<std::int64_t>(r, width),
                       rh = std::min<std::int64_t>(r, height);
    box_pass(mask, h, w, w, 1, rw, line);  // rows
    box_pass(mask, w, h, 1, w, rh, line);  // columns
  }
}

SelectionMode selection_mode_from_name(std::string_view name) {
  if (name == "add") return SelectionMode::Add;
  if (name == "subtract") return SelectionMode::Subtract;
  if (name == "intersect") return SelectionMode::Intersect;
  return SelectionMode::Replace;
}

std::int32_t selection_feather_reach(float radius) {
  if (!(radius >= 0.1f)) return 0;
  std::int64_t reach = 0;
  for (std::int64_t r : gauss_boxes(std::min(radius, 100000.0f) / 2.0))
    reach += std::max<std::int64_t>(r, 0);
  return static_cast<std::int32_t>(std::min<std::int64_t>(reach, INT32_MAX));
}

std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface& coverage,
                                                         const raster::Surface* existing,
                                                         const color::Rect& area,
                                                         SelectionMode mode) {
  if (area.is_empty()) return std::nullopt;
  if (mode != SelectionMode::Replace && !existing && mode != SelectionMode::Add)
    return std::nullopt;
  const bool combine = mode != SelectionMode::Replace && existing;
  raster::Surface out = selection_surface_new();
  raster::RegionRewrite job{area, {&coverage}, color::Rect{}};
  if (combine) job.inputs.push_back(existing);
  raster::surface_rewrite_region(
      out, job, [&](const color::Rect& part, std::vector<float>& values) {
        values = raster::surface_read_region_f32(coverage, part);
        if (!combine) return;
        const std::vector<float> old = raster::surface_read_region_f32(*existing, part);
        for (std::size_t i = 0; i < values.size() && i < old.size(); ++i) {
          const float n = values[i], o = old[i];
          switch (mode) {
            case SelectionMode::Add:
              values[i] = std::isnan(n) ? o : std::max(o, n);
              break;
            case SelectionMode::Subtract:
              values[i] = o * (1.0f - n);
              break;
            default:
              values[i] = std::isnan(n) ? o : std::min(o, n);
              break;
          }
        }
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
  if (p.feather > 0.0f || p.mode != SelectionMode::Replace) {
    // Only the shape grown by the feather's reach (and a pixel more) can
    // hold new coverage: the blur runs over that part of the canvas alone,
    // which gives the same values as over the whole canvas, since the rest
    // is empty. The feathered values are kept as floats, as they were made.
    const float radius = std::min(p.feather, 1000.0f);
    const std::int32_t reach = p.feather > 0.0f ? selection_feather_reach(radius) : 0;
    color::Rect shape = raster::surface_content_bounds(coverage);
    if (!shape.is_empty() && reach > 0) {
      const std::int32_t grow = reach == INT32_MAX ? reach : reach + 1;
      shape = color::rect_intersect(
          color::Rect{core::sat_add(shape.x0, -static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.y0, -static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.x1, static_cast<std::int64_t>(grow)),
                      core::sat_add(shape.y1, static_cast<std::int64_t>(grow))},
          canvas);
      std::vector<float> values = raster::surface_read_region_f32(coverage, shape);
      selection_feather(values, static_cast<std::int32_t>(shape.width()),
                        static_cast<std::int32_t>(shape.height()), radius);
      coverage = raster::surface_new(kFeatheredFormat);
      raster::surface_write_region_f32(coverage, shape, values);
    }
    // Add and Subtract keep the old selection wherever the shape is not;
    // Replace and Intersect leave nothing selected there.
    color::Rect area = shape;
    if (existing && (p.mode == SelectionMode::Add || p.mode == SelectionMode::Subtract))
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
