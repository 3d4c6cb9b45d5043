#pragma once
// Paths of live shapes: rounded rectangles, ellipses, polygons and stars,
// and lines as bars. Each builder returns one closed Combine subpath under
// NonZero, not inverted; rectangle, ellipse and polygon knots run clockwise
// on screen from the top.

#include <array>
#include <cstdint>

#include "doc/path.h"

namespace av::vector {

// Handle length of a quarter-circle arc of radius r is kArcHandle * r.
inline constexpr double kArcHandle = 0.5522847498307935;

doc::Path live_shape_to_path(const doc::LiveShape& shape);
doc::Path shape_rect_path(double x, double y, double w, double h);
// Radii: top-left, top-right, bottom-right, bottom-left.
doc::Path shape_rounded_rect_path(double x, double y, double w, double h,
                                  const std::array<double, 4>& radii);
doc::Path shape_ellipse_path(double x, double y, double w, double h);
doc::Path shape_polygon_path(double x, double y, double w, double h, std::uint32_t sides,
                             double star_ratio);
doc::Path shape_line_path(doc::Point from, doc::Point to, double weight);

}  // namespace av::vector
