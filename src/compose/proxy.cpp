#include "compose/proxy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compose/effect_map_set.h"
#include "core/checked.h"
#include "doc/document.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::compose {

namespace {

constexpr std::uint32_t kMaxFactor = 0x100000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  return -floor_div(-a, b);
}

bool in_i32(std::int64_t v) {
  return v >= INT32_MIN && v <= INT32_MAX;
}

void proxy_optional(std::optional<raster::Surface>& s, std::uint32_t f) {
  if (s) s = proxy_surface(*s, f);
}

bool layer_blocks_proxy(const doc::Layer& layer) {
  if (effects_any_enabled(layer.effects)) return true;
  if (layer.vector_mask && layer.vector_mask->enabled) return true;
  if (const auto* kids = layer.content.children()) {
    return std::any_of(kids->begin(), kids->end(), layer_blocks_proxy);
  }
  return false;
}

}  // namespace

raster::Surface proxy_surface(const raster::Surface& surface, std::uint32_t factor) {
  if (factor <= 1) return surface;
  raster::Surface out = raster::surface_new_with_default(
      surface.format(), raster::surface_default_pixel_f32(surface));
  const color::Rect b = raster::surface_content_bounds(surface);
  if (b.is_empty()) return out;
  const std::int64_t f = std::min(factor, kMaxFactor);
  const std::int64_t dx0 = floor_div(b.x0, f), dy0 = floor_div(b.y0, f);
  const std::int64_t dx1 = ceil_div(b.x1, f), dy1 = ceil_div(b.y1, f);
  const std::size_t ps = surface.pixel_size();
  const std::size_t dw = static_cast<std::size_t>(dx1 - dx0);
  // Input columns dx0 * f .. (dx1 - 1) * f, limited to the i32 range; pixels
  // beyond it are the default pixel, which the row starts from.
  const std::int64_t sx0 = std::max<std::int64_t>(dx0 * f, INT32_MIN);
  const std::int64_t sx1 = std::min<std::int64_t>((dx1 - 1) * f + 1, INT32_MAX);
  const std::size_t sw = static_cast<std::size_t>(sx1 - sx0);
  std::vector<std::uint8_t> src(core::checked_size(sw, ps));
  std::vector<std::uint8_t> row(core::checked_size(dw, ps));
  const auto dp = surface.default_pixel();
  for (std::int64_t y = dy0; y < dy1; ++y) {
    const std::int64_t sy = y * f;
    if (!in_i32(sy)) continue;
    const color::Rect src_rect{static_cast<std::int32_t>(sx0), static_cast<std::int32_t>(sy),
                               static_cast<std::int32_t>(sx1), static_cast<std::int32_t>(sy + 1)};
    raster::surface_read_region_bytes_into(surface, src_rect, src);
    for (std::size_t k = 0; k < dw; ++k) {
      const std::int64_t sx = (dx0 + static_cast<std::int64_t>(k)) * f;
      std::uint8_t* d = row.data() + k * ps;
      if (sx < sx0 || sx >= sx1) {
        std::memcpy(d, dp.data(), ps);
      } else {
        std::memcpy(d, src.data() + static_cast<std::size_t>(sx - sx0) * ps, ps);
      }
    }
    const color::Rect dst{static_cast<std::int32_t>(dx0), static_cast<std::int32_t>(y),
                          static_cast<std::int32_t>(dx1), static_cast<std::int32_t>(y + 1)};
    raster::surface_write_region_interleaved(out, dst, row);
  }
  return out;
}

void proxy_layer(doc::Layer& layer, std::uint32_t f) {
  if (layer.mask) layer.mask->surface = proxy_surface(layer.mask->surface, f);
  if (layer.fill_cache) layer.fill_cache->surface = proxy_surface(layer.fill_cache->surface, f);
  switch (layer.content.kind()) {
    case doc::LayerContent::Kind::Raster: {
      auto& s = std::get<raster::Surface>(layer.content.value);
      s = proxy_surface(s, f);
      break;
    }
    case doc::LayerContent::Kind::Group: {
      auto& g = std::get<doc::GroupContent>(layer.content.value);
      if (g.artboard && f >= 1) {
        auto& r = g.artboard->rect;
        const auto c = [f](std::int32_t v) { return static_cast<std::int32_t>(ceil_div(v, f)); };
        r = color::Rect{c(r.x0), c(r.y0), c(r.x1), c(r.y1)};
      }
      for (doc::Layer& child : g.children) proxy_layer(child, f);
      break;
    }
    case doc::LayerContent::Kind::Text:
      proxy_optional(std::get<doc::TextContent>(layer.content.value).cache, f);
      break;
    case doc::LayerContent::Kind::Shape:
      proxy_optional(std::get<doc::ShapeContent>(layer.content.value).cache, f);
      break;
    case doc::LayerContent::Kind::Smart:
      proxy_optional(std::get<doc::SmartContent>(layer.content.value).cache, f);
      break;
    default:
      break;
  }
}

doc::Document proxy_document(const doc::Document& document, std::uint32_t factor) {
  doc::Document out = document;
  if (factor < 2) return out;
  const auto reduce = [factor](std::int32_t v) {
    if (v <= 0) return v;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(v) + factor - 1) / factor);
  };
  out.size.width = reduce(document.size.width);
  out.size.height = reduce(document.size.height);
  for (doc::Layer& l : out.layers) proxy_layer(l, factor);
  for (doc::Channel& ch : out.channels) ch.surface = proxy_surface(ch.surface, factor);
  if (out.selection) out.selection = proxy_surface(*out.selection, factor);
  return out;
}

bool proxy_supported(const doc::Document& document) {
  return std::none_of(document.layers.begin(), document.layers.end(), layer_blocks_proxy);
}

}  // namespace av::compose
