#pragma once
// What the history's memory accounting walks: every pixel surface and tile of
// a document version. For the history itself and its tests.

#include "doc/document.h"
#include "engine/history.h"
#include "raster/surface.h"

namespace av::engine {

// Calls f(surface) for every surface of the version that holds pixels: per
// layer in tree order its content surface (pixels, or the rendered cache of
// text, shape and smart layers) and its mask, then every alpha channel, then
// the quick mask.
template <typename F>
void for_each_version_surface(const doc::Document& document, F&& f) {
  for (const doc::Layer* each : doc::layer_tree_flatten(document)) {
    const doc::Layer& layer = *each;
    const auto& value = layer.content.value;
    if (const auto* raster = std::get_if<raster::Surface>(&value)) {
      f(*raster);
    } else if (const auto* text = std::get_if<doc::TextContent>(&value)) {
      if (text->cache) f(*text->cache);
    } else if (const auto* shape = std::get_if<doc::ShapeContent>(&value)) {
      if (shape->cache) f(*shape->cache);
    } else if (const auto* smart = std::get_if<doc::SmartContent>(&value)) {
      if (smart->cache) f(*smart->cache);
    }
    if (layer.mask) f(layer.mask->surface);
  }
  for (const doc::Channel& channel : document.channels) f(channel.surface);
  if (document.quick_mask) f(document.quick_mask->surface);
}

// Calls f(tile) for every tile of those surfaces, in the same order.
template <typename F>
void for_each_version_tile(const doc::Document& document, F&& f) {
  for_each_version_surface(document, [&](const raster::Surface& surface) {
    for (const auto& [key, tile] : surface.tiles()) f(tile);
  });
}

}  // namespace av::engine
