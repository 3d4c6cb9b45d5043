#pragma once
// Selection masks: the marquee (rectangle or ellipse) edit, feathering,
// combining a new shape with the current selection, and clearing the
// selected pixels of a layer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "color/rect.h"
#include "engine/command_error.h"

namespace av::doc {
struct Document;
}
namespace av::raster {
class Surface;
}

namespace av::engine {

// A one-channel 8-bit surface with default pixel 0 (nothing selected).
raster::Surface selection_surface_new();

// Blurs a row-major mask of width x height in place with a Gaussian of
// sigma = radius / 2 (three box passes); radius clamped to 100000, below 0.1
// nothing changes.
void selection_feather(std::span<float> mask, std::int32_t width, std::int32_t height,
                       float radius);

// Combining modes of a new shape with the current selection.
enum class SelectionMode : std::uint8_t { Replace = 0, Add = 1, Subtract = 2, Intersect = 3 };
SelectionMode selection_mode_from_name(std::string_view name);

// The new coverage (a one-channel surface, 0 where it has no tile) combined
// with the existing selection over `area` as an 8-bit selection, or none
// when nothing stays selected. Outside `area` the result is unselected, so
// the area must hold every pixel the mode can leave selected; it is
// computed tile by tile (surface_rewrite_region).
std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface& coverage,
                                                         const raster::Surface* existing,
                                                         const color::Rect& area,
                                                         SelectionMode mode);
// How far selection_feather spreads a mask's content, in pixels, for the
// radius (0 when it changes nothing).
std::int32_t selection_feather_reach(float radius);

// The marquee inputs.
struct MarqueeParams {
  color::Rect rect;
  bool ellipse = false;
  bool anti_alias = true;
  float feather = 0.0f;  // 0..1000
  SelectionMode mode = SelectionMode::Replace;
};
// The coverage of the marquee shape clipped to the canvas, as a selection
// surface.
raster::Surface marquee_coverage(const MarqueeParams& params, std::int32_t width,
                                 std::int32_t height);
// Builds the shape and makes it (combined with the current selection) the
// document's selection.
void marquee_selection_edit(doc::Document& document, const MarqueeParams& params);

}  // namespace av::engine
