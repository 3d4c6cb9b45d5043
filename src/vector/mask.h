#pragma once
// Coverage entries for vector data: a layer's vector mask (with its density),
// the same prepared once for repeated rendering, and the plain fill coverage
// of a path. Each returns row-major f32 values in 0..1, one per pixel of the
// rectangle.

#include <span>
#include <variant>
#include <vector>

#include "color/rect.h"
#include "doc/path.h"
#include "vector/raster.h"

namespace av::vector {

// A vector mask prepared for rendering; immutable once built, so it may be
// kept and shared between calls and threads.
struct CoveragePlan {
  std::variant<EdgeList, float> geometry = 1.0f;
  bool apply_density = false;
  float density = 1.0f;
};

CoveragePlan coverage_plan_new(const doc::VectorMask& mask);
CoverageBuffer vector_mask_to_coverage(const doc::VectorMask& mask, const color::Rect& rect);
// May use the data-parallel pool.
CoverageBuffer coverage_plan_render(const CoveragePlan& plan, const color::Rect& rect);
// Always on the calling thread (for callers inside a parallel band).
CoverageBuffer coverage_plan_render_rows(const CoveragePlan& plan, const color::Rect& rect);
CoverageBuffer path_fill_coverage(const doc::Path& path, const color::Rect& rect);

}  // namespace av::vector
