#include "algo/photo_align_kernels.h"

#include <algorithm>
#include <cmath>

namespace av::algo {

std::size_t pano_model_parameters(std::uint8_t model) {
  switch (model) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    case 3: return 8;
    default: return 0;
  }
}

namespace {

std::array<double, 9> model_matrix(std::uint8_t model, std::span<const double> p) {
  switch (model) {
    case 0: return {1, 0, p[0], 0, 1, p[1], 0, 0, 1};
    case 1: return {std::cos(p[0]), -std::sin(p[0]), p[1], std::sin(p[0]), std::cos(p[0]), p[2], 0, 0, 1};
    case 2: return {p[0], -p[1], p[2], p[1], p[0], p[3], 0, 0, 1};
    default: return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1};
  }
}

bool usable(const std::vector<PanoCamera>& cams, std::size_t i) {
  return i < cams.size() && cams[i].projection != kPanoUnused;
}

}  // namespace

std::vector<PanoCamera> pano_cameras(const PanoSetup& setup, std::span<const double> params) {
  const std::size_t m = pano_model_parameters(setup.model);
  const double f = setup.focal_solved ? (params.empty() ? setup.f0 : std::exp(params.back()))
                                      : setup.focal;
  const double k = setup.k_index && *setup.k_index < params.size() ? params[*setup.k_index] : 0.0;
  std::vector<PanoCamera> cams(setup.sizes.size());
  for (std::size_t i = 0; i < cams.size(); ++i) {
    PanoCamera& c = cams[i];
    c.f = f;
    c.k = k;
    c.cx = setup.sizes[i][0] / 2.0;
    c.cy = setup.sizes[i][1] / 2.0;
    c.projection = kPanoUnused;
    if (i == setup.reference) {
      if (!setup.reference_fixed) continue;
      c.m = setup.reference_matrix;
    } else {
      const auto it = std::find(setup.solved.begin(), setup.solved.end(), i);
      if (it == setup.solved.end() || m == 0) continue;
      const auto j = static_cast<std::size_t>(it - setup.solved.begin());
      if ((j + 1) * m > params.size()) continue;  // a short vector: no part in the solve
      c.m = model_matrix(setup.model, params.subspan(j * m, m));
    }
    c.projection = setup.projection;
  }
  return cams;
}

std::array<double, 2> pano_map_point(const PanoCamera& cam, double x, double y) {
  double hx = x - cam.cx, hy = y - cam.cy;
  const double f = cam.f;
  if (cam.k != 0.0) {
    const double s = 1.0 + cam.k * (hx * hx + hy * hy) / (f * f);
    hx *= s;
    hy *= s;
  }
  double u = hx, v = hy;
  if (cam.projection == 1) {
    u = f * std::atan2(hx, f);
    v = f * hy / std::hypot(hx, f);
  } else if (cam.projection == 2) {
    u = f * std::atan2(hx, f);
    v = f * std::atan2(hy, std::hypot(hx, f));
  }
  const auto& m = cam.m;
  const double w = m[6] * u + m[7] * v + m[8];
  return {(m[0] * u + m[1] * v + m[2]) / w, (m[3] * u + m[4] * v + m[5]) / w};
}

std::vector<double> pano_residuals(const PanoSetup& setup, std::span<const double> params) {
  const auto cams = pano_cameras(setup, params);
  std::vector<double> out;
  for (const PanoMatchSet& set : setup.matches) {
    if (!usable(cams, set.a) || !usable(cams, set.b)) continue;
    const std::size_t n = std::min(set.points_a.size(), set.points_b.size());
    for (std::size_t j = 0; j < n; ++j) {
      const auto a = pano_map_point(cams[set.a], set.points_a[j][0], set.points_a[j][1]);
      const auto b = pano_map_point(cams[set.b], set.points_b[j][0], set.points_b[j][1]);
      out.push_back(a[0] - b[0]);
      out.push_back(a[1] - b[1]);
    }
  }
  if (setup.k_index) out.push_back(20.0 * (*setup.k_index < params.size() ? params[*setup.k_index] : 0.0));
  if (setup.focal_solved)
    out.push_back(2.0 * ((params.empty() ? std::log(setup.f0) : params.back()) - std::log(setup.f0)));
  return out;
}

std::optional<std::vector<double>> sparse_transpose_times(std::span<const SparseRow> rows,
                                                          std::span<const double> values,
                                                          std::size_t n) {
  std::vector<double> out(n, 0.0);
  const std::size_t count = std::min(rows.size(), values.size());
  for (std::size_t r = 0; r < count; ++r)
    for (const auto& [c, w] : rows[r]) {
      if (c >= n) return std::nullopt;
      out[c] += w * values[r];
    }
  return out;
}

std::array<std::pair<std::size_t, double>, 4> grid_bilinear_stencil(const WideAngleGrid& g,
                                                                    double x, double y) {
  const double gx = std::fmin(std::fmax((x - g.ox) / g.sx, 0.0), g.gxmax - 1e-9);
  const double gy = std::fmin(std::fmax((y - g.oy) / g.sy, 0.0), g.gymax - 1e-9);
  const double fi = std::floor(std::fmax(gx, 0.0)), fj = std::floor(std::fmax(gy, 0.0));
  const auto i = static_cast<std::size_t>(fi), j = static_cast<std::size_t>(fj);
  const double fx = gx - fi, fy = gy - fj;
  return {{{i + j * g.stride, (1 - fx) * (1 - fy)},
           {i + 1 + j * g.stride, fx * (1 - fy)},
           {i + (j + 1) * g.stride, (1 - fx) * fy},
           {i + 1 + (j + 1) * g.stride, fx * fy}}};
}

std::array<double, 2> grid_bilinear_vector(const WideAngleGrid& grid,
                                           std::span<const std::array<double, 2>> vectors,
                                           double x, double y) {
  std::array<double, 2> out{0, 0};
  for (const auto& [node, w] : grid_bilinear_stencil(grid, x, y)) {
    if (node >= vectors.size()) continue;
    out[0] += w * vectors[node][0];
    out[1] += w * vectors[node][1];
  }
  return out;
}

bool keypoint_near_in_row(const KeypointGrid& grid, std::size_t r, std::size_t c, float px,
                          float py, float d) {
  if (grid.columns == 0) return false;
  const std::size_t first = c == 0 ? 0 : c - 1;
  const std::size_t last = std::min(c + 1, grid.columns - 1);
  for (std::size_t col = first; col <= last; ++col) {
    const std::size_t cell = r * grid.columns + col;
    if (cell >= grid.cells.size()) break;
    for (const auto& p : grid.cells[cell])
      if (std::hypot(p[0] - px, p[1] - py) < d) return true;
  }
  return false;
}

}  // namespace av::algo
