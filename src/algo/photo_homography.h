#pragma once
// Projective geometry shared by the transform tools and the photographic
// algorithms: rectangle-to-quad homographies, 3 x 3 products and inverses,
// back-projection of a quad drawn in perspective, and the plane mapping of
// Perspective Warp. Quad corners run top-left, top-right, bottom-right,
// bottom-left (y downward).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algo/transform_projective.h"
#include "engine/schema/warp_records.h"

namespace av::algo {

using Mat3 = ProjectiveMatrix;  // row-major; applied with a division by the third row
using engine::PointXY;
using engine::Quad;

struct RectD {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// (m00 x + m01 y + m02) / w, (m10 x + m11 y + m12) / w, w = m20 x + m21 y + m22.
PointXY mat3_apply(const Mat3& m, double x, double y);
Mat3 mat3_mul(const Mat3& a, const Mat3& b);
// None when |det| < 1e-12.
std::optional<Mat3> mat3_inverse(const Mat3& m);
// The matrix taking the rectangle's corners onto the quad's; none for an
// empty rectangle or a quad whose corners 1, 2, 3 are collinear.
std::optional<Mat3> homography_rect_to_quad(const RectD& rect, const Quad& quad);

struct PlaneCorners3d {
  std::array<std::array<double, 3>, 4> corners{};
  double cx = 0, cy = 0, f = 0;
};
// The quad's corners on the camera-space plane |n . X| = 1 through its two
// vanishing points, for a pinhole of focal f (pixels) at (cx, cy).
PlaneCorners3d quad_plane_corners(const Quad& quad, double f, double cx, double cy);

struct EdgeLink {
  std::uint64_t has_neighbour = 0;
  std::uint64_t neighbour = 0;
};
struct PlaneMap {
  std::array<EdgeLink, 4> edges{};  // top, right, bottom, left of the src quad
  Mat3 unit_to_src{};
  Mat3 src_to_unit{};
  Mat3 unit_to_dst{};
  Quad src_corners{};
};

// Corners whose src points lie within 0.5 px (in x and y) of a group's
// first member are grouped; every group of two or more takes the means of
// its src and of its dst points.
void weld_plane_corners(std::vector<engine::Plane>& planes);
// The prepared maps, one per plane; none for an empty list or when any
// plane is degenerate.
std::optional<std::vector<PlaneMap>> perspective_warp_prepare(std::span<const engine::Plane> planes);
// A layer point mapped into the output through the plane containing it (or
// the nearest), blended halfway towards each linked neighbour's mapping at
// shared edges. `maps` must not be empty.
PointXY perspective_map_point(std::span<const PlaneMap> maps, double x, double y);

}  // namespace av::algo
