#pragma once
// Tracing of coverage images into smooth closed paths: iso-contours at 0.5
// by marching squares, corner detection on each contour, and least-squares
// cubic fitting of the runs between corners (recursive subdivision with
// Newton-Raphson reparameterisation).

#include <cstddef>
#include <span>
#include <vector>

#include "color/rect.h"
#include "doc/path.h"

namespace av::vector {

using Contour = std::vector<doc::Point>;

struct FitError {
  double error = 0.0;  // squared distance
  std::size_t index = 0;
};

// `coverage` holds one value per pixel of `rect`, row-major; samples beyond
// it read as `outside`. Contours of the first kind are Combine, later ones
// Exclude, so nested contours cut holes.
doc::Path trace_coverage_to_path(std::span<const float> coverage, const color::Rect& rect,
                                 float outside, double tolerance);
std::vector<Contour> trace_contours(std::span<const float> coverage, const color::Rect& rect,
                                    float outside);
// Appends the cubics fitting `points` between the given end tangents (unit
// vectors or zero) within the squared error limit.
void fit_cubic(std::span<const doc::Point> points, doc::Point t1, doc::Point t2, double error_limit,
               int depth, std::vector<doc::CubicSegment>& out);
doc::CubicSegment fit_generate_bezier(std::span<const doc::Point> points,
                                      std::span<const double> params, doc::Point t1, doc::Point t2);
FitError fit_max_error(std::span<const doc::Point> points, std::span<const double> params,
                       const doc::CubicSegment& cubic);

}  // namespace av::vector
