#pragma once
// Scan conversion of path fills into exact-area coverage. A path is first
// prepared as an EdgeList (a sorted table of its non-horizontal edges,
// grouped by combine operation), which can then be rasterised over any
// rectangle, many times and from many threads. Each pixel's value is the
// exact area of the unit square it covers, computed on horizontal strips in
// which no two edges cross; there is no supersampling.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "doc/path.h"

namespace av::vector {

struct ScanEdge {
  double x_top = 0.0;     // x at the upper end
  double y_top = 0.0;     // smaller y
  double y_bottom = 0.0;  // larger y
  double dxdy = 0.0;
  std::int32_t direction = 1;  // +1 downward, -1 upward
  std::int32_t group = 0;
};

struct EdgeGroup {
  std::uint8_t fill_rule = 0;  // 0 NonZero, 1 EvenOdd
  std::uint8_t op = 0;         // 0 Combine, 1 Subtract, 2 Intersect, 3 Exclude
};

struct EdgeList {
  // min x, min y, max x, max y of every finite segment added.
  std::optional<std::array<double, 4>> bounds;
  std::vector<ScanEdge> edges;  // sorted by y_top, stably
  std::vector<EdgeGroup> groups;
  bool inverted = false;
  bool all_combine = true;
};

// The tolerance used by every path fill.
inline constexpr double kFillTolerance = 0.01;

EdgeList path_to_edge_list(const doc::Path& path, double tolerance);

// Appends one group: every polyline of at least two points is closed by an
// edge from its last point back to its first. Segments with a non-finite
// coordinate are skipped.
void edge_list_add_group(EdgeList& list, std::span<const std::vector<doc::Point>> polylines,
                         doc::PathOp op, doc::FillRule fill_rule);

// Coverage over the rectangle (row-major, one f32 per pixel), using the
// data-parallel pool for large areas.
std::vector<float> edge_list_to_coverage(const EdgeList& list, const color::Rect& rect);

// The same into a caller's buffer of rect.area() values, on the calling
// thread only.
void edge_list_rasterize_rows(const EdgeList& list, const color::Rect& rect,
                              std::span<float> out);

}  // namespace av::vector
