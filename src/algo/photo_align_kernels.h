#pragma once
// Inner pieces of the panorama bundle adjustment (cameras and residuals),
// the wide-angle solve (transpose product, bilinear grid stencil) and the
// keypoint spacing test.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/array_ops.h"

namespace av::algo {

inline constexpr std::uint8_t kPanoUnused = 255;

struct PanoCamera {
  double f = 1.0;
  double cx = 0.0, cy = 0.0;
  double k = 0.0;
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::uint8_t projection = kPanoUnused;  // 0 planar, 1 cylindrical, 2 spherical
};

struct PanoMatchSet {
  std::size_t a = 0, b = 0;
  std::vector<std::array<double, 2>> points_a, points_b;
};

struct PanoSetup {
  std::uint8_t model = 0;  // 0 translation, 1 rigid, 2 similarity, 3 homography
  std::size_t reference = 0;
  bool reference_fixed = false;
  std::array<double, 9> reference_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<std::size_t> solved;                     // image indices in parameter order
  std::vector<std::array<std::uint32_t, 2>> sizes;     // per image
  std::uint8_t projection = 0;
  std::optional<std::size_t> k_index;                  // set when k is solved
  bool focal_solved = false;                           // last parameter is ln f
  double f0 = 1.0;                                     // initial focal (solved) ...
  double focal = 1.0;                                  // ... or the fixed one
  std::vector<PanoMatchSet> matches;
};

// Parameters per image of a motion model (0 for an unknown model).
std::size_t pano_model_parameters(std::uint8_t model);
std::vector<PanoCamera> pano_cameras(const PanoSetup& setup, std::span<const double> params);
// A point mapped through a camera: centred, radially distorted, projected
// and transformed by the camera's matrix.
std::array<double, 2> pano_map_point(const PanoCamera& cam, double x, double y);
// Point differences of every usable match set, then the priors on k and ln f.
std::vector<double> pano_residuals(const PanoSetup& setup, std::span<const double> params);

// out[c] = sum over rows r of w v[r] for each (c, w) of row r; none when a
// column is n or more.
std::optional<std::vector<double>> sparse_transpose_times(std::span<const SparseRow> rows,
                                                          std::span<const double> values,
                                                          std::size_t n);

struct WideAngleGrid {
  std::int32_t ox = 0, oy = 0;
  double sx = 1.0, sy = 1.0;
  double gxmax = 1.0, gymax = 1.0;  // largest grid coordinates, at least 1e-9
  std::size_t stride = 2;           // nodes per row
};
// The four (node, weight) pairs of the bilinear lookup at (x, y), clamped
// into the grid.
std::array<std::pair<std::size_t, double>, 4> grid_bilinear_stencil(const WideAngleGrid& grid,
                                                                    double x, double y);
std::array<double, 2> grid_bilinear_vector(const WideAngleGrid& grid,
                                           std::span<const std::array<double, 2>> vectors,
                                           double x, double y);

struct KeypointGrid {
  std::size_t columns = 0;
  std::vector<std::vector<std::array<float, 2>>> cells;  // row-major
};
// Whether a kept point of row r, columns c - 1 .. c + 1, lies strictly
// closer than d to (px, py).
bool keypoint_near_in_row(const KeypointGrid& grid, std::size_t r, std::size_t c, float px,
                          float py, float d);

}  // namespace av::algo
