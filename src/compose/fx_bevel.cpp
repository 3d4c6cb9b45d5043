#include "compose/fx_bevel.h"

#include <algorithm>
#include <cmath>

#include "compose/fx_distance.h"
#include "compose/fx_filter.h"
#include "compose/fx_pattern.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

constexpr float kDegToRad = 0.017453292f;

enum class ChiselMode { Outer, Inner, Both };

struct StyleTraits {
  BevelPlacement placement;
  bool outside;  // outer bevel: shaded outside the shape
  bool emboss;   // shaded inside and outside, merged
  ChiselMode chisel;
};

StyleTraits style_traits(doc::BevelStyle style) {
  switch (style) {
    case doc::BevelStyle::OuterBevel:
      return {BevelPlacement::Beneath, true, false, ChiselMode::Outer};
    case doc::BevelStyle::Emboss:
    case doc::BevelStyle::PillowEmboss:
      return {BevelPlacement::Over, false, true, ChiselMode::Both};
    case doc::BevelStyle::InnerBevel:
    case doc::BevelStyle::StrokeEmboss:
    default:
      return {BevelPlacement::Interior, false, false, ChiselMode::Inner};
  }
}

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

Map chisel_height(const Map& shape, float j, ChiselMode mode) {
  const std::vector<float> din = inside_distance(shape, false);
  const std::vector<float> dout = outside_distance(shape, false);
  Map h(shape.width, shape.height);
  const float half = j / 2.0f;
  for (std::size_t i = 0; i < h.values.size(); ++i) {
    switch (mode) {
      case ChiselMode::Outer:
        h.values[i] = 1.0f - clamp01(dout[i] / j);
        break;
      case ChiselMode::Both:
        h.values[i] = din[i] > 0.0f ? 0.5f + 0.5f * clamp01(din[i] / half)
                                    : 0.5f - 0.5f * clamp01(dout[i] / half);
        break;
      case ChiselMode::Inner:
        h.values[i] = clamp01(din[i] / j);
        break;
    }
  }
  return h;
}

void add_texture(Map& h, std::int32_t x0, std::int32_t y0, const doc::BevelTexture& tex,
                 const pattern::Tile& tile, double ref_x, double ref_y, float q) {
  const double s =
      std::isfinite(tex.scale) && tex.scale > 0.001f ? 1.0 / static_cast<double>(tex.scale) : 1.0;
  const double ox = static_cast<double>(tex.phase[0]) + (tex.link ? ref_x : 0.0);
  const double oy = static_cast<double>(tex.phase[1]) + (tex.link ? ref_y : 0.0);
  for (std::uint32_t row = 0; row < h.height; ++row) {
    const double y = static_cast<double>(y0) + row;
    float* out = h.values.data() + static_cast<std::size_t>(row) * h.width;
    for (std::uint32_t col = 0; col < h.width; ++col) {
      const double x = static_cast<double>(x0) + col;
      const Rgba c = tile.sample((x + 0.5 - ox) * s, (y + 0.5 - oy) * s);
      const float l = (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]) * c[3];
      out[col] = out[col] + (tex.invert ? 1.0f - l : l) * tex.depth / q;
    }
  }
}

}  // namespace

ShadeMaps shade_into(const Map& height, const Map& shape, const std::array<float, 3>& light,
                     float se, float k, bool outside, bool emboss, const doc::Contour& gloss) {
  ShadeMaps out{Map(shape.width, shape.height), Map(shape.width, shape.height)};
  const float hi_scale = std::max(1.0f - se, 0.001f);
  const float sh_scale = std::max(se, 0.001f);
  const std::int64_t w = shape.width;
  const std::int64_t hgt = shape.height;
  for (std::int64_t y = 0; y < hgt; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * w + x);
      const float gx = (height.get(x + 1, y) - height.get(x - 1, y)) / 2.0f * (-k);
      const float gy = (height.get(x, y + 1) - height.get(x, y - 1)) / 2.0f * (-k);
      const float shade =
          (gx * light[0] + gy * light[1] + light[2]) / std::sqrt(gx * gx + gy * gy + 1.0f);
      float region;
      if (!outside) {
        region = shape.values[i];
      } else {
        bool raised = height.get(x, y) > BEVEL_H_EPS;
        if (emboss && !raised)
          raised = height.get(x + 1, y) > BEVEL_H_EPS || height.get(x - 1, y) > BEVEL_H_EPS ||
                   height.get(x, y + 1) > BEVEL_H_EPS || height.get(x, y - 1) > BEVEL_H_EPS;
        region = shape.values[i] < kFullCoverage && raised ? 1.0f : 0.0f;
      }
      const float q = shade - se;
      if (q > 0.0f) {
        out.highlight.values[i] = region * std::min(q / hi_scale, 1.0f);
      } else {
        out.shadow.values[i] = region * std::clamp(-q / sh_scale, 0.0f, 1.0f);
      }
    }
  }
  out.highlight = apply_contour(out.highlight, gloss);
  out.shadow = apply_contour(out.shadow, gloss);
  return out;
}

Map emboss_merge(const Map& shape, const Map& inner, const Map& outer) {
  Map out(shape.width, shape.height);
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    const float s = shape.values[i];
    out.values[i] =
        (s > INSIDE_EPS ? inner.values[i] : 0.0f) + (1.0f - std::min(s, 1.0f)) * outer.values[i];
  }
  return out;
}

BevelMaps bevel_maps(const Map& shape, std::int32_t x0, std::int32_t y0, float global_angle,
                     float global_altitude, const doc::Bevel& bevel, double ref_x, double ref_y,
                     PatternCache* patterns) {
  const StyleTraits traits = style_traits(bevel.style);
  const float j = std::fmax(bevel.size, 1.0f);
  const float smooth_size = traits.emboss ? std::ceil(j / 2.0f) : j;
  const bool smooth = bevel.technique == doc::BevelTechnique::Smooth;
  float k = (smooth ? smooth_size : j) * bevel.depth;
  if (!bevel.up) k = -k;

  // 1. Height.
  Map h;
  if (smooth) {
    h = shape;
    blur(h, smooth_size);
  } else {
    h = chisel_height(shape, j, traits.chisel);
    if (bevel.technique == doc::BevelTechnique::ChiselSoft) blur(h, std::max(j * 0.25f, 1.0f));
  }

  // 2. Contour sub-effect; without an effective range a Linear contour still
  // clamps the heights through the identity table.
  if (bevel.contour) {
    std::optional<ContourTable> table =
        contour_range_lut(bevel.contour->contour, bevel.contour->range);
    if (!table) {
      table.emplace(kContourTableSize);
      for (std::size_t i = 0; i < kContourTableSize; ++i)
        (*table)[i] = static_cast<float>(i) / static_cast<float>(kContourTableSize - 1);
    }
    h = apply_lut(h, table);
  }

  // 3. Texture.
  if (bevel.texture) {
    const auto& tex = *bevel.texture;
    if (auto tile = find_pattern_tile(patterns, tex.id, tex.name)) {
      const float q = std::fabs(bevel.depth) > 1e-6f ? std::max(std::fabs(k / bevel.depth), 0.001f)
                                                     : std::max(smooth_size, 1.0f);
      add_texture(h, x0, y0, tex, *tile, ref_x, ref_y, q);
    }
  }

  // 4. Soften.
  if (bevel.soften >= 1.0f) blur(h, bevel.soften);

  // 5. Light.
  const float angle = bevel.use_global_light ? global_angle : bevel.angle;
  const float altitude = bevel.use_global_light ? global_altitude : bevel.altitude;
  const float a = angle * kDegToRad;
  const float e = altitude * kDegToRad;
  const std::array<float, 3> light{std::cos(a) * std::cos(e), -std::sin(a) * std::cos(e),
                                   std::sin(e)};
  const float se = std::sin(e);

  // 6. Shading.
  BevelMaps out;
  out.placement = traits.placement;
  if (!traits.emboss) {
    ShadeMaps s = shade_into(h, shape, light, se, k, traits.outside, false, bevel.gloss_contour);
    out.highlight = std::move(s.highlight);
    out.shadow = std::move(s.shadow);
  } else {
    const float k_out = bevel.style == doc::BevelStyle::PillowEmboss ? -k : k;
    const ShadeMaps in = shade_into(h, shape, light, se, k, false, true, bevel.gloss_contour);
    const ShadeMaps ex = shade_into(h, shape, light, se, k_out, true, true, bevel.gloss_contour);
    out.highlight = emboss_merge(shape, in.highlight, ex.highlight);
    out.shadow = emboss_merge(shape, in.shadow, ex.shadow);
  }
  return out;
}

}  // namespace av::compose
