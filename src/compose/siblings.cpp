#include "compose/siblings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "color/color_space.h"
#include "compose/content_bounds.h"
#include "compose/context.h"
#include "compose/effect_map_set.h"
#include "compose/layer_compose.h"
#include "compose/rect_ops.h"
#include "compose/spot_ink.h"
#include "core/checked.h"
#include "core/contract.h"
#include "core/parallel.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"
#include "vector/mask.h"

namespace av::compose {

using color::Rect;
using Kind = doc::LayerContent::Kind;

namespace {

const Rgba kClear{0.0f, 0.0f, 0.0f, 0.0f};

// mix(P, Q, k) in premultiplied space; colour clamped, alpha capped at 1.
Rgba mix(const Rgba& p, const Rgba& q, float k) {
  const float a = p[3] + (q[3] - p[3]) * k;
  if (!(a > 0.0f)) return kClear;
  Rgba o;
  for (int c = 0; c < 3; ++c)
    o[c] = std::clamp((p[c] * p[3] + (q[c] * q[3] - p[c] * p[3]) * k) / a, 0.0f, 1.0f);
  o[3] = std::min(a, 1.0f);
  return o;
}

RgbaRegion transparent_region(Rect rect) {
  return RgbaRegion{std::vector<Rgba>(core::checked_size(rect.width(), rect.height())), rect};
}

// The floor a knockout reveals when no backdrop of the group serves.
RgbaRegion make_floor(const ComposeContext& context, Rect rect, bool isolated) {
  return isolated ? transparent_region(rect) : knockout_backdrop(context, rect);
}

// What a knockout of the layer reveals (null: no knockout): the shallow
// backdrop when there is one, else a floor made into `made`.
const RgbaRegion* knockout_floor(const doc::Layer& layer, const std::optional<RgbaRegion>& shallow,
                                 const ComposeContext& context, Rect rect, bool isolated,
                                 std::optional<RgbaRegion>& made) {
  switch (layer.advanced.knockout) {
    case doc::Knockout::None:
      return nullptr;
    case doc::Knockout::Shallow:
      if (shallow) return &*shallow;
      [[fallthrough]];
    case doc::Knockout::Deep:
      made = make_floor(context, rect, isolated);
      return &*made;
  }
  return nullptr;
}

// The rendered cache of a Text, Shape or Smart layer (callers have dealt
// with Raster layers already).
const raster::Surface* rendered_cache(const doc::Layer& layer) {
  bool surface_kind = false;
  return layer_content_surface(layer, surface_kind);
}

bool surface_transparent_outside(const raster::Surface& s) {
  if (!s.format().alpha) return false;
  const auto dp = raster::surface_default_pixel_f32(s);
  return !dp.empty() && dp.back() <= 0.0f;
}

CoveragePlane alpha_of(const RgbaRegion& r) {
  CoveragePlane out(r.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = r.pixels[i][3];
  return out;
}

CoveragePlane ones(Rect rect) {
  return CoveragePlane(core::checked_size(rect.width(), rect.height()), 1.0f);
}

void requantize(RgbaRegion& region, color::SampleDepth depth) {
  if (depth == color::SampleDepth::F32) return;
  const float levels = depth == color::SampleDepth::U8 ? 255.0f : 32768.0f;
  for (Rgba& p : region.pixels) {
    for (float& v : p) v = std::floor(v * levels + 0.5f) / levels;
  }
}

// Composites the base alone or with its clipped layers as one layer, with
// knockout, channel restriction and blend-if around it.
void compose_one_layer(const doc::Layer& base, std::span<const doc::Layer> clipped,
                       RgbaRegion& region, const ComposeContext& context, const RgbaRegion* floor,
                       bool isolated) {
  const auto weights = channel_weights(base, context.mode);
  const bool blend_if = layer_has_active_blend_if(base, context.mode);
  std::optional<RgbaRegion> snapshot;
  if (blend_if || weights) snapshot = region;

  const auto composite = [&] {
    if (const auto* group = std::get_if<doc::GroupContent>(&base.content.value);
        group && group->artboard) {
      compose_artboard(base, *group->artboard, clipped, region, context, isolated);
    } else {
      compose_layer(base, clipped, region, context, isolated);
    }
  };

  bool done = false;
  if (floor) {
    const CoveragePlane cov = knockout_coverage(base, region.rect, context);
    if (floor->rect == region.rect && cov.size() == region.pixels.size() &&
        floor->pixels.size() == region.pixels.size()) {
      const RgbaRegion pre = region;
      for (std::size_t i = 0; i < cov.size(); ++i) {
        if (cov[i] > 0.0f)
          region.pixels[i] = mix(region.pixels[i], floor->pixels[i], std::min(cov[i], 1.0f));
      }
      const bool partial = base.opacity < 1.0f;
      std::optional<RgbaRegion> punched;
      if (partial) punched = region;
      composite();
      if (partial) restore_knockout_by_opacity(region, pre, *punched, cov, base.opacity);
      done = true;
    }
  }
  if (!done) composite();

  if (weights) {
    const std::size_t n = std::min(region.pixels.size(), snapshot->pixels.size());
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) {
        const float s = snapshot->pixels[i][c];
        region.pixels[i][c] = s + (region.pixels[i][c] - s) * (*weights)[c];
      }
    }
  }
  if (blend_if) apply_blend_if(base, *snapshot, region, context);
}

}  // namespace

void compose_sibling_list(std::span<const doc::Layer> layers, RgbaRegion& region,
                          const ComposeContext& context, bool root, bool isolated) {
  std::optional<RgbaRegion> group_backdrop;
  if (!root && !layers.empty() &&
      std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) {
        return l.visible && !l.clipped && l.advanced.knockout == doc::Knockout::Shallow;
      })) {
    group_backdrop = region;
  }
  std::size_t i = 0;
  while (i < layers.size()) {
    const doc::Layer& base = layers[i];
    std::size_t j = i + 1;
    if (!base.clipped) {
      while (j < layers.size() && layers[j].clipped) ++j;
    }
    if (base.visible) {
      std::optional<RgbaRegion> made;
      const RgbaRegion* floor =
          knockout_floor(base, group_backdrop, context, region.rect, isolated, made);
      compose_clipping_run(base, layers.subspan(i + 1, j - i - 1), region, context, floor, root,
                           isolated);
      if (base.content.kind() == Kind::Adjustment) requantize(region, context.depth);
    }
    i = j;
  }
}

void compose_clipping_run(const doc::Layer& base, std::span<const doc::Layer> clipped,
                          RgbaRegion& region, const ComposeContext& context,
                          const RgbaRegion* floor, bool root, bool isolated) {
  const bool individual = base.content.kind() != Kind::Adjustment && !base.advanced.blendClipped &&
                          any_visible(clipped);
  if (!individual) {
    compose_one_layer(base, clipped, region, context, floor, isolated);
    return;
  }
  std::optional<RgbaRegion> clip_backdrop;
  if (std::any_of(clipped.begin(), clipped.end(), [](const doc::Layer& l) {
        return l.visible && l.advanced.knockout == doc::Knockout::Shallow;
      })) {
    clip_backdrop = region;
  }
  compose_clipping_run(base, {}, region, context, floor, root, isolated);

  const float op = std::clamp(base.opacity, 0.0f, 1.0f);
  CoveragePlane cov;
  if (auto px = render_layer_pixels(base, region.rect, context)) {
    cov = alpha_of(*px);
    for (float& v : cov) v *= op;
  } else if (auto m = layer_mask_coverage(base, region.rect, context)) {
    cov = std::move(*m);
    for (float& v : cov) v *= op;
  } else {
    cov.assign(region.pixels.size(), op);
  }
  if (cov.size() != region.pixels.size()) return;

  for (const doc::Layer& c : clipped) {
    if (!c.visible) continue;
    const RgbaRegion before = region;
    std::optional<RgbaRegion> made;
    const RgbaRegion* c_floor =
        knockout_floor(c, clip_backdrop, context, region.rect, isolated, made);
    compose_clipping_run(c, {}, region, context, c_floor, root, isolated);
    for (std::size_t i = 0; i < cov.size(); ++i) {
      if (cov[i] < 1.0f)
        region.pixels[i] = mix(before.pixels[i], region.pixels[i], std::max(cov[i], 0.0f));
    }
  }
}

void compose_artboard(const doc::Layer& group, const doc::Artboard& artboard,
                      std::span<const doc::Layer> clipped, RgbaRegion& region,
                      const ComposeContext& context, bool isolated) {
  const Rect a = color::rect_intersect(region.rect, artboard.rect);
  if (a.is_empty()) return;
  const std::size_t rw = region.rect.width();
  const std::size_t aw = a.width();
  const std::size_t dx = static_cast<std::size_t>(static_cast<std::int64_t>(a.x0) - region.rect.x0);
  const std::size_t dy = static_cast<std::size_t>(static_cast<std::int64_t>(a.y0) - region.rect.y0);
  RgbaRegion buf{std::vector<Rgba>(core::checked_size(aw, a.height())), a};
  for (std::size_t y = 0; y < a.height(); ++y) {
    std::copy_n(region.pixels.begin() + static_cast<std::ptrdiff_t>((dy + y) * rw + dx), aw,
                buf.pixels.begin() + static_cast<std::ptrdiff_t>(y * aw));
  }
  std::optional<Rgba> bg;
  switch (artboard.background.kind()) {
    case doc::ArtboardBackground::Kind::White:
      bg = Rgba{1.0f, 1.0f, 1.0f, 1.0f};
      break;
    case doc::ArtboardBackground::Kind::Black:
      bg = Rgba{0.0f, 0.0f, 0.0f, 1.0f};
      break;
    case doc::ArtboardBackground::Kind::Transparent:
      break;
    case doc::ArtboardBackground::Kind::Custom: {
      const auto& col = std::get<doc::ArtboardBackground::Custom>(artboard.background.value).color;
      if (col.alpha > 0.0f) {
        const auto rgb = color::color_to_display_rgb(col);
        bg = Rgba{rgb[0], rgb[1], rgb[2], col.alpha};
      }
      break;
    }
  }
  if (bg) {
    for (Rgba& p : buf.pixels) p = composite(color::BlendMode::Normal, p, *bg, 1.0f);
  }
  compose_layer(group, clipped, buf, context, isolated);
  for (std::size_t y = 0; y < a.height(); ++y) {
    std::copy_n(buf.pixels.begin() + static_cast<std::ptrdiff_t>(y * aw), aw,
                region.pixels.begin() + static_cast<std::ptrdiff_t>((dy + y) * rw + dx));
  }
}

bool any_visible(std::span<const doc::Layer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const doc::Layer& l) { return l.visible; });
}

void restore_knockout_by_opacity(RgbaRegion& region, const RgbaRegion& before,
                                 const RgbaRegion& punched, const CoveragePlane& coverage,
                                 float opacity) {
  const float d = 1.0f - std::clamp(opacity, 0.0f, 1.0f);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    if (!(coverage[i] > 0.0f)) continue;
    const Rgba& a = before.pixels[i];
    const Rgba& u = punched.pixels[i];
    Rgba& r = region.pixels[i];
    const float alpha = std::clamp((a[3] - u[3]) * d + r[3], 0.0f, 1.0f);
    if (!(alpha > 0.0f)) {
      r = kClear;
      continue;
    }
    Rgba o;
    for (int c = 0; c < 3; ++c) {
      o[c] = std::clamp(((a[c] * a[3] - u[c] * u[3]) * d + r[c] * r[3]) / alpha, 0.0f, 1.0f);
    }
    o[3] = alpha;
    r = o;
  }
}

CoveragePlane knockout_coverage(const doc::Layer& layer, Rect rect, const ComposeContext& context) {
  if (layer.advanced.transparencyShapes) {
    if (auto px = render_layer_pixels(layer, rect, context)) return alpha_of(*px);
  }
  if (auto m = layer_mask_coverage(layer, rect, context)) return std::move(*m);
  return ones(rect);
}

CoveragePlane layer_effect_alpha(const doc::Layer& layer, Rect rect,
                                 const ComposeContext& context) {
  if (!layer.advanced.transparencyShapes) {
    if (auto m = layer_mask_coverage(layer, rect, context)) return std::move(*m);
    return ones(rect);
  }
  if (filled_shape_outline_is_path(layer) && !rect.is_empty()) {
    const auto& shape = std::get<doc::ShapeContent>(layer.content.value);
    const std::size_t w = rect.width(), h = rect.height();
    const std::size_t n = core::checked_size(w, h);
    CoveragePlane f(n, 0.0f);
    if (shape.cache) {
      std::vector<Rgba> px(n);
      raster::surface_read_region_rgba_f32(*shape.cache, rect, px);
      for (std::size_t i = 0; i < n; ++i) f[i] = px[i][3];
    }
    vector::CoverageBuffer g;
    core::pool_isolate([&] { g = vector::path_fill_coverage(shape.path, rect); });
    const auto m = layer_mask_coverage(layer, rect, context);
    CoveragePlane out(n);
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = y * w + x;
        float v;
        if (g[i] >= 0.999f) {
          v = 1.0f;
        } else {
          float j = 0.0f;
          for (std::size_t yy = y == 0 ? 0 : y - 1; yy <= std::min(y + 1, h - 1); ++yy) {
            for (std::size_t xx = x == 0 ? 0 : x - 1; xx <= std::min(x + 1, w - 1); ++xx) {
              j = std::max(j, f[yy * w + xx]);
            }
          }
          j = std::min(1.0f, j);
          v = std::clamp(g[i] * (1.0f - j) + f[i], 0.0f, 1.0f);
        }
        if (m && i < m->size()) v *= (*m)[i];
        out[i] = v;
      }
    }
    return out;
  }
  if (auto px = render_layer_pixels(layer, rect, context)) return alpha_of(*px);
  return CoveragePlane(core::checked_size(rect.width(), rect.height()), 0.0f);
}

Rect layer_pixel_bounds(const doc::Layer& layer, Rect rect) {
  const bool live = effects_any_enabled(layer.effects);
  if (!layer.advanced.transparencyShapes &&
      (layer.advanced.knockout != doc::Knockout::None || live))
    return rect;
  switch (layer.content.kind()) {
    case Kind::Group: {
      const auto& g = std::get<doc::GroupContent>(layer.content.value);
      if (g.artboard) return g.artboard->rect;
      Rect u{};
      for (const doc::Layer& c : g.children) {
        if (c.visible) u = color::rect_unite(u, detail::normalized(layer_pixel_bounds(c, rect)));
      }
      return detail::normalized(u);
    }
    case Kind::Fill:
      return rect;
    case Kind::Raster:
      return cached_content_bounds(std::get<raster::Surface>(layer.content.value));
    case Kind::Adjustment:
      return Rect{};
    default:
      break;
  }
  const raster::Surface* cache = rendered_cache(layer);
  const Rect cached = cache ? cached_content_bounds(*cache) : Rect{};
  if (live && filled_shape_outline_is_path(layer)) {
    const auto& shape = std::get<doc::ShapeContent>(layer.content.value);
    if (auto b = doc::path_bounds(shape.path)) {
      const Rect pb{detail::floor_i32(b->x0), detail::floor_i32(b->y0), detail::floor_i32(b->x1),
                    detail::floor_i32(b->y1)};
      if (!pb.is_empty()) return color::rect_unite(pb, cached);
    }
  }
  return cached;
}

bool layer_has_transparent_surround(const doc::Layer& layer) {
  switch (layer.content.kind()) {
    case Kind::Raster:
      return surface_transparent_outside(std::get<raster::Surface>(layer.content.value));
    case Kind::Group: {
      const auto& kids = std::get<doc::GroupContent>(layer.content.value).children;
      return std::all_of(kids.begin(), kids.end(), [](const doc::Layer& c) {
        return !c.visible || layer_has_transparent_surround(c);
      });
    }
    case Kind::Adjustment:
    case Kind::Fill:
      return true;
    default: {
      const raster::Surface* cache = rendered_cache(layer);
      return !cache || surface_transparent_outside(*cache);
    }
  }
}

std::optional<std::array<float, 3>> channel_weights(const doc::Layer& layer,
                                                    color::ColorMode mode) {
  using color::ColorMode;
  const std::uint32_t bits = layer.excluded_channels;
  if (bits == 0) return std::nullopt;
  std::array<float, 3> w{1.0f, 1.0f, 1.0f};
  switch (mode) {
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      if (bits & 1u) w = {0.0f, 0.0f, 0.0f};
      break;
    case ColorMode::Rgb:
      for (int c = 0; c < 3; ++c) {
        if (bits & (1u << c)) w[static_cast<std::size_t>(c)] = 0.0f;
      }
      break;
    default:
      return std::nullopt;
  }
  if (w[0] == 1.0f && w[1] == 1.0f && w[2] == 1.0f) return std::nullopt;
  return w;
}

void blend_into(RgbaRegion& region, std::span<const Rgba> source, color::BlendMode mode,
                float opacity, float gamma) {
  core::require(source.size() >= region.pixels.size(), core::kIndexOutOfRange);
  if (mode != color::BlendMode::Dissolve && gamma == 1.0f) {
    composite_run(mode, region.pixels, source.first(region.pixels.size()), opacity);
    return;
  }
  const std::size_t w = region.rect.width();
  for (std::size_t i = 0; i < region.pixels.size(); ++i) {
    const Rgba& s = source[i];
    if (!(s[3] > 0.0f)) continue;
    Rgba& d = region.pixels[i];
    if (mode == color::BlendMode::Dissolve) {
      const auto x =
          static_cast<std::uint32_t>(region.rect.x0) + static_cast<std::uint32_t>(w ? i % w : 0);
      const auto y =
          static_cast<std::uint32_t>(region.rect.y0) + static_cast<std::uint32_t>(w ? i / w : 0);
      std::uint32_t h = (x * 0x8DA6B343u) ^ (y * 0xD8163841u) ^ 0x9E3779B9u;
      h ^= h >> 15;
      h *= 0x2C1B3C6Du;
      h ^= h >> 12;
      const float n = static_cast<float>(h & 0xFFFFu) / 65536.0f;
      if (n < s[3] * opacity)
        d = composite(color::BlendMode::Normal, d, Rgba{s[0], s[1], s[2], 1.0f}, 1.0f);
    } else {
      d = composite_gamma(mode, d, s, opacity, gamma);
    }
  }
}

}  // namespace av::compose
