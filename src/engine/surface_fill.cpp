#include "engine/surface_fill.h"

#include <vector>

#include "engine/document_new.h"
#include "raster/pixel_convert.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::engine {

void surface_fill_color_masked(raster::Surface& target, color::Rect rect,
                               const std::array<float, 4>& rgba, const raster::Surface* mask,
                               bool preserve_transparency) {
  if (rect.is_empty()) return;
  const color::PixelFormat format = target.format();
  const std::size_t n = color::sample_count(format);
  std::vector<float> pixels = raster::surface_read_region_f32(target, rect);
  std::vector<float> coverage;
  std::size_t mask_step = 0;
  if (mask) {
    coverage = raster::surface_read_region_f32(*mask, rect);
    mask_step = color::sample_count(mask->format());
  }
  const std::size_t count = static_cast<std::size_t>(rect.area());
  std::array<float, raster::kMaxSamples> out{};
  for (std::size_t i = 0; i < count; ++i) {
    const float c = mask ? coverage[i * mask_step] : 1.0f;
    if (!(c > 0.0f)) continue;
    float* px = pixels.data() + i * n;
    const raster::Rgba old = raster::pixel_to_rgba(format, std::span<const float>(px, n));
    const float alpha = old[3];
    const float w = c * rgba[3];
    const float b = (1.0f - w) * alpha + w;
    std::array<float, 4> blended{0.0f, 0.0f, 0.0f, preserve_transparency ? alpha : b};
    if (b > 0.0f) {
      for (std::size_t k = 0; k < 3; ++k)
        blended[k] = ((1.0f - w) * alpha * old[k] + w * rgba[k]) / b;
    }
    const std::size_t written = color_to_mode_pixel(format.alpha, format.mode, blended, out);
    for (std::size_t k = 0; k < written && k < n; ++k) px[k] = out[k];
  }
  raster::surface_write_region_f32(target, rect, pixels);
}

}  // namespace av::engine
