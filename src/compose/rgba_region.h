#pragma once
// A block of composited pixels: straight-alpha RGBA, four floats per pixel,
// row-major over its rectangle in document pixels.

#include <vector>

#include "color/rect.h"
#include "compose/blend_pixel.h"

namespace av::compose {

struct RgbaRegion {
  std::vector<Rgba> pixels;
  color::Rect rect;
};

}  // namespace av::compose
