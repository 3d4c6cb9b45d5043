#pragma once
// Direct editing of paths: hit tests (handles, anchors, segments), marquee
// selection of knots, and the edits a drag performs (move knots, move a
// handle, bend a segment, convert a knot). The edits change the subpath list
// in place; a missing index is an error that changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "doc/path.h"

namespace av::vector {

struct KnotRef {
  std::uint64_t subpath = 0;
  std::uint64_t knot = 0;

  friend constexpr auto operator<=>(const KnotRef&, const KnotRef&) = default;
};

// Handle side: 0 = in_ctrl, 1 = out_ctrl.
struct HandleRef {
  KnotRef knot;
  std::uint8_t side = 0;
};

struct PathHit {
  struct None {
    friend constexpr bool operator==(const None&, const None&) = default;
  };
  struct Anchor {
    std::uint64_t subpath, knot;
    friend constexpr bool operator==(const Anchor&, const Anchor&) = default;
  };
  struct Handle {
    std::uint64_t subpath, knot;
    std::uint8_t side;
    friend constexpr bool operator==(const Handle&, const Handle&) = default;
  };
  struct Segment {
    std::uint64_t subpath, segment;
    double t;
    friend constexpr bool operator==(const Segment&, const Segment&) = default;
  };
  std::variant<None, Anchor, Handle, Segment> hit;

  friend bool operator==(const PathHit&, const PathHit&) = default;
};

struct NearestPoint {
  double distance = 0.0;
  double t = 0.0;
};

// An edit that names a knot, subpath or segment the path does not have: the
// message says which; the path is unchanged.
struct EditError {
  std::string message;

  friend bool operator==(const EditError&, const EditError&) = default;
};

using EditResult = core::Result<core::Done, EditError>;

PathHit path_hit_test(const std::vector<doc::Subpath>& subpaths, double x, double y,
                      double tolerance, const std::vector<HandleRef>& handles);
std::vector<KnotRef> path_knots_in_rect(const std::vector<doc::Subpath>& subpaths, double x0,
                                        double y0, double x1, double y1);
std::vector<KnotRef> subpath_knot_refs(const std::vector<doc::Subpath>& subpaths,
                                       std::uint64_t subpath);
EditResult path_move_knots(std::vector<doc::Subpath>& subpaths, std::vector<KnotRef> knots,
                           double dx, double dy);
EditResult path_set_handle(std::vector<doc::Subpath>& subpaths, KnotRef knot, std::uint8_t side,
                           double x, double y, bool break_handles);
EditResult path_bend_segment(std::vector<doc::Subpath>& subpaths, KnotRef start, double t,
                             double dx, double dy);
EditResult path_convert_knot(std::vector<doc::Subpath>& subpaths, KnotRef knot,
                             std::optional<doc::Point> drag);
NearestPoint cubic_nearest_point(const doc::CubicSegment& segment, doc::Point point);

}  // namespace av::vector
