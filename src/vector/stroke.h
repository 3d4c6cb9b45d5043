#pragma once
// Stroking of flattened paths into outline polygons. The outline is a set of
// overlapping, positively oriented pieces (one ribbon per run between hard
// vertices, one piece per join, cap or dot) meant to be filled together with
// the nonzero rule; no polygon union is ever computed. Strokes are centred
// on the path; inside and outside alignment is the shape rasteriser's.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "doc/path.h"
#include "doc/shape.h"
#include "vector/flatten.h"

namespace av::vector {

struct StrokeGeometry {
  std::vector<double> dashes;  // dash and gap lengths in pixels, starting with a dash
  double width = 1.0;
  double miter_limit = 4.0;  // largest miter length over width; at least 1
  double dash_offset = 0.0;  // pixels into the pattern where each polyline starts
  doc::LineCap cap = doc::LineCap::Butt;
  doc::LineJoin join = doc::LineJoin::Miter;
};

// Implicitly closed, positive signed area.
using OutlinePolygon = std::vector<doc::Point>;

// Most outline points one stroke_polylines call produces. Hostile dash
// patterns (dashes of a thousandth of a pixel along a long path, each with
// round caps) could otherwise ask for billions of points; once the budget
// is spent, further pieces are left out. No drawable stroke comes near it.
inline constexpr std::size_t kStrokePointBudget = std::size_t(1) << 23;

std::vector<OutlinePolygon> stroke_polylines(std::span<const FlatSubpath> polylines,
                                             const StrokeGeometry& geometry, double tolerance);
void stroke_polyline(const FlatSubpath& polyline, const StrokeGeometry& geometry, double tolerance,
                     std::vector<OutlinePolygon>& out);
std::vector<FlatSubpath> dash_polyline(const FlatSubpath& polyline, std::span<const double> dashes,
                                       double offset);
void outline_push_polygon(std::vector<OutlinePolygon>& out, OutlinePolygon polygon);
OutlinePolygon circle_polygon(doc::Point centre, double radius, double tolerance);
// `direction` is the outward unit direction at the end point; hw half the width.
void stroke_cap(std::vector<OutlinePolygon>& out, doc::Point end, doc::Point direction, double hw,
                doc::LineCap cap, double tolerance);

}  // namespace av::vector
