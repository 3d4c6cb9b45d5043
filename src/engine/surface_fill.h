#pragma once
// One flat colour painted over a rectangle of a surface, composited over the
// pixels there (source-over), its strength scaled pixel by pixel by an
// optional mask; edit commands stroke a selection with it (the stroke band
// as mask) and clear the background layer to the background colour (keeping
// every pixel's alpha).

#include <array>

#include "color/rect.h"

namespace av::raster {
class Surface;
}

namespace av::engine {

// `rgba` is straight RGBA in 0..1; its alpha is the opacity of the fill. The
// mask's first sample at the same pixel (its default pixel where it has no
// tile) is the coverage; pixels of coverage 0 or less are left as they are.
// With `preserve_transparency` every pixel keeps its alpha. The rect is
// written back whole (tiles are made where it had none); an empty rect
// changes nothing.
void surface_fill_color_masked(raster::Surface& target, color::Rect rect,
                               const std::array<float, 4>& rgba, const raster::Surface* mask,
                               bool preserve_transparency);

}  // namespace av::engine
