#include "engine/adjust/adjust_in_place.h"

#include <algorithm>
#include <vector>

#include "color/color_space.h"
#include "compose/adjust.h"
#include "doc/document.h"
#include "engine/document_new.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

bool mode_is_gray(color::ColorMode mode) {
  return mode == color::ColorMode::Bitmap || mode == color::ColorMode::Grayscale ||
         mode == color::ColorMode::Duotone;
}

// Decodes one pixel of own samples to straight RGBA.
compose::Rgba samples_to_rgba(const float* px, color::PixelFormat format, bool gray) {
  const std::size_t channels = color::channel_count(format.mode);
  const float alpha = format.alpha ? px[channels] : 1.0f;
  if (gray || channels == 1) return {px[0], px[0], px[0], alpha};
  switch (format.mode) {
    case color::ColorMode::Cmyk: {
      const auto rgb = color::cmyk_to_rgb({px[0], px[1], px[2], px[3]});
      return {rgb[0], rgb[1], rgb[2], alpha};
    }
    case color::ColorMode::Lab: {
      const auto rgb =
          color::lab_to_srgb({px[0] * 100.0f, px[1] * 255.0f - 128.0f, px[2] * 255.0f - 128.0f});
      return {rgb[0], rgb[1], rgb[2], alpha};
    }
    default:
      return {px[0], px[1], px[2], alpha};
  }
}

// Encodes the colour of an RGBA pixel back into own samples (alpha left).
void rgba_to_samples(const compose::Rgba& p, color::PixelFormat format, bool gray, float* out) {
  const std::size_t channels = color::channel_count(format.mode);
  if (gray || channels == 1) {
    out[0] = p[2] * 0.114f + (p[1] * 0.587f + p[0] * 0.299f);
    return;
  }
  float tmp[5];
  color_to_mode_pixel(false, format.mode, {p[0], p[1], p[2], p[3]}, tmp);
  std::copy(tmp, tmp + channels, out);
}

struct AdjustSettings {
  const doc::Adjustment* adjustment = nullptr;
  bool transfer = false;
  float gamma = 1.732f;
  std::uint8_t depth = compose::kDepthU8;
};

// The adjusted own samples of a block of pixels (alpha kept).
std::vector<float> adjusted_samples(const std::vector<float>& samples, color::PixelFormat format,
                                    bool gray, const color::Rect& rect,
                                    const AdjustSettings& settings) {
  const std::size_t spp = color::sample_count(format);
  const std::size_t n = spp == 0 ? 0 : samples.size() / spp;
  std::vector<compose::Rgba> rgba(n);
  for (std::size_t i = 0; i < n; ++i)
    rgba[i] = samples_to_rgba(samples.data() + i * spp, format, gray);
  compose::apply_adjustment(*settings.adjustment, std::span<compose::Rgba>(rgba), rect,
                            settings.transfer, settings.gamma, settings.depth);
  std::vector<float> out = samples;
  for (std::size_t i = 0; i < n; ++i) rgba_to_samples(rgba[i], format, gray, out.data() + i * spp);
  return out;
}

// Adjusts the rect of `source` into `target`, blending by the selection.
void adjust_region(const raster::Surface& source, raster::Surface& target, const color::Rect& rect,
                   const raster::Surface* selection, bool gray, const AdjustSettings& settings) {
  if (rect.is_empty()) return;
  const color::PixelFormat format = source.format();
  const std::size_t spp = color::sample_count(format);
  // Work in bands of tile rows so a huge region never needs one huge buffer.
  for (std::int64_t y = rect.y0; y < rect.y1; y += raster::kTileSize) {
    const color::Rect band{
        rect.x0, static_cast<std::int32_t>(y), rect.x1,
        static_cast<std::int32_t>(std::min<std::int64_t>(y + raster::kTileSize, rect.y1))};
    const std::vector<float> old_samples = raster::surface_read_region_f32(source, band);
    std::vector<float> result = adjusted_samples(old_samples, format, gray, band, settings);
    if (selection) {
      const std::vector<float> coverage = raster::surface_read_region_f32(*selection, band);
      for (std::size_t i = 0; i < coverage.size(); ++i) {
        const float c = coverage[i];
        for (std::size_t k = 0; k < spp; ++k) {
          const float o = old_samples[i * spp + k];
          result[i * spp + k] = o + c * (result[i * spp + k] - o);
        }
      }
    }
    raster::surface_write_region_f32(target, band, result);
  }
}

AdjustSettings settings_for(const doc::Adjustment& adjustment, bool gray_doc,
                            std::uint8_t depth_code) {
  AdjustSettings s;
  s.adjustment = &adjustment;
  const bool float_doc = depth_code == compose::kDepthF32;
  s.transfer = float_doc || gray_doc;
  s.gamma = float_doc ? 1.0f : 1.732f;
  s.depth = depth_code;
  return s;
}

std::uint8_t depth_code_of(color::SampleDepth depth) {
  switch (depth) {
    case color::SampleDepth::U16:
      return compose::kDepthU16;
    case color::SampleDepth::F32:
      return compose::kDepthF32;
    default:
      return compose::kDepthU8;
  }
}

void apply_adjustment_with(raster::Surface& surface, const raster::Surface* selection,
                           const color::Rect& canvas, bool gray, const AdjustSettings& settings) {
  if (!selection && surface_default_is_visible(surface)) {
    // The default pixel is content: adjust it, and every stored tile.
    const color::PixelFormat format = surface.format();
    const std::vector<float> old_default = raster::surface_default_pixel_f32(surface);
    const std::vector<float> new_default =
        adjusted_samples(old_default, format, gray, color::Rect{0, 0, 1, 1}, settings);
    raster::Surface result = raster::surface_new_with_default(format, new_default);
    adjust_region(surface, result, raster::surface_tile_bounds(surface), nullptr, gray, settings);
    raster::surface_drop_default_tiles(result);
    surface = std::move(result);
    return;
  }
  color::Rect region = layer_surface_extent(surface, canvas);
  if (selection) region = color::rect_intersect(region, selection_extent(*selection, canvas));
  adjust_region(surface, surface, region, selection, gray, settings);
  raster::surface_drop_default_tiles(surface);
}

}  // namespace

void apply_adjustment_to_surface(raster::Surface& surface, const doc::Adjustment& adjustment,
                                 const raster::Surface* selection, const color::Rect& canvas,
                                 bool gray, std::uint8_t depth_code) {
  apply_adjustment_with(surface, selection, canvas, gray,
                        settings_for(adjustment, gray, depth_code));
}

CommandResult<json::Value> apply_adjustment_in_place(Session& s, std::string_view label,
                                                     doc::Adjustment adjustment,
                                                     const json::Value& params) {
  const bool mask_target = params_target_is_mask(params);
  const PaintTarget target = parse_paint_target(params);
  const bool channel_target = !mask_target && (target.kind == PaintTarget::Kind::QuickMask ||
                                               target.kind == PaintTarget::Kind::Channel);
  std::optional<LayerId> layer_id;
  if (!channel_target) {
    // The active layer, whatever "layer" names.
    AV_TRY_ASSIGN(layer_id, target_layer_id(s, TargetLayer{}));
  }
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const color::Rect canvas{0, 0, d.size.width, d.size.height};
        const bool gray_doc = mode_is_gray(d.mode);
        const std::uint8_t depth = depth_code_of(d.depth);
        const std::optional<raster::Surface> selection = d.selection;
        const raster::Surface* coverage = selection ? &*selection : nullptr;
        if (mask_target) {
          doc::Layer* layer = doc::layer_by_id(d, *layer_id);
          if (!layer) return core::Err{CommandError::no_such_layer(*layer_id)};
          if (!layer->mask) return core::Err{CommandError::failed("layer has no mask")};
          apply_adjustment_to_surface(layer->mask->surface, adjustment, coverage, canvas, true,
                                      depth);
          return Done{};
        }
        if (channel_target) {
          raster::Surface* surface = nullptr;
          AV_TRY_ASSIGN(surface, resolve_mask_or_channel_target(d, target));
          apply_adjustment_to_surface(*surface, adjustment, coverage, canvas, true, depth);
          return Done{};
        }
        raster::Surface* surface = nullptr;
        AV_TRY_ASSIGN(surface, ensure_layer_unlocked(d, *layer_id, json::Value::object()));
        apply_adjustment_with(*surface, coverage, canvas, gray_doc,
                              settings_for(adjustment, gray_doc, depth));
        return Done{};
      }));
  return json::Value();
}

}  // namespace av::engine
