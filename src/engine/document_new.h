#pragma once
// The records every document and layer the engine creates start from, the
// pixel conversions of single colours, and small shared vocabularies.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"

namespace av::engine {

// The storage format of layer pixels in a document mode (Bitmap and Duotone
// as Grayscale, Indexed and Multichannel as Rgb), with alpha.
color::PixelFormat doc_layer_pixel_format(color::ColorMode mode, color::SampleDepth depth);

// One locked "Background" layer filled with the colour over the canvas.
doc::Document document_new_with_background(std::string name, std::int32_t width,
                                           std::int32_t height, color::ColorMode mode,
                                           color::SampleDepth depth, const doc::Color& color);
doc::Layer layer_new_named(std::string name, doc::LayerContent content);
// An unlocked "Background" pixel layer of the format, all zero.
doc::Layer background_layer_blank(color::PixelFormat format);

// The kind word of a layer with its article: {"a", "Pixel"}, {"an", "Adjustment"}...
std::pair<std::string_view, std::string_view> layer_kind_label(doc::LayerContent::Kind kind);

// The channel values of a straight RGBA colour in a colour mode, then alpha
// when asked for; returns how many were written (out holds at least 5).
std::size_t color_to_mode_pixel(bool with_alpha, color::ColorMode mode,
                                const std::array<float, 4>& rgba, std::span<float> out);

// 65536 entries: entry i is the sRGB encoding of i / 65535 as a byte.
const std::array<std::uint8_t, 65536>& linear_to_srgb_u8_table();

// Panorama layouts by exact name.
enum class DavarevazeLayout : std::uint8_t {
  Auto = 0,
  Perspective = 1,
  Cylindrical = 2,
  Spherical = 3,
  Collage = 4,
  Reposition = 5,
};
std::optional<DavarevazeLayout> davarevaze_layout_from_name(std::string_view name);

// Key of a float location in IEEE total order (-NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN).
inline std::int32_t total_order_key(float v) {
  auto bits = std::bit_cast<std::int32_t>(v);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Stable sort of gradient stops by their location in total order.
template <typename Stop, typename Location>
void sort_stops_by_location(std::vector<Stop>& stops, Location location) {
  std::stable_sort(stops.begin(), stops.end(), [&](const Stop& a, const Stop& b) {
    return total_order_key(location(a)) < total_order_key(location(b));
  });
}

}  // namespace av::engine
