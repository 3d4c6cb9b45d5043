#pragma once
// Selection masks: the marquee (rectangle or ellipse) edit, feathering,
// combining a new shape with the current selection, and clearing the
// selected pixels of a layer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "algo/selection_mode.h"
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

// The new coverage (a one-channel surface, 0 where it has no tile) combined
// with the existing selection over `area` as an 8-bit selection, or none
// when nothing stays selected, pixel by pixel as algo::combine_coverage_byte
// does. Outside `area` the result is unselected, so the area must hold
// every pixel the mode can leave selected; it is computed tile by tile
// (surface_rewrite_region).
std::optional<raster::Surface> selection_combine_to_mask(const raster::Surface& coverage,
                                                         const raster::Surface* existing,
                                                         const color::Rect& area,
                                                         algo::SelectionCombineMode mode);

// The marquee inputs.
struct MarqueeParams {
  color::Rect rect;
  bool ellipse = false;
  bool anti_alias = true;
  float feather = 0.0f;  // 0..1000
  algo::SelectionCombineMode mode = algo::SelectionCombineMode::Replace;
};
// The coverage of the marquee shape clipped to the canvas, as a selection
// surface.
raster::Surface marquee_coverage(const MarqueeParams& params, std::int32_t width,
                                 std::int32_t height);
// Builds the shape and makes it (combined with the current selection) the
// document's selection.
void marquee_selection_edit(doc::Document& document, const MarqueeParams& params);

}  // namespace av::engine
