#pragma once
// Glyph rendering: a laid-out text drawn into a surface of the layer's pixel
// format through exact-area coverage, colour by colour, with faux styles,
// decorations, the anti-alias mode and an optional text warp.

#include <optional>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "doc/text_style.h"
#include "raster/surface.h"
#include "text/coverage.h"
#include "text/layout.h"

namespace av::text {

struct TextRaster {
  color::Rect bounds{0, 0, 0, 0};
  raster::Surface surface;
};

// Outline coordinates (y up, at the run's size) to text space.
Matrix glyph_placement(const LayoutGlyph& glyph, const doc::CharStyle& style,
                       const LayoutGlyphRun& run, float scale);

// The pixels the ink of every glyph and decoration touches, with a margin of
// one pixel; {0, 0, 0, 0} when there is none or it is too large.
color::Rect text_raster_bounds(const TextLayout& layout, const Matrix& transform,
                               const TextWarpParams* warp);

TextRaster render_text_layout(const TextLayout& layout, const Matrix& transform,
                              color::PixelFormat format, doc::TextAntialias antialias,
                              const TextWarpParams* warp);

}  // namespace av::text
