#include "compose/masks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "compose/adjust.h"
#include "compose/blend_pixel.h"
#include "compose/content_bounds.h"
#include "compose/context.h"
#include "compose/layer_compose.h"
#include "compose/mask_cache.h"
#include "compose/rect_ops.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/surface.h"
#include "vector/mask.h"

namespace av::compose {

using color::Rect;
using detail::ceil_i32;
using detail::floor_i32;
using detail::grow;

namespace {

bool finite_positive(float v) {
  return std::isfinite(v) && v > 0.0f;
}

float feather_clamped(float f) {
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1000.0f) : 0.0f;
}

// The raster mask's coverage, negative densities counted as 0.
CoveragePlane raster_coverage(const doc::Mask& mask, Rect rect) {
  CoveragePlane out;
  if (mask.enabled && mask.density < 0.0f) {
    out.assign(core::checked_size(rect.width(), rect.height()), 1.0f);
    return out;
  }
  doc::mask_coverage(mask, rect, out);
  return out;
}

CoveragePlane to_plane(const vector::CoverageBuffer& buf) {
  return CoveragePlane(buf.begin(), buf.end());
}

}  // namespace

std::optional<CoveragePlane> layer_mask_coverage(const doc::Layer& layer, Rect rect,
                                                 const ComposeContext& context) {
  const bool raster_feather =
      layer.mask && layer.mask->enabled && finite_positive(layer.mask->feather);
  const bool vector_feather = layer.vector_mask && layer.vector_mask->enabled &&
                              feather_clamped(layer.vector_mask->feather) > 0.0f;
  if (raster_feather || vector_feather) {
    if (auto baked = feathered_mask_surface(layer, context.canvas)) {
      CoveragePlane out;
      raster::surface_read_region_into(*baked, rect, out);
      return out;
    }
  }
  std::optional<CoveragePlane> v;
  if (layer.vector_mask) {
    std::shared_ptr<const vector::CoveragePlan> plan;
    if (context.vector_mask_rasters) {
      plan = context.vector_mask_rasters->get(layer.id, *layer.vector_mask);
    } else {
      plan = std::make_shared<const vector::CoveragePlan>(
          vector::coverage_plan_new(*layer.vector_mask));
    }
    v = to_plane(vector::coverage_plan_render_rows(*plan, rect));
  }
  if (!layer.mask) return v;
  CoveragePlane r = raster_coverage(*layer.mask, rect);
  if (v) {
    const std::size_t n = std::min(r.size(), v->size());
    for (std::size_t i = 0; i < n; ++i) r[i] *= (*v)[i];
  }
  return r;
}

Rect clip_rect_to_layer_mask(const doc::Layer& layer, Rect rect) {
  if (const auto* fill = std::get_if<doc::Fill>(&layer.content.value)) {
    if (const auto* g = std::get_if<doc::Fill::Gradient>(&fill->paint); g && !g->align) return rect;
  }
  Rect out = rect;
  if (layer.mask && layer.mask->enabled) {
    const auto dp = raster::surface_default_pixel_f32(layer.mask->surface);
    if (!dp.empty() && dp[0] <= 0.0f) {
      const Rect r = color::rect_intersect(out, cached_content_bounds(layer.mask->surface));
      if (!r.is_empty()) out = r;
    }
  }
  if (layer.vector_mask && layer.vector_mask->enabled && !layer.vector_mask->path.inverted) {
    if (auto b = doc::path_bounds(layer.vector_mask->path)) {
      const Rect pb{floor_i32(b->x0), floor_i32(b->y0), ceil_i32(b->x1), ceil_i32(b->y1)};
      const Rect r = color::rect_intersect(out, pb);
      if (!r.is_empty()) out = r;
    }
  }
  return out;
}

raster::Surface bake_feathered_mask(const doc::Layer& layer, Rect canvas) {
  const doc::VectorMask* vm =
      layer.vector_mask && layer.vector_mask->enabled ? &*layer.vector_mask : nullptr;
  const doc::Mask* rm = layer.mask && layer.mask->enabled ? &*layer.mask : nullptr;
  const float fv = vm ? feather_clamped(vm->feather) : 0.0f;
  const float fr = rm ? feather_clamped(rm->feather) : 0.0f;

  std::optional<vector::CoveragePlan> plan;
  float ov = 1.0f;
  if (vm) {
    plan = vector::coverage_plan_new(*vm);
    const std::int32_t fx = core::sat_add(canvas.x0, -1000000);
    const std::int32_t fy = core::sat_add(canvas.y0, -1000000);
    ov = vector::coverage_plan_render_rows(*plan, Rect{fx, fy, fx + 1, fy + 1})[0];
  }
  float outside = ov;
  if (rm) {
    const auto dp = raster::surface_default_pixel_f32(rm->surface);
    const float d = dp.empty() ? 1.0f : dp[0];
    outside = (1.0f - (1.0f - d) * std::max(rm->density, 0.0f)) * ov;
  }

  Rect vb{}, bounds{};
  if (vm) {
    if (auto b = doc::path_bounds(vm->path)) {
      vb = Rect{core::sat_add(floor_i32(b->x0), -2), core::sat_add(floor_i32(b->y0), -2),
                core::sat_add(ceil_i32(b->x1), 2), core::sat_add(ceil_i32(b->y1), 2)};
      if (!vb.is_empty()) vb = grow(vb, static_cast<std::int64_t>(std::ceil(3.0f * fv)) + 2);
    }
  }
  bounds = detail::normalized(vb);
  if (rm && ov > 0.0f) {
    Rect rb = cached_content_bounds(rm->surface);
    if (!rb.is_empty()) rb = grow(rb, static_cast<std::int64_t>(std::ceil(3.0f * fr)) + 2);
    bounds = color::rect_unite(bounds, detail::normalized(rb));
  }
  bounds = detail::normalized(color::rect_intersect(bounds, canvas));

  const color::PixelFormat fmt{color::ColorMode::Grayscale, color::SampleDepth::F32, false};
  raster::Surface out = raster::surface_new_with_default(fmt, std::array<float, 1>{outside});
  if (bounds.is_empty()) return out;

  const std::size_t w = bounds.width(), h = bounds.height();
  CoveragePlane p;
  core::pool_isolate([&] {
    if (plan) {
      p = to_plane(vector::coverage_plan_render(*plan, bounds));
    } else {
      p.assign(core::checked_size(w, h), 1.0f);
    }
  });
  box_blur3(p, w, h, fv);
  if (rm) {
    CoveragePlane q = raster_coverage(*rm, bounds);
    box_blur3(q, w, h, fr);
    const std::size_t n = std::min(p.size(), q.size());
    for (std::size_t i = 0; i < n; ++i) p[i] *= q[i];
  }
  raster::surface_write_region_f32(out, bounds, p);
  return out;
}

void box_blur_lines(std::vector<float>& scratch, std::size_t radius, std::span<float> plane,
                    std::size_t n, std::size_t count,
                    const std::function<std::size_t(std::size_t, std::size_t)>& index) {
  if (n == 0) return;
  scratch.resize(n);
  const std::int64_t r = static_cast<std::int64_t>(radius);
  const std::int64_t last = static_cast<std::int64_t>(n) - 1;
  const auto at = [&](std::int64_t j) {
    return scratch[static_cast<std::size_t>(std::clamp<std::int64_t>(j, 0, last))];
  };
  const float div = static_cast<float>(2 * radius + 1);
  for (std::size_t l = 0; l < count; ++l) {
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t p = 0; p < n; ++p) scratch[p] = plane[index(l, p)];
      float sum = 0.0f;
      for (std::int64_t j = -r; j <= r; ++j) sum += at(j);
      for (std::size_t p = 0; p < n; ++p) {
        plane[index(l, p)] = sum / div;
        const std::int64_t ip = static_cast<std::int64_t>(p);
        sum += at(ip + r + 1) - at(ip - r);
      }
    }
  }
}

void apply_blend_if(const doc::Layer& layer, const RgbaRegion& before, RgbaRegion& after,
                    const ComposeContext& context) {
  using color::ColorMode;
  const bool is_adjust = layer.content.kind() == doc::LayerContent::Kind::Adjustment;
  std::optional<RgbaRegion> own;
  if (!is_adjust) own = render_layer_pixels(layer, after.rect, context);
  const bool rgb = context.mode == ColorMode::Rgb;
  const auto& ranges = layer.blend_if.ranges;
  const doc::BlendRangePair neutral{};
  const auto record = [&](std::size_t i) -> const doc::BlendRangePair& {
    return i < ranges.size() ? ranges[i] : neutral;
  };
  const auto range_weight = [](const doc::BlendRange& r, float v) {
    float black, white;
    const float blo = r.black[0], bhi = r.black[1], wlo = r.white[0], whi = r.white[1];
    if (bhi > blo)
      black = std::clamp((v - blo) / (bhi - blo), 0.0f, 1.0f);
    else
      black = v >= blo ? 1.0f : 0.0f;
    if (whi > wlo)
      white = std::clamp((whi - v) / (whi - wlo), 0.0f, 1.0f);
    else
      white = v <= whi ? 1.0f : 0.0f;
    return black * white;
  };
  // The weight of one side over the records that apply in this mode.
  const auto side_weight = [&](const Rgba& px, bool underlying) {
    const float r = std::clamp(px[0], 0.0f, 1.0f) * 255.0f;
    const float g = std::clamp(px[1], 0.0f, 1.0f) * 255.0f;
    const float b = std::clamp(px[2], 0.0f, 1.0f) * 255.0f;
    std::array<float, 4> values;
    std::size_t count;
    if (rgb) {
      values = {0.299f * r + 0.587f * g + 0.114f * b, r, g, b};
      count = 4;
    } else {
      values = {r, r, 0.0f, 0.0f};
      count = 2;
    }
    float k = 1.0f;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& pair = record(i);
      k *= range_weight(underlying ? pair.second : pair.first, values[i]);
      if (k <= 0.0f) return 0.0f;
    }
    return k;
  };

  const std::size_t n = std::min(before.pixels.size(), after.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Rgba& a = before.pixels[i];
    Rgba& b = after.pixels[i];
    const Rgba* self = nullptr;
    if (is_adjust)
      self = &b;
    else if (own && i < own->pixels.size() && own->pixels[i][3] > 0.0f)
      self = &own->pixels[i];
    const Rgba* under = a[3] > 0.0f ? &a : nullptr;
    if (!self && !under) continue;
    float k = 1.0f;
    if (self) k = side_weight(*self, false);
    if (k > 0.0f && under) k *= side_weight(*under, true);
    if (k >= 1.0f) continue;
    const float alpha = a[3] + k * (b[3] - a[3]);
    if (alpha > 0.0f) {
      Rgba o;
      for (int c = 0; c < 3; ++c) {
        o[c] = std::clamp((k * (b[c] * b[3] - a[c] * a[3]) + a[c] * a[3]) / alpha, 0.0f, 1.0f);
      }
      o[3] = alpha;
      b = o;
    } else {
      b = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    }
  }
}

void compose_adjustment_layer(const doc::Layer& layer, std::span<const doc::Layer> clipped,
                              RgbaRegion& backdrop, const ComposeContext& context) {
  const auto* adj = std::get_if<doc::Adjustment>(&layer.content.value);
  if (!adj) return;
  RgbaRegion a = backdrop;
  apply_adjustment(*adj, a.pixels, a.rect, context.transfer_gamma.has_value(),
                   context.transfer_gamma.value_or(1.0f), context_depth_code(context));
  compose_clipped_layers(clipped, a, context);
  const auto m = layer_mask_coverage(layer, backdrop.rect, context);
  const float w = layer.opacity * layer.fill_opacity;
  std::size_t n = std::min(backdrop.pixels.size(), a.pixels.size());
  if (m) n = std::min(n, m->size());
  for (std::size_t i = 0; i < n; ++i) {
    const float k = m ? (*m)[i] * w : w;
    if (!(k > 0.0f)) continue;
    Rgba& p = backdrop.pixels[i];
    const Rgb bl = blend_channels(layer.blend, Rgb{p[0], p[1], p[2]},
                                  Rgb{a.pixels[i][0], a.pixels[i][1], a.pixels[i][2]});
    for (int c = 0; c < 3; ++c) p[c] = p[c] + k * (bl[c] - p[c]);
  }
}

}  // namespace av::compose
