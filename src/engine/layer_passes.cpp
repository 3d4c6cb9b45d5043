#include "engine/layer_passes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "compose/compose.h"
#include "compose/content_bounds.h"
#include "core/checked.h"
#include "doc/document.h"
#include "engine/document_new.h"
#include "engine/services.h"
#include "raster/region.h"
#include "raster/surface.h"
#include "vector/shape_raster.h"

namespace av::engine {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

bool fits_i32(std::int64_t v) {
  return v >= kI32Min && v <= kI32Max;
}

// Where the operation sends pixel (x, y).
std::pair<std::int64_t, std::int64_t> map_pixel(const CanvasOp& op, std::int64_t x,
                                                std::int64_t y) {
  const std::int64_t W = op.width, H = op.height;
  switch (op.kind) {
    case 0:
      return {W - 1 - x, y};
    case 2:
      return {W - 1 - x, H - 1 - y};
    case 3:
      return {H - 1 - y, x};
    case 4:
      return {y, W - 1 - x};
    default:
      return {x, H - 1 - y};
  }
}

// The destination rectangle of a source rectangle (exclusive maxima).
std::array<std::int64_t, 4> map_rect(const CanvasOp& op, const color::Rect& r) {
  const auto [ax, ay] = map_pixel(op, r.x0, r.y0);
  const auto [bx, by] =
      map_pixel(op, static_cast<std::int64_t>(r.x1) - 1, static_cast<std::int64_t>(r.y1) - 1);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
}


}  // namespace

raster::Surface surface_canvas_transform(const raster::Surface& surface, const CanvasOp& op) {
  const color::PixelFormat format = surface.format();
  raster::Surface out =
      raster::surface_new_with_default(format, raster::surface_default_pixel_f32(surface));
  color::Rect bounds = compose::cached_content_bounds(surface);
  if (bounds.is_empty()) return out;
  {
    // Content so far from the canvas that its image would leave the 32-bit
    // plane cannot be represented; only the part that maps is kept.
    const auto d = map_rect(op, bounds);
    if (!fits_i32(d[0]) || !fits_i32(d[1]) || !fits_i32(d[2]) || !fits_i32(d[3])) {
      bounds = color::rect_intersect(bounds, color::Rect{0, 0, op.width, op.height});
      if (bounds.is_empty()) return out;
    }
  }
  const std::size_t p = color::pixel_size(format);
  for (std::int64_t y = bounds.y0; y < bounds.y1; y += raster::kTileSize) {
    const color::Rect band{
        bounds.x0, static_cast<std::int32_t>(y), bounds.x1,
        static_cast<std::int32_t>(std::min<std::int64_t>(y + raster::kTileSize, bounds.y1))};
    const std::vector<std::uint8_t> src = raster::surface_read_region_bytes(surface, band);
    const auto d = map_rect(op, band);
    const color::Rect dest{static_cast<std::int32_t>(d[0]), static_cast<std::int32_t>(d[1]),
                           static_cast<std::int32_t>(d[2]), static_cast<std::int32_t>(d[3])};
    std::vector<std::uint8_t> dst(core::checked_size(dest.area(), p));
    const std::size_t w = band.width();
    for (std::int64_t yy = band.y0; yy < band.y1; ++yy) {
      for (std::int64_t xx = band.x0; xx < band.x1; ++xx) {
        const auto [mx, my] = map_pixel(op, xx, yy);
        const std::size_t si =
            (static_cast<std::size_t>(yy - band.y0) * w + static_cast<std::size_t>(xx - band.x0)) *
            p;
        const std::size_t di = (static_cast<std::size_t>(my - dest.y0) * dest.width() +
                                static_cast<std::size_t>(mx - dest.x0)) *
                               p;
        std::memcpy(dst.data() + di, src.data() + si, p);
      }
    }
    raster::surface_write_region_interleaved(out, dest, dst);
  }
  raster::surface_drop_default_tiles(out);
  return out;
}

namespace {

void transform_surface(raster::Surface& surface, const CanvasOp& op) {
  surface = surface_canvas_transform(surface, op);
}

void reorient_layer(doc::Layer& layer, const CanvasOp& op) {
  if (layer.mask) transform_surface(layer.mask->surface, op);
  auto& value = layer.content.value;
  if (auto* pixels = std::get_if<raster::Surface>(&value)) {
    transform_surface(*pixels, op);
  } else if (auto* group = std::get_if<doc::GroupContent>(&value)) {
    layer_tree_reorient_surfaces(group->children, op);
  } else if (auto* text = std::get_if<doc::TextContent>(&value)) {
    if (text->cache) transform_surface(*text->cache, op);
  } else if (auto* shape = std::get_if<doc::ShapeContent>(&value)) {
    if (shape->cache) transform_surface(*shape->cache, op);
  } else if (auto* smart = std::get_if<doc::SmartContent>(&value)) {
    if (smart->cache) transform_surface(*smart->cache, op);
    if (smart->filter_mask) transform_surface(smart->filter_mask->surface, op);
  }
  if (layer.video) {
    for (raster::Surface& frame : layer.video->frames) transform_surface(frame, op);
  }
  // A rendered fill is tied to the canvas it was drawn for.
  layer.fill_cache.reset();
}

}  // namespace

void layer_tree_reorient_surfaces(std::vector<doc::Layer>& layers, const CanvasOp& op) {
  for (doc::Layer& layer : layers) reorient_layer(layer, op);
}

void doc_rerender_live_layers(const doc::Document& document, std::vector<doc::Layer>& layers,
                              bool text_and_smart) {
  const FamilyServices& services = family_services();
  for (doc::Layer& layer : layers) {
    auto& value = layer.content.value;
    if (auto* group = std::get_if<doc::GroupContent>(&value)) {
      doc_rerender_live_layers(document, group->children, text_and_smart);
    } else if (auto* text = std::get_if<doc::TextContent>(&value)) {
      if (text_and_smart && services.type_layer_relayout)
        services.type_layer_relayout(document, *text);
    } else if (auto* shape = std::get_if<doc::ShapeContent>(&value)) {
      const color::PixelFormat format = doc_layer_pixel_format(document.mode, document.depth);
      raster::Surface rendered = vector::shape_rasterize(
          *shape, format, color::Rect{0, 0, document.size.width, document.size.height});
      shape->cache.reset();
      shape->cache = std::move(rendered);
    } else if (auto* smart = std::get_if<doc::SmartContent>(&value)) {
      if (!text_and_smart || !services.smart_object_render) continue;
      auto rendered = services.smart_object_render(document, *smart);
      // A smart object that cannot be rendered keeps the pixels it has.
      if (rendered.ok() && *rendered) smart->cache = std::move(**rendered);
    }
  }
}

CompositeSampler document_composite_sampler(DocumentPtr document) {
  return [document = std::move(document)](const color::Rect& rect) {
    return compose::compose_region(*document, rect, 256);
  };
}

}  // namespace av::engine
