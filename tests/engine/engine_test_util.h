#pragma once
// Small documents and edits for the engine tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "doc/document.h"
#include "engine/command_error.h"
#include "engine/session.h"
#include "raster/surface.h"

namespace av::engine::test {

inline constexpr color::PixelFormat kRgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};

// Fills tile (tx, ty) of the surface with one byte value (a fresh buffer when
// the tile was shared).
inline void paint_tile(raster::Surface& surface, std::int32_t tx, std::int32_t ty,
                       std::uint8_t value) {
  auto bytes = raster::surface_tile_mut(surface, tx, ty);
  std::memset(bytes.data(), value, bytes.size());
}

inline doc::Layer pixel_layer(std::string name, std::int32_t tiles_x = 0,
                              std::int32_t tiles_y = 0) {
  doc::Layer layer{doc::LayerContent(raster::Surface(kRgba8))};
  layer.name = std::move(name);
  auto& surface = std::get<raster::Surface>(layer.content.value);
  for (std::int32_t ty = 0; ty < tiles_y; ++ty) {
    for (std::int32_t tx = 0; tx < tiles_x; ++tx)
      paint_tile(surface, tx, ty, static_cast<std::uint8_t>(tx + ty + 1));
  }
  return layer;
}

inline raster::Surface& layer_surface(doc::Layer& layer) {
  return std::get<raster::Surface>(layer.content.value);
}

// A document with `layers` pixel layers "L1".. each holding tiles_x x tiles_y
// distinct tiles.
inline doc::Document make_document(int layers, std::int32_t tiles_x = 0, std::int32_t tiles_y = 0) {
  doc::Document d = doc::document_new("Test", tiles_x * 256 + 1, tiles_y * 256 + 1,
                                      color::ColorMode::Rgb, color::SampleDepth::U8);
  for (int i = 0; i < layers; ++i)
    d.layers.push_back(pixel_layer("L" + std::to_string(i + 1), tiles_x, tiles_y));
  return d;
}

// The reason a command is unavailable, or "" when it is available.
inline std::string refusal_reason(const Availability& availability) {
  return availability.ok() ? std::string() : availability.error().reason;
}

inline std::uint64_t tile_bytes() {
  return raster::tile_byte_size(kRgba8);
}

}  // namespace av::engine::test
