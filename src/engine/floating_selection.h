#pragma once
// The lifted pixels of a floating selection, which an open document's
// FloatingState shares.

#include "color/pixel_format.h"
#include "raster/surface.h"

namespace av::engine {

// The lifted pixels of a floating selection and their mask.
struct FloatingPiece {
  raster::Surface pixels{color::PixelFormat{}};
  raster::Surface mask{
      color::PixelFormat{color::ColorMode::Grayscale, color::SampleDepth::U8, false}};
};

}  // namespace av::engine
