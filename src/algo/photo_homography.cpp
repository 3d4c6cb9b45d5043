#include "algo/photo_homography.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace av::algo {

namespace {

using V3 = std::array<double, 3>;

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
V3 homogeneous(const PointXY& p) { return {p[0], p[1], 1.0}; }

// Unit direction of a vanishing point.
V3 direction(const V3& v, double f, double cx, double cy) {
  if (1e-9 * std::max(std::fabs(v[0]) + std::fabs(v[1]), 1.0) > std::fabs(v[2])) {
    const double l = std::max(std::sqrt(v[0] * v[0] + v[1] * v[1]), 1e-300);
    return {v[0] / l, v[1] / l, 0.0};
  }
  const double px = (v[0] / v[2] - cx) / f, py = (v[1] / v[2] - cy) / f;
  const double l = std::max(std::sqrt(px * px + py * py + 1.0), 1e-300);
  return {px / l, py / l, 1.0 / l};
}

bool same_point(const PointXY& a, const PointXY& b) {
  return std::fabs(a[0] - b[0]) <= 0.5 && std::fabs(a[1] - b[1]) <= 0.5;
}

double segment_distance(const PointXY& p, const PointXY& a, const PointXY& b) {
  const double ex = b[0] - a[0], ey = b[1] - a[1];
  const double len2 = ex * ex + ey * ey;
  double qx = a[0], qy = a[1];
  if (len2 > 0.0) {
    const double t =
        std::clamp(((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / len2, 0.0, 1.0);
    qx += t * ex;
    qy += t * ey;
  }
  return std::hypot(p[0] - qx, p[1] - qy);
}

}  // namespace

PointXY mat3_apply(const Mat3& m, double x, double y) {
  const double w = m[6] * x + m[7] * y + m[8];
  return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

Mat3 mat3_mul(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  return r;
}

std::optional<Mat3> mat3_inverse(const Mat3& m) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
               i = m[8];
  const double det = a * (e * i - f * h) + b * (f * g - d * i) + c * (d * h - e * g);
  if (!(std::fabs(det) >= 1e-12)) return std::nullopt;
  return Mat3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
              (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
              (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

std::optional<Mat3> homography_rect_to_quad(const RectD& r, const Quad& q) {
  const double W = r.x1 - r.x0, H = r.y1 - r.y0;
  if (!(W > 0.0) || !(H > 0.0)) return std::nullopt;
  const double X0 = q[0][0], Y0 = q[0][1], X1 = q[1][0], Y1 = q[1][1], X2 = q[2][0],
               Y2 = q[2][1], X3 = q[3][0], Y3 = q[3][1];
  const double sx = X0 - X1 + X2 - X3, sy = Y0 - Y1 + Y2 - Y3;
  double a, b, c, d, e, f, g = 0.0, h = 0.0;
  if (std::fabs(sx) < 1e-12 && std::fabs(sy) < 1e-12) {
    a = X1 - X0, b = X3 - X0, c = X0;
    d = Y1 - Y0, e = Y3 - Y0, f = Y0;
  } else {
    const double dx1 = X1 - X2, dx2 = X3 - X2, dy1 = Y1 - Y2, dy2 = Y3 - Y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (!(std::fabs(den) >= 1e-12)) return std::nullopt;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
    a = X1 - X0 + g * X1, b = X3 - X0 + h * X3, c = X0;
    d = Y1 - Y0 + g * Y1, e = Y3 - Y0 + h * Y3, f = Y0;
  }
  return Mat3{a / W, b / H, c - a * r.x0 / W - b * r.y0 / H,
              d / W, e / H, f - d * r.x0 / W - e * r.y0 / H,
              g / W, h / H, 1.0 - g * r.x0 / W - h * r.y0 / H};
}

PlaneCorners3d quad_plane_corners(const Quad& quad, double f, double cx, double cy) {
  const V3 p0 = homogeneous(quad[0]), p1 = homogeneous(quad[1]), p2 = homogeneous(quad[2]),
           p3 = homogeneous(quad[3]);
  const V3 v1 = cross(cross(p0, p1), cross(p3, p2));
  const V3 v2 = cross(cross(p0, p3), cross(p1, p2));
  V3 n = cross(direction(v1, f, cx, cy), direction(v2, f, cx, cy));
  const double l = std::max(norm(n), 1e-300);
  for (double& c : n) c /= l;
  if (n[2] < 0.0)
    for (double& c : n) c = -c;
  PlaneCorners3d out;
  for (std::size_t i = 0; i < 4; ++i) {
    const V3 ray{(quad[i][0] - cx) / f, (quad[i][1] - cy) / f, 1.0};
    const double s = 1.0 / std::max(std::fabs(dot(n, ray)), 1e-9);
    out.corners[i] = {ray[0] * s, ray[1] * s, s};
  }
  out.cx = cx;
  out.cy = cy;
  out.f = f;
  return out;
}

void weld_plane_corners(std::vector<engine::Plane>& planes) {
  struct Member {
    std::size_t plane, corner;
  };
  std::vector<std::vector<Member>> groups;
  for (std::size_t p = 0; p < planes.size(); ++p)
    for (std::size_t c = 0; c < 4; ++c) {
      const PointXY& s = planes[p].src[c];
      auto it = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Member>& g) {
        const PointXY& first = planes[g.front().plane].src[g.front().corner];
        return std::fabs(first[0] - s[0]) <= 0.5 && std::fabs(first[1] - s[1]) <= 0.5;
      });
      if (it == groups.end()) {
        groups.push_back({{p, c}});
      } else {
        it->push_back({p, c});
      }
    }
  for (const auto& g : groups) {
    if (g.size() < 2) continue;
    PointXY src{0, 0}, dst{0, 0};
    for (const Member& m : g)
      for (int k = 0; k < 2; ++k) {
        src[k] += planes[m.plane].src[m.corner][k];
        dst[k] += planes[m.plane].dst[m.corner][k];
      }
    const double n = static_cast<double>(g.size());
    for (int k = 0; k < 2; ++k) {
      src[k] /= n;
      dst[k] /= n;
    }
    for (const Member& m : g) {
      planes[m.plane].src[m.corner] = src;
      planes[m.plane].dst[m.corner] = dst;
    }
  }
}

std::optional<std::vector<PlaneMap>> perspective_warp_prepare(
    std::span<const engine::Plane> input) {
  if (input.empty()) return std::nullopt;
  std::vector<engine::Plane> planes(input.begin(), input.end());
  weld_plane_corners(planes);
  const RectD unit{0, 0, 1, 1};
  std::vector<PlaneMap> maps;
  maps.reserve(planes.size());
  for (std::size_t i = 0; i < planes.size(); ++i) {
    PlaneMap m;
    const auto to_src = homography_rect_to_quad(unit, planes[i].src);
    if (!to_src) return std::nullopt;
    const auto from_src = mat3_inverse(*to_src);
    if (!from_src) return std::nullopt;
    const auto to_dst = homography_rect_to_quad(unit, planes[i].dst);
    if (!to_dst) return std::nullopt;
    m.unit_to_src = *to_src;
    m.src_to_unit = *from_src;
    m.unit_to_dst = *to_dst;
    for (std::size_t k = 0; k < 4; ++k) {
      const PointXY& a = planes[i].src[k];
      const PointXY& b = planes[i].src[(k + 1) % 4];
      for (std::size_t j = 0; j < planes.size() && !m.edges[k].has_neighbour; ++j) {
        if (j == i) continue;
        for (std::size_t e = 0; e < 4; ++e) {
          const PointXY& c = planes[j].src[e];
          const PointXY& d = planes[j].src[(e + 1) % 4];
          if ((same_point(a, c) && same_point(b, d)) || (same_point(a, d) && same_point(b, c))) {
            m.edges[k] = {1, j};
            break;
          }
        }
      }
    }
    m.src_corners = planes[i].src;
    maps.push_back(m);
  }
  return maps;
}

PointXY perspective_map_point(std::span<const PlaneMap> maps, double x, double y) {
  if (maps.empty()) return {x, y};
  const auto inside = [](double v) { return v >= -1e-9 && v <= 1.000000001; };
  std::size_t chosen = maps.size();
  PointXY uv{};
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const PointXY p = mat3_apply(maps[i].src_to_unit, x, y);
    if (inside(p[0]) && inside(p[1])) {
      chosen = i;
      uv = p;
      break;
    }
  }
  if (chosen == maps.size()) {
    // Nearest src quad; only a strictly smaller distance wins, so ties keep
    // the earlier plane (and the first plane serves when none compares).
    chosen = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const Quad& q = maps[i].src_corners;
      double d = std::numeric_limits<double>::infinity();
      for (std::size_t k = 0; k < 4; ++k)
        d = std::min(d, segment_distance({x, y}, q[k], q[(k + 1) % 4]));
      if (d < best) {
        best = d;
        chosen = i;
      }
    }
    uv = mat3_apply(maps[chosen].src_to_unit, x, y);
  }
  const PlaneMap& own = maps[chosen];
  PointXY out = mat3_apply(own.unit_to_dst, uv[0], uv[1]);
  if (!std::isfinite(out[0]) || !std::isfinite(out[1])) return {x, y};
  const double t = std::clamp(uv[0], 0.0, 1.0), s = std::clamp(uv[1], 0.0, 1.0);
  const std::array<PointXY, 4> points{PointXY{t, 0.0}, PointXY{1.0, s}, PointXY{t, 1.0},
                                      PointXY{0.0, s}};
  const std::array<double, 4> weights{1.0 - s, t, s, 1.0 - t};
  for (std::size_t k = 0; k < 4; ++k) {
    if (!own.edges[k].has_neighbour || !(weights[k] > 0.0)) continue;
    if (own.edges[k].neighbour >= maps.size()) continue;
    const PlaneMap& other = maps[own.edges[k].neighbour];
    const PointXY src = mat3_apply(own.unit_to_src, points[k][0], points[k][1]);
    const PointXY nuv = mat3_apply(other.src_to_unit, src[0], src[1]);
    const PointXY pn = mat3_apply(other.unit_to_dst, nuv[0], nuv[1]);
    const PointXY po = mat3_apply(own.unit_to_dst, points[k][0], points[k][1]);
    out[0] += weights[k] * (pn[0] - po[0]) / 2.0;
    out[1] += weights[k] * (pn[1] - po[1]) / 2.0;
  }
  return out;
}

}  // namespace av::algo
