#pragma once
// Vector paths: cubic Bézier subpaths of knots with absolute control points,
// in f64 document pixels with y growing downward. One type serves shape
// outlines, vector masks and the document's saved, work and clipping paths.
// Rasterising, flattening, stroking and building paths from live shapes
// belong to the geometry module.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "doc/affine.h"
#include "json/enum_traits.h"

namespace av::doc {

struct Point {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point&, const Point&) = default;
};

// One anchor of a subpath. A corner without handles has
// in_ctrl == out_ctrl == anchor. `smooth` only guides editing.
struct Knot {
  Point anchor;
  Point in_ctrl;   // handle of the segment arriving at this knot
  Point out_ctrl;  // handle of the segment leaving this knot
  bool smooth = false;

  friend bool operator==(const Knot&, const Knot&) = default;
};

// How a subpath's component combines with what comes before it. A `Join`
// subpath belongs to the component of the subpath before it.
enum class PathOp : std::uint8_t {
  Combine = 0,
  Subtract = 1,
  Intersect = 2,
  Exclude = 3,
  Join = 4
};
using SubpathOp = PathOp;
inline constexpr int kPathOpCount = 5;

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };
inline constexpr int kFillRuleCount = 2;

struct Subpath {
  bool closed = false;
  std::vector<Knot> knots;  // in drawing order
  PathOp op = PathOp::Combine;

  friend bool operator==(const Subpath&, const Subpath&) = default;
};

struct Path {
  std::vector<Subpath> subpaths;
  FillRule fill_rule = FillRule::NonZero;
  bool inverted = false;  // covers everything outside the shape

  friend bool operator==(const Path&, const Path&) = default;
};

// One cubic segment of a subpath: start anchor p0, the start knot's out_ctrl
// c1, the end knot's in_ctrl c2, end anchor p3.
struct CubicSegment {
  Point p0;
  Point c1;
  Point c2;
  Point p3;

  friend bool operator==(const CubicSegment&, const CubicSegment&) = default;
};

// The smallest box holding every anchor and both handles of every knot.
struct PathBounds {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  friend bool operator==(const PathBounds&, const PathBounds&) = default;
};

// The parametric description a shape layer's path was built from.
struct LiveShape {
  // x, y, width, height; corner radii top-left, top-right, bottom-right,
  // bottom-left (all 0: a sharp rectangle).
  struct Rect {
    std::array<double, 4> rect{};
    std::array<double, 4> radii{};
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // The ellipse inscribed in x, y, width, height.
  struct Ellipse {
    std::array<double, 4> rect{};
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
  };
  // A regular polygon inscribed in the rectangle's ellipse; with
  // 0 < star_ratio < 1 a star whose inner points lie at that fraction of the
  // outer radius.
  struct Polygon {
    std::array<double, 4> rect{};
    std::uint32_t sides = 5;
    double star_ratio = 0.0;
    friend bool operator==(const Polygon&, const Polygon&) = default;
  };
  // A bar of thickness `weight` centred on the segment from `from` to `to`.
  struct Line {
    std::array<double, 2> from{};
    std::array<double, 2> to{};
    double weight = 1.0;
    friend bool operator==(const Line&, const Line&) = default;
  };
  enum class Kind : std::uint8_t { Rect = 0, Ellipse = 1, Polygon = 2, Line = 3 };

  // Constructors rather than member initialisers: the variant can only ask
  // whether its alternatives are default-constructible once the nested
  // structs are complete. The default is an empty sharp rectangle.
  LiveShape() : shape(Rect{}) {}
  template <typename S,
            typename = std::enable_if_t<std::is_same_v<S, Rect> || std::is_same_v<S, Ellipse> ||
                                        std::is_same_v<S, Polygon> || std::is_same_v<S, Line>>>
  LiveShape(S s) : shape(std::move(s)) {}

  std::variant<Rect, Ellipse, Polygon, Line> shape;

  Kind kind() const noexcept { return static_cast<Kind>(shape.index()); }
  friend bool operator==(const LiveShape&, const LiveShape&) = default;
};

// A layer's vector mask. Coverage rules are those of the raster mask:
// coverage = 1 - (1 - v) * density; a disabled mask is ignored.
struct VectorMask {
  Path path;
  bool enabled = true;
  bool linked = true;
  float density = 1.0f;
  float feather = 0.0f;

  friend bool operator==(const VectorMask&, const VectorMask&) = default;
};

// Copies a subpath array (knots are plain values).
std::vector<Subpath> path_clone(const std::vector<Subpath>& subpaths);

// Bounds over every anchor and handle, or none when the path has no knot.
// NaN coordinates are ignored unless every value on an axis is NaN.
std::optional<PathBounds> path_bounds(const Path& path);

// A copy with every anchor and handle mapped through m. Nothing else changes:
// a mirroring matrix does not reverse knot order.
Path path_transformed(const Path& path, const Affine& m);

// The segments of a subpath: none below two knots, n - 1 when open, n when
// closed (the last joins the last knot to the first).
std::vector<CubicSegment> subpath_segments(const Subpath& subpath);

// Canonical text forms (deterministic; distinct values give distinct text).
std::string to_text(const Point& p);
std::string to_text(const Knot& k);
std::string to_text(const Subpath& s);
std::string to_text(const Path& p);
std::string to_text(const LiveShape& s);
std::string to_text(const VectorMask& m);
std::string to_text(const Affine& a);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::PathOp> {
  static constexpr std::array<std::string_view, 5> names = {"Combine", "Subtract", "Intersect",
                                                            "Exclude", "Join"};
};
template <>
struct av::json::EnumTraits<av::doc::FillRule> {
  static constexpr std::array<std::string_view, 2> names = {"NonZero", "EvenOdd"};
};
