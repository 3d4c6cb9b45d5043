#pragma once
// A text layer's warp as the plain numbers the renderer bends points with,
// and warp style names in their stored (PSD) form.

#include <array>
#include <optional>
#include <string_view>

#include "doc/text.h"
#include "geom/warp.h"

namespace av::text {

using TextWarpParams = geom::StyleWarpParams;

// The warp over the box (x0, y0, x1, y1) of the laid-out lines; none when
// the style is not stored by its PSD name, the box is empty or nothing bends.
std::optional<TextWarpParams> text_warp_params(const doc::TextWarp& warp,
                                               const std::array<float, 4>& box);

// "arc", "ARC" or "warparc" -> "warpArc"; "none" -> "warpNone"; unknown
// names (and "custom") -> none.
std::optional<std::string_view> warp_style_psd_name(std::string_view name);

// A point of text space through the warp.
inline doc::Point text_warp_map_point(const TextWarpParams& warp, double x, double y) {
  return geom::warp_style_map_point(warp, x, y);
}

}  // namespace av::text
