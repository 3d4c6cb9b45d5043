#pragma once
// Rendering of shape layers (path, optional fill, optional stroke) into new
// tiled surfaces of any pixel format. Edge lists and paints are prepared
// once (the plan); tile-aligned bands of 256 rows are then rendered on the
// data-parallel pool in bounded batches, and only the calling thread writes
// into the surface. Only tiles that received something are stored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "raster/surface.h"
#include "vector/paint.h"
#include "vector/raster.h"
#include "vector/stroke.h"

namespace av::doc {
struct ShapeContent;
}

namespace av::vector {

struct ShapeRasterPlan {
  struct Painted {
    EdgeList edges;
    PreparedPaint paint;
  };
  struct Clip {
    EdgeList edges;
    bool inside = true;  // Inside keeps the stroke within the fill, Outside without it
  };
  std::optional<Painted> fill;
  std::optional<Painted> stroke;
  float stroke_opacity = 1.0f;
  std::optional<Clip> clip;
  color::Rect bounds;  // the pixels the shape may paint; empty: none
};

// A converted piece of a band: a rectangle inside one 256 x 256 tile and its
// interleaved f32 samples (colour channels of the mode, then alpha).
struct ShapePiece {
  color::Rect rect;
  std::vector<float> samples;
};

raster::Surface shape_rasterize(const doc::ShapeContent& shape, color::PixelFormat format,
                                const color::Rect& rect);
ShapeRasterPlan shape_raster_plan_new(const doc::ShapeContent& shape, double tolerance,
                                      const color::Rect& rect);
EdgeList stroke_to_edge_list(const doc::Path& path, const StrokeGeometry& geometry,
                             double tolerance);
raster::Surface shape_plan_render(const ShapeRasterPlan& plan, color::PixelFormat format,
                                  const color::Rect& rect);
// Straight RGBA f32 of the band, row-major.
std::vector<float> shape_plan_render_band(const ShapeRasterPlan& plan, const color::Rect& band);
// The band job: renders, converts to the format and cuts into tile pieces.
std::vector<ShapePiece> shape_band_to_tiles(const ShapeRasterPlan& plan, std::size_t channels,
                                            color::PixelFormat format, const color::Rect& band);

}  // namespace av::vector
