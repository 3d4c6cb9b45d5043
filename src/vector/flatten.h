#pragma once
// Flattening of cubic Bezier subpaths into polylines. Knot anchors are
// flagged so that the stroker can tell a corner (where the direction may
// break) from a curve sample (where it may not).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "doc/path.h"

namespace av::vector {

struct FlatSubpath {
  std::vector<doc::Point> points;
  // 1 = the point is a knot's anchor (or a dash cut), 0 = a curve sample.
  std::vector<std::uint8_t> knot_flags;
  // When set, the edge from the last point back to the first is implicit.
  bool closed = false;
};

FlatSubpath subpath_flatten(const doc::Subpath& subpath, double tolerance);
std::vector<FlatSubpath> path_flatten(const doc::Path& path, double tolerance);

// Most curve samples one path's flattening may create, across all its
// subpaths. Absurd geometry (coordinates far beyond any canvas) could
// otherwise ask for billions of samples; once the budget is spent, further
// curves are replaced by their chords. No drawable path comes near it.
inline constexpr std::size_t kFlattenSampleBudget = std::size_t(1) << 22;

// subpath_flatten drawing curve samples from a shared budget.
FlatSubpath subpath_flatten_budgeted(const doc::Subpath& subpath, double tolerance,
                                     std::size_t& budget);

}  // namespace av::vector
