#include "compose/layer_compose.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "compose/context.h"
#include "compose/effect_map_set.h"
#include "compose/fill_render.h"
#include "compose/fx_cache_context.h"
#include "compose/hide_effects.h"
#include "compose/layer_effects.h"
#include "compose/rect_ops.h"
#include "compose/siblings.h"
#include "compose/stroke_cache.h"
#include "core/checked.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"

namespace av::compose {

using color::Rect;
using Kind = doc::LayerContent::Kind;

namespace {

const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};

// Layers far beyond any canvas: the limit of the skip test.
constexpr Rect kSkipLimit{-536870912, -536870912, 536870911, 536870911};

RgbaRegion zeroed(Rect rect) {
  return RgbaRegion{std::vector<Rgba>(core::checked_size(rect.width(), rect.height())), rect};
}

RgbaRegion read_surface(const raster::Surface& s, Rect rect) {
  RgbaRegion out = zeroed(rect);
  raster::surface_read_region_rgba_f32(s, rect, out.pixels);
  return out;
}

// Scales the alpha of the layer's pixels by its masks' coverage.
void apply_mask_alpha(std::span<Rgba> pixels, const doc::Layer& layer, Rect rect,
                      const ComposeContext& context) {
  if (auto m = layer_mask_coverage(layer, rect, context)) {
    const std::size_t n = std::min(pixels.size(), m->size());
    for (std::size_t i = 0; i < n; ++i) pixels[i][3] *= (*m)[i];
  }
}

// Per-thread buffer for a layer's pixels in one tile, kept between tiles.
thread_local std::vector<Rgba> t_layer_pixels;

float layer_gamma(const doc::Layer& layer) {
  return layer.content.kind() == Kind::Text ? text_gamma() : 1.0f;
}

bool shape_has_stroke(const doc::Layer& layer) {
  const auto* s = std::get_if<doc::ShapeContent>(&layer.content.value);
  return s && s->stroke.has_value();
}

// A pass-through group: its children straight onto the backdrop.
void compose_pass_through(const doc::Layer& layer, std::span<const doc::Layer> clipped,
                          RgbaRegion& backdrop, const ComposeContext& context, bool isolated) {
  const Rect r = backdrop.rect;
  const float w = layer.opacity * layer.fill_opacity;
  const bool needs_mix = w < 1.0f || layer.mask.has_value() || layer.vector_mask.has_value();
  const bool clips = any_visible(clipped);
  std::optional<RgbaRegion> s;
  if (clips || needs_mix) s = backdrop;
  const auto& children = std::get<doc::GroupContent>(layer.content.value).children;
  compose_sibling_list(children, backdrop, context, false, isolated);
  if (needs_mix) {
    const auto m = layer_mask_coverage(layer, r, context);
    std::size_t n = std::min(s->pixels.size(), backdrop.pixels.size());
    if (m) n = std::min(n, m->size());
    for (std::size_t i = 0; i < n; ++i) {
      const float k = m ? (*m)[i] * w : w;
      const Rgba& a = s->pixels[i];
      Rgba& b = backdrop.pixels[i];
      const float wa = a[3] * (1.0f - k);
      const float wb = b[3] * k;
      const float alpha = wa + wb;
      if (alpha > 0.0f) {
        b = Rgba{(a[0] * wa + b[0] * wb) / alpha, (a[1] * wa + b[1] * wb) / alpha,
                 (a[2] * wa + b[2] * wb) / alpha, alpha};
      } else {
        b = kClear;
      }
    }
  }
  if (!clips) return;
  auto p = render_layer_pixels(layer, r, context);
  if (!p) return;
  RgbaRegion q = *p;
  compose_clipped_layers(clipped, q, context);
  RgbaRegion x = *s;
  RgbaRegion y = *s;
  const std::size_t n =
      std::min({x.pixels.size(), p->pixels.size(), q.pixels.size(), backdrop.pixels.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (p->pixels[i][3] > 0.0f)
      x.pixels[i] = composite(color::BlendMode::Normal, x.pixels[i], p->pixels[i], w);
    if (q.pixels[i][3] > 0.0f)
      y.pixels[i] = composite(color::BlendMode::Normal, y.pixels[i], q.pixels[i], w);
    const Rgba& X = x.pixels[i];
    const Rgba& Y = y.pixels[i];
    Rgba& b = backdrop.pixels[i];
    const float alpha = std::clamp(Y[3] - X[3] + b[3], 0.0f, 1.0f);
    if (alpha > 0.0f) {
      Rgba o;
      for (int c = 0; c < 3; ++c)
        o[c] = std::clamp((Y[c] * Y[3] - X[c] * X[3] + b[c] * b[3]) / alpha, 0.0f, 1.0f);
      o[3] = alpha;
      b = o;
    } else {
      b = kClear;
    }
  }
}

// The default gradient frame of a layer's effects: a shape's path bounds
// (each edge rounded down), else the layer's pixel bounds in the canvas.
Rect effect_frame(const doc::Layer& layer, const ComposeContext& context) {
  if (const auto* shape = std::get_if<doc::ShapeContent>(&layer.content.value)) {
    if (auto b = doc::path_bounds(shape->path)) {
      const Rect f{detail::floor_i32(b->x0), detail::floor_i32(b->y0), detail::floor_i32(b->x1),
                   detail::floor_i32(b->y1)};
      if (f.x1 > f.x0 && f.y1 > f.y0) return f;
    }
  }
  return layer_pixel_bounds(layer, context.canvas);
}

// A layer with live effects, its clipped layers drawn onto its content,
// composited with its effects onto `target`; the masks that hide effects
// then cut the layer and its effects together.
void effects_onto(const doc::Layer& layer, std::span<const doc::Layer> clipped, RgbaRegion& target,
                  const ComposeContext& context) {
  const Rect r = target.rect;
  const EffectsLayer fx_layer = layer_for_effects(layer);
  const doc::Layer& l = fx_layer.get();
  const auto hiding = effects_hiding_mask_coverage(layer, r, context);
  std::optional<RgbaRegion> before;
  if (hiding) before = target;

  std::optional<RgbaRegion> content;
  std::optional<ShapeStrokePixels> stroke;
  if (shape_has_stroke(l)) {
    if (auto parts = shape_fill_stroke_pixels(l, r, context)) {
      content = std::move(parts->fill);
      stroke = ShapeStrokePixels{std::move(parts->stroke.pixels), std::move(parts->mask)};
    }
  }
  if (!content) content = render_layer_pixels(l, r, context);
  if (content) {
    compose_clipped_layers(clipped, *content, context);
    if (const auto maps = render_layer_effects_cached(l, context)) {
      composite_with_effects(l, *content, target, *maps, effect_frame(l, context), context.patterns,
                             stroke ? &*stroke : nullptr);
    }
  }
  if (!hiding) return;
  const std::size_t n = std::min({hiding->size(), before->pixels.size(), target.pixels.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!((*hiding)[i] < 1.0f)) continue;
    const float m = std::max((*hiding)[i], 0.0f);
    const Rgba& a = before->pixels[i];
    Rgba& b = target.pixels[i];
    const float alpha = a[3] + m * (b[3] - a[3]);
    if (!(alpha > 0.0f)) {
      b = kClear;
      continue;
    }
    Rgba o;
    for (int c = 0; c < 3; ++c)
      o[c] = std::clamp((a[c] * a[3] + m * (b[c] * b[3] - a[c] * a[3])) / alpha, 0.0f, 1.0f);
    o[3] = std::min(alpha, 1.0f);
    b = o;
  }
}

// A clipped layer with live effects: drawn onto the base seen as opaque,
// then only the colour goes back into the base where it has any alpha.
void clipped_effects_onto(const doc::Layer& layer, RgbaRegion& base,
                          const ComposeContext& context) {
  RgbaRegion opaque = base;
  for (Rgba& p : opaque.pixels) p[3] = 1.0f;
  effects_onto(layer, {}, opaque, context);
  const std::size_t n = std::min(base.pixels.size(), opaque.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    Rgba& b = base.pixels[i];
    if (!(b[3] > 0.0f)) continue;
    b[0] = opaque.pixels[i][0];
    b[1] = opaque.pixels[i][1];
    b[2] = opaque.pixels[i][2];
  }
}

}  // namespace

void compose_layer(const doc::Layer& layer, std::span<const doc::Layer> clipped,
                   RgbaRegion& backdrop, const ComposeContext& context, bool isolated) {
  const Rect r = backdrop.rect;
  if (layer_paints_nothing_in(layer, r)) return;
  const bool live = effects_any_enabled(layer.effects);
  if (layer.fill_opacity >= 1.0f && layer.content.kind() == Kind::Group &&
      layer.blend == color::BlendMode::PassThrough && !live) {
    compose_pass_through(layer, clipped, backdrop, context, isolated);
    return;
  }
  if (layer.content.kind() == Kind::Adjustment) {
    compose_adjustment_layer(layer, clipped, backdrop, context);
    return;
  }
  if (live) {
    effects_onto(layer, clipped, backdrop, context);
    return;
  }
  const float w = layer.opacity * layer.fill_opacity;
  if (any_visible(clipped) && shape_has_stroke(layer)) {
    if (auto parts = shape_fill_stroke_pixels(layer, r, context)) {
      RgbaRegion& f = parts->fill;
      compose_clipped_layers(clipped, f, context);
      const std::size_t n = std::min(f.pixels.size(), parts->stroke.pixels.size());
      for (std::size_t i = 0; i < n; ++i) {
        f.pixels[i] =
            composite(color::BlendMode::Normal, f.pixels[i], parts->stroke.pixels[i], 1.0f);
        if (parts->mask && i < parts->mask->size()) f.pixels[i][3] *= (*parts->mask)[i];
      }
      blend_into(backdrop, f.pixels, layer.blend, w, 1.0f);
      return;
    }
  }
  if (!any_visible(clipped)) {
    bool surface_kind = false;
    if (const raster::Surface* s = layer_content_surface(layer, surface_kind)) {
      // The common case, a layer of stored pixels on its own: read into
      // this thread's reused buffer rather than a fresh region per tile.
      std::vector<Rgba> buf = std::exchange(t_layer_pixels, {});
      buf.resize(backdrop.pixels.size());
      raster::surface_read_region_rgba_f32(*s, r, buf);
      apply_mask_alpha(buf, layer, r, context);
      blend_into(backdrop, buf, layer.blend, w, layer_gamma(layer));
      t_layer_pixels = std::move(buf);
      return;
    }
  }
  auto p = render_layer_pixels(layer, r, context);
  if (!p) return;
  compose_clipped_layers(clipped, *p, context);
  blend_into(backdrop, p->pixels, layer.blend, w, layer_gamma(layer));
}

std::optional<RgbaRegion> render_layer_pixels(const doc::Layer& layer, Rect rect,
                                              const ComposeContext& context) {
  std::optional<RgbaRegion> out;
  switch (layer.content.kind()) {
    case Kind::Group: {
      out = zeroed(rect);
      compose_sibling_list(std::get<doc::GroupContent>(layer.content.value).children, *out, context,
                           false, true);
      break;
    }
    case Kind::Adjustment:
      return std::nullopt;
    case Kind::Fill: {
      const auto& fill = std::get<doc::Fill>(layer.content.value);
      if (layer.fill_cache && doc::fill_eq(layer.fill_cache->fill, fill)) {
        out = read_surface(layer.fill_cache->surface, rect);
      } else {
        out = render_fill(fill, rect, clip_rect_to_layer_mask(layer, context.canvas),
                          context.patterns);
      }
      break;
    }
    default: {
      bool surface_kind = false;
      const raster::Surface* s = layer_content_surface(layer, surface_kind);
      out = s ? read_surface(*s, rect) : zeroed(rect);
      break;
    }
  }
  apply_mask_alpha(out->pixels, layer, rect, context);
  return out;
}

std::optional<ShapeFillStroke> shape_fill_stroke_pixels(const doc::Layer& layer, Rect rect,
                                                        const ComposeContext& context) {
  const auto* shape = std::get_if<doc::ShapeContent>(&layer.content.value);
  if (!shape || !shape->stroke) return std::nullopt;
  auto surfaces = shape_fill_stroke_surfaces(*shape, context.canvas, context.depth);
  if (!surfaces) return std::nullopt;
  return ShapeFillStroke{read_surface(surfaces->fill, rect), read_surface(surfaces->stroke, rect),
                         layer_mask_coverage(layer, rect, context)};
}

void compose_clipped_layers(std::span<const doc::Layer> clipped, RgbaRegion& base,
                            const ComposeContext& context) {
  std::optional<RgbaRegion> k;
  if (std::any_of(clipped.begin(), clipped.end(), [](const doc::Layer& l) {
        return l.visible && l.advanced.knockout != doc::Knockout::None;
      })) {
    k = base;
  }
  for (const doc::Layer& c : clipped) {
    if (!c.visible) continue;
    if (c.advanced.knockout == doc::Knockout::None || !k) {
      compose_clipped_layer(c, base, context);
      continue;
    }
    const CoveragePlane nv = knockout_coverage(c, base.rect, context);
    if (nv.size() != base.pixels.size() || k->pixels.size() != base.pixels.size()) {
      compose_clipped_layer(c, base, context);
      continue;
    }
    const RgbaRegion p = base;
    for (std::size_t i = 0; i < nv.size(); ++i) {
      if (!(nv[i] > 0.0f)) continue;
      const float cv = std::min(nv[i], 1.0f);
      const Rgba& kk = k->pixels[i];
      Rgba& b = base.pixels[i];
      const float alpha = kk[3] * cv + b[3] * (1.0f - cv);
      if (!(alpha > 0.0f)) {
        b = kClear;
        continue;
      }
      Rgba o;
      for (int ch = 0; ch < 3; ++ch) {
        o[ch] = std::clamp((b[ch] * b[3] * (1.0f - cv) + kk[ch] * kk[3] * cv) / alpha, 0.0f, 1.0f);
      }
      o[3] = std::min(std::min(alpha, 1.0f), b[3]);
      b = o;
    }
    std::optional<RgbaRegion> u;
    if (c.opacity < 1.0f) u = base;
    compose_clipped_layer(c, base, context);
    if (u) restore_knockout_by_opacity(base, p, *u, nv, c.opacity);
  }
}

void compose_clipped_layer(const doc::Layer& layer, RgbaRegion& base,
                           const ComposeContext& context) {
  const auto weights = channel_weights(layer, context.mode);
  const bool blend_if = layer_has_active_blend_if(layer, context.mode);
  std::optional<RgbaRegion> s;
  if (weights || blend_if) s = base;
  if (layer.content.kind() == Kind::Adjustment) {
    compose_adjustment_layer(layer, {}, base, context);
  } else if (effects_any_enabled(layer.effects)) {
    clipped_effects_onto(layer, base, context);
  } else {
    if (auto p = render_layer_pixels(layer, base.rect, context)) {
      const float w = layer.opacity * layer.fill_opacity;
      const float gamma = layer_gamma(layer);
      const std::size_t n = std::min(base.pixels.size(), p->pixels.size());
      for (std::size_t i = 0; i < n; ++i) {
        Rgba& b = base.pixels[i];
        if (!(b[3] > 0.0f)) continue;
        const Rgba c =
            composite_gamma(layer.blend, Rgba{b[0], b[1], b[2], 1.0f}, p->pixels[i], w, gamma);
        b[0] = c[0];
        b[1] = c[1];
        b[2] = c[2];
      }
    }
  }
  if (weights) {
    const std::size_t n = std::min(base.pixels.size(), s->pixels.size());
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) {
        const float sv = s->pixels[i][c];
        base.pixels[i][c] = sv + (*weights)[static_cast<std::size_t>(c)] * (base.pixels[i][c] - sv);
      }
    }
  }
  if (blend_if) apply_blend_if(layer, *s, base, context);
}

bool layer_paints_nothing_in(const doc::Layer& layer, Rect rect) {
  if (effects_any_enabled(layer.effects)) {
    if (!layer_has_transparent_surround(layer)) return false;
    const Rect b =
        detail::grow(layer_pixel_bounds(layer, kSkipLimit), effects_reach(layer.effects));
    return color::rect_intersect(b, rect).is_empty();
  }
  bool surface_kind = false;
  const raster::Surface* s = layer_content_surface(layer, surface_kind);
  if (!surface_kind) return false;
  if (!s) return true;
  if (raster::surface_has_tiles_in(*s, rect)) return false;
  const auto dp = raster::surface_default_pixel_f32(*s);
  if (!dp.empty() && dp.back() <= 0.0f) return s->format().alpha;
  return false;
}

std::optional<Rect> layer_compose_bounds(const doc::Layer& layer, Rect limit) {
  if (!layer_has_transparent_surround(layer)) return std::nullopt;
  Rect b{};
  if (layer.content.kind() == Kind::Adjustment) {
    // An adjustment changes everything beneath it, wherever that lies.
    return std::nullopt;
  }
  const auto* group = std::get_if<doc::GroupContent>(&layer.content.value);
  if (group && !group->artboard) {
    for (const doc::Layer& c : group->children) {
      if (!c.visible) continue;
      const auto cb = layer_compose_bounds(c, limit);
      if (!cb) return std::nullopt;
      b = color::rect_unite(b, detail::normalized(*cb));
    }
  } else {
    b = layer_pixel_bounds(layer, limit);
  }
  if (b.is_empty()) return Rect{};
  if (effects_any_enabled(layer.effects)) b = detail::grow(b, effects_reach(layer.effects));
  return detail::normalized(color::rect_intersect(b, limit));
}

bool layer_needs_advanced_blending(const doc::Layer& layer, std::span<const doc::Layer> clipped) {
  const auto& a = layer.advanced;
  if (a == doc::AdvancedBlending{}) return false;
  if (a.knockout != doc::Knockout::None) return true;
  if (!a.blendClipped && layer.content.kind() != Kind::Adjustment && any_visible(clipped))
    return true;
  if (effects_any_enabled(layer.effects)) {
    if (a.blendInterior || !a.transparencyShapes) return true;
    if (a.layerMaskHidesEffects && layer.mask && layer.mask->enabled) return true;
    if (a.vectorMaskHidesEffects) return layer.vector_mask && layer.vector_mask->enabled;
  }
  return false;
}

bool fill_layer_is_opaque_cover(const doc::Layer& layer, color::ColorMode mode) {
  const auto* fill = std::get_if<doc::Fill>(&layer.content.value);
  if (!fill) return false;
  switch (fill->kind()) {
    case doc::Fill::Kind::Solid:
      if (!(std::get<doc::Fill::Solid>(fill->paint).color.alpha >= 1.0f)) return false;
      break;
    case doc::Fill::Kind::Gradient: {
      const auto& g = std::get<doc::Fill::Gradient>(fill->paint);
      if (g.stops.empty()) return false;
      for (const auto& s : g.stops) {
        if (!(s.color.alpha >= 1.0f)) return false;
      }
      for (const auto& s : g.opacity_stops) {
        if (!(s.opacity >= 1.0f)) return false;
      }
      break;
    }
    case doc::Fill::Kind::Pattern:
      return false;
  }
  if (layer.fill_cache && doc::fill_eq(layer.fill_cache->fill, *fill)) return false;
  return layer.visible && !layer.clipped && layer.blend == color::BlendMode::Normal &&
         layer.opacity >= 1.0f && layer.fill_opacity >= 1.0f &&
         !(layer.mask && layer.mask->enabled) &&
         !(layer.vector_mask && layer.vector_mask->enabled) &&
         !effects_any_enabled(layer.effects) && layer.excluded_channels == 0 &&
         !layer_has_active_blend_if(layer, mode);
}

bool layer_has_active_blend_if(const doc::Layer& layer, color::ColorMode mode) {
  using color::ColorMode;
  if (mode != ColorMode::Grayscale && mode != ColorMode::Rgb && mode != ColorMode::Duotone)
    return false;
  const doc::BlendRangePair neutral{};
  return std::any_of(layer.blend_if.ranges.begin(), layer.blend_if.ranges.end(),
                     [&](const doc::BlendRangePair& p) { return !(p == neutral); });
}

const raster::Surface* layer_content_surface(const doc::Layer& layer, bool& has_surface_kind) {
  const Kind k = layer.content.kind();
  has_surface_kind = k == Kind::Raster || k == Kind::Text || k == Kind::Shape || k == Kind::Smart;
  return doc::layer_shown_surface(layer);
}

}  // namespace av::compose
