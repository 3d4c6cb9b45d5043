#include "compose/layer_effects.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/effect_map_set.h"
#include "compose/effect_paint.h"
#include "compose/fx_bevel.h"
#include "core/checked.h"
#include "doc/layer.h"

namespace av::compose {
namespace {

using Kind = doc::Effect::Kind;
using Plane = std::vector<float>;

float clamp01(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Pixel i of `r` lies in `outer` at this index, or -1.
struct Overlap {
  std::int64_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
Overlap overlap(color::Rect a, color::Rect b) {
  Overlap o{std::max<std::int64_t>(a.x0, b.x0), std::max<std::int64_t>(a.y0, b.y0),
            std::min<std::int64_t>(a.x1, b.x1), std::min<std::int64_t>(a.y1, b.y1)};
  return o;
}

// composite(mode, pixel, (rgb, coverage), 1) wherever coverage > 0.
void blend_colour(std::vector<Rgba>& px, const color::Color& colour, const Plane& coverage,
                  color::BlendMode mode) {
  const auto rgb = color::color_to_display_rgb(colour);
  const std::size_t n = std::min(px.size(), coverage.size());
  for (std::size_t i = 0; i < n; ++i) {
    const float k = coverage[i];
    if (!(k > 0.0f)) continue;
    px[i] = composite(mode, px[i], {rgb[0], rgb[1], rgb[2], k}, 1.0f);
  }
}

void scale_plane(Plane& p, float k) {
  for (float& v : p) v *= k;
}

color::Rect stroke_frame_for(const FxMaps& fx, float key, color::Rect fallback) {
  for (const StrokeFrame& f : fx.stroke_frames)
    if (std::bit_cast<std::uint32_t>(f.outside_extent) == std::bit_cast<std::uint32_t>(key))
      return f.frame;
  return fallback;
}

class Painter {
 public:
  Painter(const doc::Layer& layer, const RgbaRegion& lp, const FxMaps& fx, color::Rect frame,
          PatternCache* patterns, const ShapeStrokePixels* stroke)
      : layer_(layer),
        lp_(lp),
        fx_(fx),
        frame_(frame),
        patterns_(patterns),
        stroke_(stroke),
        R_(lp.rect),
        n_(core::checked_size(lp.rect.width(), lp.rect.height())),
        list_(enabled_effects(layer.effects)) {
    const auto& ref = layer.effects.reference;
    pref_ =
        ref ? *ref
            : std::array<double, 2>{static_cast<double>(frame.x0), static_cast<double>(frame.y0)};
    if (stroke_ && stroke_->pixels.size() < n_) stroke_ = nullptr;  // malformed: ignored
    if (stroke_ && stroke_->factors && stroke_->factors->size() < n_) factors_ok_ = false;
  }

  void run(RgbaRegion& backdrop);

 private:
  float factor(std::size_t i) const {
    return stroke_ && stroke_->factors && factors_ok_ ? (*stroke_->factors)[i] : 1.0f;
  }
  // The effect's first (or second) map cropped to R.
  Plane map(std::size_t e, std::size_t which) const {
    if (e >= fx_.effect_maps.size() || which >= fx_.effect_maps[e].size()) return Plane(n_, 0.0f);
    return fx_.crop(fx_.effect_maps[e][which].values, R_, 0.0f);
  }
  Plane rel(Plane m) const {
    for (std::size_t i = 0; i < n_; ++i)
      m[i] = A_[i] > INSIDE_EPS ? std::min(m[i] / A_[i], 1.0f) : 0.0f;
    return m;
  }
  template <typename F>
  void each_reverse(Kind kind, F&& f) {
    for (std::size_t k = list_.size(); k-- > 0;)
      if (list_[k]->kind() == kind) f(k, *list_[k]);
  }
  void bevels(std::vector<Rgba>& target, BevelPlacement placement, bool relative);
  void outside_strokes(std::vector<Rgba>& exterior, const std::vector<Rgba>& interior);

  const doc::Layer& layer_;
  const RgbaRegion& lp_;
  const FxMaps& fx_;
  color::Rect frame_;
  PatternCache* patterns_;
  const ShapeStrokePixels* stroke_;
  bool factors_ok_ = true;
  color::Rect R_;
  std::size_t n_;
  std::vector<const doc::Effect*> list_;
  std::array<double, 2> pref_{};
  Plane A_;
};

void Painter::bevels(std::vector<Rgba>& target, BevelPlacement placement, bool relative) {
  each_reverse(Kind::BevelEmboss, [&](std::size_t k, const doc::Effect& e) {
    if (k >= fx_.bevel_placement.size() ||
        fx_.bevel_placement[k] != static_cast<std::uint8_t>(placement))
      return;
    const auto& b = std::get<doc::Effect::BevelEmboss>(e.fx);
    Plane h = map(k, 0);
    if (relative) h = rel(std::move(h));
    scale_plane(h, b.highlight.opacity);
    blend_colour(target, b.highlight_color, h, b.highlight.blend);
    Plane s = map(k, 1);
    if (relative) s = rel(std::move(s));
    scale_plane(s, b.shadow.opacity);
    blend_colour(target, b.shadow_color, s, b.shadow.blend);
  });
}

void Painter::outside_strokes(std::vector<Rgba>& exterior, const std::vector<Rgba>& interior) {
  bool any = false;
  for (const doc::Effect* e : list_)
    if (e->kind() == Kind::Stroke &&
        stroke_outside_extent(std::get<doc::Effect::Stroke>(e->fx)) > 0.0f)
      any = true;
  if (!any) return;
  const bool is_shape = layer_.content.kind() == doc::LayerContent::Kind::Shape;
  Plane d;
  if (is_shape && fx_.outline_distance) {
    d = fx_.crop(*fx_.outline_distance, R_, 1e9f);
  } else if (fx_.outside_distance) {
    d = fx_.crop(*fx_.outside_distance, R_, 1e9f);
  } else {
    d.assign(n_, 1e9f);
  }
  const std::vector<Rgba> x0 = exterior;
  Plane cover(n_, 0.0f);
  std::vector<std::array<float, 4>> acc(n_, {0.0f, 0.0f, 0.0f, 0.0f});
  Plane b(n_), share(n_), mask(n_);
  for (const doc::Effect* e : list_) {
    if (e->kind() != Kind::Stroke) continue;
    const auto& s = std::get<doc::Effect::Stroke>(e->fx);
    const float ext = stroke_outside_extent(s);
    if (!(ext > 0.0f)) continue;
    bool any_share = false;
    for (std::size_t i = 0; i < n_; ++i) {
      float bi = clamp01(ext + 0.5f - d[i]);
      const float A = A_[i];
      if (fx_.outline) {
        const float l = clamp01(interior[i][3]);
        if (1.0f - l > 1e-6f) bi *= std::min(std::max(1.0f - clamp01(A), 0.0f) / (1.0f - l), 1.0f);
      } else if (A > INSIDE_EPS) {
        bi = 0.0f;
        if (!is_shape) {
          const float l = clamp01(interior[i][3]);
          const float q = std::max((1.0f - std::min(A, 1.0f)) / (1.0f - l), 0.0f);
          bi = (l >= 1.0f || q > 1.0f) ? 1.0f : q;
        }
      }
      b[i] = bi;
      share[i] = (1.0f - cover[i]) * bi * s.common.opacity;
      cover[i] += share[i];
      mask[i] = share[i] > 0.0f ? 1.0f : 0.0f;
      any_share = any_share || share[i] > 0.0f;
    }
    if (!any_share) continue;
    std::vector<Rgba> x1 = x0;
    paint(x1, mask, s.paint, stroke_frame_for(fx_, ext, frame_), pref_, R_, s.common.blend, 1.0f,
          patterns_);
    for (std::size_t i = 0; i < n_; ++i) {
      const float sh = share[i];
      if (!(sh > 0.0f)) continue;
      const Rgba& p = x1[i];
      acc[i][0] += sh * (p[0] * p[3]);
      acc[i][1] += sh * (p[1] * p[3]);
      acc[i][2] += sh * (p[2] * p[3]);
      acc[i][3] += sh * p[3];
    }
  }
  for (std::size_t i = 0; i < n_; ++i) {
    if (!(cover[i] > 0.0f)) continue;
    const float k = 1.0f - std::min(cover[i], 1.0f);
    Rgba& x = exterior[i];
    const float alpha = x[3] * k + acc[i][3];
    if (!(alpha > 0.0f)) continue;
    for (int c = 0; c < 3; ++c) x[c] = (x[c] * x[3] * k + acc[i][c]) / alpha;
    x[3] = std::min(alpha, 1.0f);
  }
}

void Painter::run(RgbaRegion& backdrop) {
  const auto& adv = layer_.advanced;
  const std::size_t w = R_.width();
  // Shape alpha.
  A_.assign(n_, 0.0f);
  if (adv.transparencyShapes) {
    for (std::size_t i = 0; i < n_ && i < lp_.pixels.size(); ++i) {
      float a = lp_.pixels[i][3];
      if (stroke_) a = (a + (1.0f - a) * stroke_->pixels[i][3]) * factor(i);
      A_[i] = a;
    }
    if (fx_.outline) {
      const Plane s = fx_.crop(fx_.shape.values, R_, 0.0f);
      for (std::size_t i = 0; i < n_; ++i) A_[i] = std::max(s[i], A_[i]);
    }
  } else {
    A_ = fx_.crop(fx_.shape.values, R_, 0.0f);
  }

  // Exterior: the backdrop under R.
  std::vector<Rgba> exterior(n_, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  const Overlap ov = overlap(R_, backdrop.rect);
  const std::size_t bw = backdrop.rect.width();
  if (!ov.empty() && backdrop.pixels.size() >= backdrop.rect.area()) {
    for (std::int64_t y = ov.y0; y < ov.y1; ++y) {
      const Rgba* src = backdrop.pixels.data() +
                        (y - backdrop.rect.y0) * static_cast<std::int64_t>(bw) +
                        (ov.x0 - backdrop.rect.x0);
      Rgba* dst = exterior.data() + (y - R_.y0) * static_cast<std::int64_t>(w) + (ov.x0 - R_.x0);
      std::copy(src, src + (ov.x1 - ov.x0), dst);
    }
  }

  const float fill = layer_.fill_opacity;
  // Beneath the layer.
  each_reverse(Kind::DropShadow, [&](std::size_t k, const doc::Effect& e) {
    const auto& s = std::get<doc::Effect::DropShadow>(e.fx);
    Plane m = map(k, 0);
    if (s.knocks_out) {
      const float hole = 1.0f - clamp01(fill);
      for (std::size_t i = 0; i < n_; ++i) m[i] *= 1.0f - A_[i] * hole;
    }
    scale_plane(m, s.common.opacity);
    blend_colour(exterior, s.color, m, s.common.blend);
  });
  each_reverse(Kind::OuterGlow, [&](std::size_t k, const doc::Effect& e) {
    paint_glow(exterior, map(k, 0), std::get<doc::Effect::OuterGlow>(e.fx), frame_, pref_, R_,
               patterns_);
  });

  // The layer's interior.
  const bool deferred = adv.blendInterior && fill < 1.0f;
  const float f1 = deferred ? 1.0f : fill;
  std::vector<Rgba> interior(n_, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  Plane inside(n_, 0.0f);
  for (std::size_t i = 0; i < n_; ++i) {
    if (!(A_[i] > INSIDE_EPS)) continue;
    inside[i] = 1.0f;
    if (i >= lp_.pixels.size()) continue;
    const Rgba& p = lp_.pixels[i];
    float a = p[3];
    if (stroke_ && stroke_->factors) a *= factor(i);
    interior[i] = {p[0], p[1], p[2], std::min(a / A_[i], 1.0f) * f1};
  }
  each_reverse(Kind::PatternOverlay, [&](std::size_t, const doc::Effect& e) {
    const auto& p = std::get<doc::Effect::PatternOverlay>(e.fx);
    PatternPlacement pl;
    pl.origin_x = static_cast<double>(p.phase[0]) + (p.link ? pref_[0] : 0.0);
    pl.origin_y = static_cast<double>(p.phase[1]) + (p.link ? pref_[1] : 0.0);
    const double radians = static_cast<double>(p.angle) * (3.14159265358979323846 / 180.0);
    pl.cos = std::cos(radians);
    pl.sin = std::sin(radians);
    pl.inverse_scale =
        std::isfinite(p.scale) && p.scale > 0.001f ? 1.0 / static_cast<double>(p.scale) : 1.0;
    paint_pattern(interior, inside, patterns_, p.name, p.id, pl, R_, p.common.blend,
                  p.common.opacity);
  });
  each_reverse(Kind::GradientOverlay, [&](std::size_t, const doc::Effect& e) {
    const auto& g = std::get<doc::Effect::GradientOverlay>(e.fx);
    doc::FxPaint fp;
    fp.paint = g.gradient;
    paint(interior, inside, fp, frame_, pref_, R_, g.common.blend, g.common.opacity, patterns_);
  });
  each_reverse(Kind::ColorOverlay, [&](std::size_t, const doc::Effect& e) {
    const auto& c = std::get<doc::Effect::ColorOverlay>(e.fx);
    Plane m = inside;
    scale_plane(m, c.common.opacity);
    blend_colour(interior, c.color, m, c.common.blend);
  });
  each_reverse(Kind::Satin, [&](std::size_t k, const doc::Effect& e) {
    const auto& s = std::get<doc::Effect::Satin>(e.fx);
    Plane m = rel(map(k, 0));
    scale_plane(m, s.common.opacity);
    blend_colour(interior, s.color, m, s.common.blend);
  });
  each_reverse(Kind::InnerGlow, [&](std::size_t k, const doc::Effect& e) {
    paint_glow(interior, rel(map(k, 0)), std::get<doc::Effect::InnerGlow>(e.fx), frame_, pref_, R_,
               patterns_);
  });
  if (deferred) {
    const float f = std::max(fill, 0.0f);
    for (Rgba& p : interior) p[3] *= f;
  }
  each_reverse(Kind::InnerShadow, [&](std::size_t k, const doc::Effect& e) {
    const auto& s = std::get<doc::Effect::InnerShadow>(e.fx);
    Plane m = rel(map(k, 0));
    scale_plane(m, s.common.opacity);
    blend_colour(interior, s.color, m, s.common.blend);
  });
  if (stroke_) {
    for (std::size_t i = 0; i < n_; ++i) {
      const Rgba& s = stroke_->pixels[i];
      if (!(s[3] > 0.0f) || !(A_[i] > INSIDE_EPS)) continue;
      const float sa = s[3] * factor(i);
      interior[i] = composite(color::BlendMode::Normal, interior[i],
                              {s[0], s[1], s[2], std::min(sa / A_[i], 1.0f) * fill}, 1.0f);
    }
  }
  if (fx_.inside_distance) {
    each_reverse(Kind::Stroke, [&](std::size_t, const doc::Effect& e) {
      const auto& s = std::get<doc::Effect::Stroke>(e.fx);
      float width;
      if (s.position == doc::StrokePosition::Inside) {
        width = s.size;
      } else if (s.position == doc::StrokePosition::Center) {
        width = s.size / 2.0f;
      } else {
        return;
      }
      Plane band = fx_.crop(*fx_.inside_distance, R_, 0.0f);
      for (std::size_t i = 0; i < n_; ++i)
        band[i] = A_[i] > INSIDE_EPS ? clamp01(width + 0.5f - band[i]) : 0.0f;
      paint(interior, band, s.paint, stroke_frame_for(fx_, stroke_outside_extent(s), frame_), pref_,
            R_, s.common.blend, s.common.opacity, patterns_);
    });
  }
  bevels(interior, BevelPlacement::Interior, true);
  for (std::size_t i = 0; i < n_; ++i) interior[i][3] *= std::min(A_[i], 1.0f);

  outside_strokes(exterior, interior);
  bevels(exterior, BevelPlacement::Beneath, false);

  // Merge the interior in the layer's mode.
  const color::BlendMode mode =
      layer_.blend == color::BlendMode::PassThrough ? color::BlendMode::Normal : layer_.blend;
  const float gamma = layer_.content.kind() == doc::LayerContent::Kind::Text ? text_gamma() : 1.0f;
  for (std::size_t i = 0; i < n_; ++i)
    if (interior[i][3] > 0.0f)
      exterior[i] = composite_gamma(mode, exterior[i], interior[i], 1.0f, gamma);
  bevels(exterior, BevelPlacement::Over, false);

  // Layer opacity against the backdrop as it was.
  if (ov.empty() || backdrop.pixels.size() < backdrop.rect.area()) return;
  const float k = layer_.opacity;
  for (std::int64_t y = ov.y0; y < ov.y1; ++y) {
    Rgba* dst = backdrop.pixels.data() + (y - backdrop.rect.y0) * static_cast<std::int64_t>(bw) +
                (ov.x0 - backdrop.rect.x0);
    const Rgba* src =
        exterior.data() + (y - R_.y0) * static_cast<std::int64_t>(w) + (ov.x0 - R_.x0);
    for (std::int64_t x = 0; x < ov.x1 - ov.x0; ++x) {
      const Rgba a = dst[x];
      const Rgba& b = src[x];
      const float alpha = a[3] + (b[3] - a[3]) * k;
      if (!(alpha > 0.0f)) {
        dst[x] = {0.0f, 0.0f, 0.0f, 0.0f};
        continue;
      }
      Rgba r;
      for (int c = 0; c < 3; ++c) r[c] = (a[c] * a[3] + (b[c] * b[3] - a[c] * a[3]) * k) / alpha;
      r[3] = alpha;
      dst[x] = r;
    }
  }
}

}  // namespace

void composite_with_effects(const doc::Layer& layer, const RgbaRegion& layer_pixels,
                            RgbaRegion& backdrop, const FxMaps& fx, color::Rect effect_frame,
                            PatternCache* patterns, const ShapeStrokePixels* stroke) {
  if (layer_pixels.rect.is_empty()) return;
  Painter(layer, layer_pixels, fx, effect_frame, patterns, stroke).run(backdrop);
}

}  // namespace av::compose
