#include "engine/document_new.h"

#include <algorithm>
#include <cmath>

#include "color/color_space.h"
#include "core/saturate.h"
#include "raster/region.h"

namespace av::engine {

color::PixelFormat doc_layer_pixel_format(color::ColorMode mode, color::SampleDepth depth) {
  using color::ColorMode;
  ColorMode stored = mode;
  if (mode == ColorMode::Bitmap || mode == ColorMode::Duotone) stored = ColorMode::Grayscale;
  if (mode == ColorMode::Indexed || mode == ColorMode::Multichannel) stored = ColorMode::Rgb;
  return color::PixelFormat{stored, depth, true};
}

doc::Layer layer_new_named(std::string name, doc::LayerContent content) {
  doc::Layer layer(std::move(content));
  layer.name = std::move(name);
  return layer;
}

doc::Document document_new_with_background(std::string name, std::int32_t width,
                                           std::int32_t height, color::ColorMode mode,
                                           color::SampleDepth depth, const doc::Color& color) {
  doc::Document d = doc::document_new(std::move(name), width, height, mode, depth);
  const color::PixelFormat format = doc_layer_pixel_format(mode, depth);
  const color::ColorTriple rgb = color::color_to_display_rgb(color);
  float pixel[5] = {};
  const std::size_t n =
      color_to_mode_pixel(true, format.mode, {rgb[0], rgb[1], rgb[2], color.alpha}, pixel);
  // The colour fills the canvas's tiles over a transparent default pixel,
  // so nothing shows outside the canvas; tiles of the same coverage share
  // one buffer, so a huge document costs little more than its tile map.
  raster::Surface surface = raster::surface_new(format);
  raster::surface_fill_rect(surface, color::Rect{0, 0, std::max(width, 0), std::max(height, 0)},
                            std::span<const float>(pixel, n));
  doc::Layer background = layer_new_named("Background", doc::LayerContent(std::move(surface)));
  background.locks.transparency = true;
  background.locks.position = true;
  d.layers.push_back(std::move(background));
  return d;
}

doc::Layer background_layer_blank(color::PixelFormat format) {
  return layer_new_named("Background", doc::LayerContent(raster::surface_new(format)));
}

std::pair<std::string_view, std::string_view> layer_kind_label(doc::LayerContent::Kind kind) {
  return {kind == doc::LayerContent::Kind::Adjustment ? "an" : "a", doc::layer_content_label(kind)};
}

std::size_t color_to_mode_pixel(bool with_alpha, color::ColorMode mode,
                                const std::array<float, 4>& rgba, std::span<float> out) {
  using color::ColorMode;
  const float r = rgba[0], g = rgba[1], b = rgba[2];
  std::size_t n = 0;
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      out[n++] = b * 0.114f + (g * 0.587f + r * 0.299f);
      break;
    case ColorMode::Cmyk: {
      const color::CmykQuad cmyk = color::rgb_to_cmyk({r, g, b});
      for (float v : cmyk) out[n++] = v;
      break;
    }
    case ColorMode::Lab: {
      const color::ColorTriple lab = color::srgb_to_lab({r, g, b});
      out[n++] = lab[0] / 100.0f;
      out[n++] = (lab[1] + 128.0f) / 255.0f;
      out[n++] = (lab[2] + 128.0f) / 255.0f;
      break;
    }
    case ColorMode::Indexed:
    case ColorMode::Rgb:
    case ColorMode::Multichannel:
      out[n++] = r;
      out[n++] = g;
      out[n++] = b;
      break;
  }
  if (with_alpha) out[n++] = rgba[3];
  return n;
}

const std::array<std::uint8_t, 65536>& linear_to_srgb_u8_table() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const float v = static_cast<float>(i) / 65535.0f;
      const float s = color::srgb_encode(v);
      float scaled = s * 255.0f + 0.5f;
      if (scaled < 0.0f) scaled = 0.0f;
      t[i] = core::saturating_cast<std::uint8_t>(scaled);
    }
    return t;
  }();
  return table;
}

std::optional<DavarevazeLayout> davarevaze_layout_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, DavarevazeLayout> kNames[] = {
      {"auto", DavarevazeLayout::Auto},
      {"perspective", DavarevazeLayout::Perspective},
      {"cylindrical", DavarevazeLayout::Cylindrical},
      {"spherical", DavarevazeLayout::Spherical},
      {"collage", DavarevazeLayout::Collage},
      {"reposition", DavarevazeLayout::Reposition}};
  for (const auto& [n, layout] : kNames) {
    if (n == name) return layout;
  }
  return std::nullopt;
}

}  // namespace av::engine
