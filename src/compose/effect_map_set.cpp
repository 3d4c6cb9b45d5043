#include "compose/effect_map_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "compose/fx_bevel.h"
#include "compose/fx_distance.h"
#include "compose/fx_shadow_glow.h"
#include "core/contract.h"
#include "core/saturate.h"
#include "doc/layer.h"

namespace av::compose {
namespace {

using Kind = doc::Effect::Kind;

// The covered bounds of S grown by the stroke's reach, or the region.
color::Rect stroke_frame(const Map& s, color::Rect region, float key) {
  std::int64_t t = 0;
  if (std::isfinite(key))
    t = std::max<std::int64_t>(
        core::saturating_cast<std::int64_t>(std::ceil(std::min(key, 512.0f))) - 1, 0);
  std::int64_t minx = -1, maxx = -1, miny = -1, maxy = -1;
  for (std::uint32_t y = 0; y < s.height; ++y) {
    const float* row = s.values.data() + static_cast<std::size_t>(y) * s.width;
    for (std::uint32_t x = 0; x < s.width; ++x) {
      if (!(row[x] > INSIDE_EPS)) continue;
      if (minx < 0 || x < minx) minx = x;
      if (maxx < 0 || x > maxx) maxx = x;
      if (miny < 0) miny = y;
      maxy = y;
    }
  }
  if (minx < 0) return region;
  return {core::sat_add(region.x0, minx - t), core::sat_add(region.y0, miny - t),
          core::sat_add(region.x0, maxx + 1 + t), core::sat_add(region.y0, maxy + 1 + t)};
}

}  // namespace

std::vector<float> FxMaps::crop(std::span<const float> field, color::Rect rect, float fill) const {
  const std::size_t rw = rect.width();
  const std::size_t rh = rect.height();
  std::vector<float> out(map_value_count(rect.width(), rect.height()), fill);
  const std::int64_t fw = region.width();
  const std::int64_t fh = region.height();
  if (field.size() < static_cast<std::size_t>(fw * fh)) return out;
  const std::int64_t ox0 = std::max<std::int64_t>(rect.x0, region.x0);
  const std::int64_t oy0 = std::max<std::int64_t>(rect.y0, region.y0);
  const std::int64_t ox1 =
      std::min<std::int64_t>(static_cast<std::int64_t>(rect.x0) + static_cast<std::int64_t>(rw),
                             static_cast<std::int64_t>(region.x0) + fw);
  const std::int64_t oy1 =
      std::min<std::int64_t>(static_cast<std::int64_t>(rect.y0) + static_cast<std::int64_t>(rh),
                             static_cast<std::int64_t>(region.y0) + fh);
  if (ox0 >= ox1 || oy0 >= oy1) return out;
  for (std::int64_t y = oy0; y < oy1; ++y) {
    const float* src = field.data() + (y - region.y0) * fw + (ox0 - region.x0);
    float* dst = out.data() + (y - rect.y0) * static_cast<std::int64_t>(rw) + (ox0 - rect.x0);
    std::copy(src, src + (ox1 - ox0), dst);
  }
  return out;
}

std::vector<const doc::Effect*> enabled_effects(const doc::Effects& effects) {
  std::vector<const doc::Effect*> out;
  for (const doc::Effect& e : effects.items)
    if (e.enabled()) out.push_back(&e);
  return out;
}

FxMaps build_maps(const doc::Layer& layer, Map shape, color::Rect region, float global_angle,
                  float global_altitude, double ref_x, double ref_y, PatternCache* patterns) {
  core::require(shape.width == region.width() && shape.height == region.height(),
                "shape map does not match the effect region");
  const std::int32_t x0 = region.x0;
  const std::int32_t y0 = region.y0;
  const std::vector<const doc::Effect*> list = enabled_effects(layer.effects);
  FxMaps fx;
  fx.effect_maps.resize(list.size());
  fx.bevel_placement.assign(list.size(), 0);
  bool any_stroke = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const doc::Effect& e = *list[i];
    std::vector<Map>& maps = fx.effect_maps[i];
    switch (e.kind()) {
      case Kind::DropShadow:
        maps.push_back(shadow_map(shape, x0, y0, global_angle,
                                  std::get<doc::Effect::DropShadow>(e.fx), false));
        break;
      case Kind::InnerShadow:
        maps.push_back(shadow_map(shape, x0, y0, global_angle,
                                  std::get<doc::Effect::InnerShadow>(e.fx), true));
        break;
      case Kind::OuterGlow:
        maps.push_back(glow_map(shape, std::get<doc::Effect::OuterGlow>(e.fx), false, x0, y0));
        break;
      case Kind::InnerGlow:
        maps.push_back(glow_map(shape, std::get<doc::Effect::InnerGlow>(e.fx), true, x0, y0));
        break;
      case Kind::Satin:
        maps.push_back(satin_map(shape, std::get<doc::Effect::Satin>(e.fx)));
        break;
      case Kind::BevelEmboss: {
        BevelMaps b = bevel_maps(shape, x0, y0, global_angle, global_altitude,
                                 std::get<doc::Effect::BevelEmboss>(e.fx), ref_x, ref_y, patterns);
        fx.bevel_placement[i] = static_cast<std::uint8_t>(b.placement);
        maps.push_back(std::move(b.highlight));
        maps.push_back(std::move(b.shadow));
        break;
      }
      case Kind::Stroke:
        any_stroke = true;
        break;
      case Kind::ColorOverlay:
      case Kind::GradientOverlay:
      case Kind::PatternOverlay:
        break;
    }
  }

  if (any_stroke) {
    fx.inside_distance = inside_distance(shape, true);
    fx.outside_distance = outside_distance(shape, true);
  }
  const bool is_shape = layer.content.kind() == doc::LayerContent::Kind::Shape;
  fx.outline = is_shape && filled_shape_outline_is_path(layer);
  if (is_shape && !fx.outline && any_stroke)
    fx.outline_distance = outside_distance(local_peak_normalise(shape), true);

  for (const doc::Effect* e : list) {
    if (e->kind() != Kind::Stroke) continue;
    const auto& s = std::get<doc::Effect::Stroke>(e->fx);
    if (s.paint.kind() != doc::FxPaint::Kind::Gradient) continue;
    const float key = stroke_outside_extent(s);
    const bool known =
        std::any_of(fx.stroke_frames.begin(), fx.stroke_frames.end(), [&](const StrokeFrame& f) {
          return std::bit_cast<std::uint32_t>(f.outside_extent) ==
                 std::bit_cast<std::uint32_t>(key);
        });
    if (!known) fx.stroke_frames.push_back({key, stroke_frame(shape, region, key)});
  }

  fx.shape = std::move(shape);
  fx.region = region;
  return fx;
}

std::int32_t effects_reach(const doc::Effects& effects) {
  float m = 0.0f;
  bool found = false;
  auto take = [&](float v) {
    if (!std::isfinite(v)) return;
    m = found ? std::max(m, v) : v;
    found = true;
  };
  for (const doc::Effect& e : effects.items) {
    if (!e.enabled()) continue;
    std::visit(
        [&](const auto& fx) {
          using T = std::decay_t<decltype(fx)>;
          if constexpr (std::is_same_v<T, doc::Effect::DropShadow> ||
                        std::is_same_v<T, doc::Effect::InnerShadow> ||
                        std::is_same_v<T, doc::Effect::Satin>) {
            take(fx.distance + fx.size);
          } else if constexpr (std::is_same_v<T, doc::Effect::OuterGlow> ||
                               std::is_same_v<T, doc::Effect::InnerGlow> ||
                               std::is_same_v<T, doc::Effect::Stroke>) {
            take(fx.size);
          } else if constexpr (std::is_same_v<T, doc::Effect::BevelEmboss>) {
            take(fx.size + fx.soften);
          } else {
            take(0.0f);
          }
        },
        e.fx);
  }
  const float clamped = std::min(std::max(m, 0.0f), 512.0f);
  return core::saturating_cast<std::int32_t>(std::ceil(clamped)) + 2;
}

bool effects_any_enabled(const doc::Effects& effects) {
  return effects.enabled && std::any_of(effects.items.begin(), effects.items.end(),
                                        [](const doc::Effect& e) { return e.enabled(); });
}

float stroke_outside_extent(const doc::StrokeFx& stroke) {
  switch (stroke.position) {
    case doc::StrokePosition::Outside:
      return stroke.size;
    case doc::StrokePosition::Center:
      return stroke.size / 2.0f;
    case doc::StrokePosition::Inside:
    default:
      return 0.0f;
  }
}

bool filled_shape_outline_is_path(const doc::Layer& layer) {
  const auto* shape = std::get_if<doc::ShapeContent>(&layer.content.value);
  if (!shape || !shape->fill) return false;
  if (shape->stroke && shape->stroke->width > 0.0f &&
      shape->stroke->align != doc::StrokeAlign::Inside)
    return false;
  if (shape->path.inverted) return false;
  return std::any_of(shape->path.subpaths.begin(), shape->path.subpaths.end(),
                     [](const doc::Subpath& s) { return !s.knots.empty(); });
}

}  // namespace av::compose
