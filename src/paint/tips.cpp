#include "paint/tips.h"

#include "paint/procedural.h"

#include <algorithm>
#include <cmath>

namespace av::paint {

namespace {

float normalised_size(float size) {
  if (!std::isfinite(size)) return 0.5f;
  return std::clamp(size, 0.5f, 5000.0f);
}

float normalised_scatter(float scatter) {
  if (std::isnan(scatter)) return 0.0f;
  return std::clamp(scatter, 0.0f, 10.0f);
}

float clamp_unit_range(float v) { return std::clamp(v, -1.0f, 1.0f); }

bool usable(const GrayTile& tile) {
  return tile.width != 0 && tile.height != 0 &&
         tile.samples.size() == static_cast<std::uint64_t>(tile.width) * tile.height;
}

std::shared_ptr<const TipPyramid> pyramid_of(const engine::BrushTip& tip) {
  const auto* tile = std::get_if<GrayTile>(&tip.shape);
  if (!tile || !usable(*tile)) return nullptr;
  return std::make_shared<const TipPyramid>(tip_pyramid_from_gray_tile(*tile));
}

// Each texel of the next level is the mean of the (up to four) texels it
// covers in the level above.
TipLevel halved(const TipLevel& up) {
  TipLevel out;
  out.width = (up.width + 1) / 2;
  out.height = (up.height + 1) / 2;
  out.samples.resize(static_cast<std::size_t>(out.width) * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      float sum = 0.0f;
      int n = 0;
      for (std::uint32_t dy = 0; dy < 2; ++dy) {
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          const std::uint32_t sx = 2 * x + dx, sy = 2 * y + dy;
          if (sx < up.width && sy < up.height) {
            sum += up.samples[static_cast<std::size_t>(sy) * up.width + sx];
            ++n;
          }
        }
      }
      out.samples[static_cast<std::size_t>(y) * out.width + x] = sum / static_cast<float>(n);
    }
  }
  return out;
}

}  // namespace

BrushSettings brush_settings_normalised(BrushSettings s) {
  s.size = normalised_size(s.size);
  s.dual_brush.size = normalised_size(s.dual_brush.size);
  s.scattering.scatter.jitter = normalised_scatter(s.scattering.scatter.jitter);
  s.dual_brush.scatter = normalised_scatter(s.dual_brush.scatter);
  return s;
}

TipPyramid tip_pyramid_from_gray_tile(const GrayTile& tile) {
  TipPyramid p;
  TipLevel base;
  base.width = tile.width;
  base.height = tile.height;
  base.samples.reserve(tile.samples.size());
  for (std::uint16_t v : tile.samples) base.samples.push_back(static_cast<float>(v) / 65535.0f);
  p.levels.push_back(std::move(base));
  while (p.levels.back().width >= 2 || p.levels.back().height >= 2) {
    TipLevel next = halved(p.levels.back());
    p.levels.push_back(std::move(next));
  }
  return p;
}

BrushTipSet brush_tips_from_settings(const BrushSettings& settings) {
  BrushTipSet set;
  set.settings = brush_settings_normalised(settings);
  const BrushSettings& s = set.settings;
  set.main_tip = pyramid_of(s.tip);
  if (s.dual_brush.enabled) set.dual_tip = pyramid_of(s.dual_brush.tip);
  if (s.texture.enabled) {
    std::shared_ptr<TexturePlane> plane;
    if (const auto* proc = std::get_if<engine::ProceduralPattern>(&s.texture.pattern.source)) {
      plane = std::make_shared<TexturePlane>(procedural_texture(proc->style, proc->size, proc->seed));
    } else if (const auto* tile = std::get_if<GrayTile>(&s.texture.pattern.source);
               tile && usable(*tile)) {
      plane = std::make_shared<TexturePlane>();
      plane->width = tile->width;
      plane->height = tile->height;
      for (std::uint16_t raw : tile->samples) plane->values.push_back(static_cast<float>(raw) / 65535.0f);
    }
    if (plane) {
      const float b = clamp_unit_range(s.texture.brightness);
      const float c = clamp_unit_range(s.texture.contrast);
      for (float& v : plane->values) {
        v = std::clamp((v - 0.5f) * (c + 1.0f) + 0.5f + b, 0.0f, 1.0f);
        if (s.texture.invert) v = 1.0f - v;
      }
      set.texture = std::move(plane);
    }
  }
  return set;
}

}  // namespace av::paint
