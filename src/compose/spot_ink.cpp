#include "compose/spot_ink.h"

#include <algorithm>
#include <vector>

#include "color/color_space.h"
#include "compose/context.h"
#include "compose/rect_ops.h"
#include "compose/siblings.h"
#include "core/checked.h"
#include "doc/document.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::compose {

RgbaRegion spot_ink_preview(const doc::Document& document, color::Rect area) {
  RgbaRegion out;
  out.rect = area;
  out.pixels.assign(core::checked_size(area.width(), area.height()), Rgba{1.0f, 1.0f, 1.0f, 1.0f});
  if (area.is_empty()) return out;
  std::vector<float> samples;
  for (const doc::Channel& ch : document.channels) {
    if (!ch.spot) continue;
    if (color::rect_intersect(raster::surface_content_bounds(ch.surface), area).is_empty())
      continue;
    const auto ink = color::color_to_display_rgb(ch.color);
    const float s = std::clamp(ch.opacity, 0.0f, 1.0f);
    raster::surface_read_region_into(ch.surface, area, samples);
    const std::size_t per = std::max<std::size_t>(ch.surface.sample_count(), 1);
    const std::size_t n = std::min(out.pixels.size(), samples.size() / per);
    for (std::size_t i = 0; i < n; ++i) {
      const float h = std::clamp(samples[i * per], 0.0f, 1.0f);
      if (!(h > 0.0f)) continue;
      const float k = s * h;
      Rgba& p = out.pixels[i];
      for (int c = 0; c < 3; ++c) p[c] = k * ink[c] + (1.0f - h + h * ink[c]) * (1.0f - k) * p[c];
    }
  }
  return out;
}

RgbaRegion knockout_backdrop(const ComposeContext& context, color::Rect area) {
  const doc::Document* doc = context.document;
  if (!doc)
    return RgbaRegion{std::vector<Rgba>(core::checked_size(area.width(), area.height())), area};
  RgbaRegion base =
      doc->mode == color::ColorMode::Multichannel
          ? spot_ink_preview(*doc, area)
          : RgbaRegion{std::vector<Rgba>(core::checked_size(area.width(), area.height())), area};
  if (!doc->layers.empty()) {
    const doc::Layer& bottom = doc->layers.front();
    if (bottom.visible && bottom.name == "Background" && bottom.locks.transparency &&
        !bottom.clipped && bottom.content.kind() == doc::LayerContent::Kind::Raster) {
      compose_clipping_run(bottom, {}, base, context, nullptr, true, false);
    }
  }
  return base;
}

}  // namespace av::compose
