#pragma once
// The glyphs of a laid-out text as vector outlines in document pixels,
// keeping the font's curve kinds, for work paths and shape layers.

#include <array>
#include <optional>
#include <vector>

#include "text/coverage.h"
#include "text/layout.h"
#include "text/text_warp.h"

namespace av::text {

struct PathElement {
  enum class Kind : std::uint8_t { Move = 0, Line = 1, Quad = 2, Cubic = 3, Close = 4 };
  Kind kind = Kind::Move;
  std::vector<std::array<double, 2>> points;
  friend bool operator==(const PathElement&, const PathElement&) = default;
};
using GlyphPath = std::vector<PathElement>;

// One path per glyph with ink, in glyph order: placed like the rendered
// glyph (no faux bold), bent by the warp when given, mapped by the transform.
std::vector<GlyphPath> text_layout_glyph_paths(const TextLayout& layout, const Matrix& transform,
                                               const TextWarpParams* warp);

}  // namespace av::text
