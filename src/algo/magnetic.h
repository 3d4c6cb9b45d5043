#pragma once
// The magnetic lasso's geometry: an edge map of an image seen through a
// cache of rendered 128-pixel tiles, snapping points to nearby edges, and
// the cheapest path along edges between two points (guided by the pointer
// trail). Points are in document pixels; pixel (x, y) has its centre at
// (x + 0.5, y + 0.5).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "algo/cancel.h"
#include "color/rect.h"

namespace av::algo {

struct PointD {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const PointD&, const PointD&) = default;
};

// Straight-alpha RGBA 8-bit pixels of a non-empty rect inside the bounds,
// row-major.
using TileRenderer = std::function<std::vector<std::uint8_t>(color::Rect)>;

// The rendered tiles of one image, kept between calls by their owner, who
// replaces the whole cache when the image changes.
struct MagneticTileCache {
  color::Rect bounds;  // where pixels exist and points may lie
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> tiles;
};

// Per pixel of rect: edge strength 0..1, unit gradient direction, whether
// it is the strongest across the edge and the sub-pixel offset of the
// ridge from its centre.
struct EdgeMap {
  std::vector<float> magnitude;
  std::vector<std::array<float, 2>> direction;
  std::vector<std::uint8_t> ridge;
  std::vector<std::array<float, 2>> offset;
  color::Rect rect;
  std::size_t width = 0;
};

EdgeMap magnetic_edge_map(MagneticTileCache& cache, const TileRenderer& renderer, color::Rect q);

// The point clamped into the bounds (the far edges included); none when a
// coordinate is not finite or the bounds are empty.
std::optional<PointD> clamp_point_to_bounds(const MagneticTileCache& cache, double x, double y);

// Ramer-Douglas-Peucker: the first and last points always stay.
std::vector<PointD> simplify_polyline(std::span<const PointD> points, double tolerance);

// The strongest ridge within `width` of the point (weighted towards the
// point), else the point clamped into the bounds; none when it cannot be
// placed.
std::optional<PointD> magnetic_snap_point(MagneticTileCache& cache, const TileRenderer& renderer,
                                          PointD point, double width, float contrast);

// The outline from start to end along edges, within `width` of the guide
// (the pointer trail between them, possibly empty). Empty when the start or
// the end cannot be placed.
// Cancelled: an empty polyline.
std::vector<PointD> magnetic_lasso_path(MagneticTileCache& cache, const TileRenderer& renderer,
                                        PointD start, PointD end, std::span<const PointD> guide,
                                        double width, float contrast,
                                        const CancelCheck& cancelled = {});

}  // namespace av::algo
