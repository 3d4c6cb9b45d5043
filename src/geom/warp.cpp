#include "geom/warp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/checked.h"
#include "core/utf8.h"

namespace av::geom {

namespace {

constexpr const char* kLongNames[kWarpStyleCount] = {
    "warpNone",  "warpCustom",     "warpArc",        "warpArcLower", "warpArcUpper", "warpArch",
    "warpBulge", "warpShellLower", "warpShellUpper", "warpFlag",     "warpWave",     "warpFish",
    "warpRise",  "warpFisheye",    "warpInflate",    "warpSqueeze",  "warpTwist"};

bool equals_lowered(std::string_view lowered, const char* name) {
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i >= lowered.size()) return false;
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lowered[i] != c) return false;
  }
  return i == lowered.size();
}

double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;  // NaN and negatives
  return v > 1.0 ? 1.0 : v;
}

std::size_t checked_points(std::size_t nu, std::size_t nv, bool& ok) {
  ok = nu >= 2 && nv >= 2;
  if (!ok) return 0;
  const auto cols = core::checked_mul(nu - 1, 3);
  const auto rows = core::checked_mul(nv - 1, 3);
  if (!cols || !rows) {
    ok = false;
    return 0;
  }
  const auto n = core::checked_mul(*cols + 1, *rows + 1);
  if (!n) {
    ok = false;
    return 0;
  }
  return *n;
}

// A mesh whose point list is long enough for its knots, so that evaluation
// never reads outside it (knot order and finiteness are not checked here).
bool mesh_usable(const BezierMesh& m) {
  bool ok = false;
  const std::size_t need = checked_points(m.us.size(), m.vs.size(), ok);
  return ok && m.points.size() >= need;
}

// Span of a parameter among the knots and its local parameter.
void find_span(const std::vector<double>& knots, double u, std::size_t& span, double& s) {
  const std::size_t n = knots.size();
  span = n - 2;
  for (std::size_t d = 1; d + 1 < n; ++d) {
    if (u <= knots[d]) {
      span = d - 1;
      break;
    }
  }
  const double diff = knots[span + 1] - knots[span];
  s = diff > 0.0 ? (u - knots[span]) / diff : 0.0;
}

std::vector<double> uniform_knots(unsigned count) {
  std::vector<double> k(count + 1);
  for (unsigned i = 0; i < count; ++i) k[i] = static_cast<double>(i) / count;
  k[count] = 1.0;
  return k;
}

unsigned clamp_cells(unsigned n) {
  return n < 1 ? 1 : (n > 64 ? 64 : n);
}

Vec2 arc_map(double p, double q, double B, double A) {
  if (std::abs(B) < 1e-6) return {p, q};
  const double theta = B * std::numbers::pi / 2.0;
  const double R = A / theta;
  const double alpha = p * theta;
  return {(R - q) * std::sin(alpha) / A, R - (R - q) * std::cos(alpha)};
}

}  // namespace

const char* warp_style_id(WarpStyle style) {
  const auto i = static_cast<std::uint8_t>(style);
  return i < kWarpStyleCount ? doc::kWarpStyleIds[i].data() : "";
}

const char* warp_style_long_name(WarpStyle style) {
  const auto i = static_cast<std::uint8_t>(style);
  return i < kWarpStyleCount ? kLongNames[i] : "";
}

bool warp_style_name_matches(std::string_view lowered, WarpStyle style) {
  const auto i = static_cast<std::uint8_t>(style);
  if (i >= kWarpStyleCount) return false;
  return equals_lowered(lowered, doc::kWarpStyleIds[i].data()) ||
         equals_lowered(lowered, kLongNames[i]);
}

std::uint8_t warp_style_parse(std::string_view text) {
  std::string prepared;
  prepared.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const core::Utf8Step step = core::utf8_step(p + i, p + text.size());
    if (!step.valid) {  // a stray byte stays as it is
      prepared.push_back(text[i]);
      ++i;
      continue;
    }
    const std::size_t len = step.length;
    if (!core::is_unicode_space(step.code_point)) {
      for (std::size_t k = 0; k < len; ++k) {
        char c = text[i + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        prepared.push_back(c);
      }
    }
    i += len;
  }
  for (int s = 0; s < kWarpStyleCount; ++s) {
    if (warp_style_name_matches(prepared, static_cast<WarpStyle>(s))) {
      return static_cast<std::uint8_t>(s);
    }
  }
  return kNoWarpStyle;
}

double warp_normalize_percent(double percent) {
  if (!std::isfinite(percent)) return 0.0;
  return std::clamp(percent / 100.0, -1.0, 1.0);
}

doc::Point warp_style_map_point(const StyleWarpParams& w, double x, double y) {
  const double cx = w.centre.x, cy = w.centre.y;
  const double hw = w.half_size.x, hh = w.half_size.y;
  double p, q, A;
  if (!w.vertical) {
    p = (x - cx) / hw;
    q = (y - cy) / hh;
    A = hw / hh;
  } else {
    p = (y - cy) / hh;
    q = (x - cx) / hw;
    A = hh / hw;
  }
  const double S = std::max(0.0, 1.0 - p * p);
  const double T = std::max(0.0, 1.0 - q * q);
  const double B = w.bend;
  constexpr double pi = std::numbers::pi;
  double pp = p, qq = q;
  switch (static_cast<WarpStyle>(w.style)) {
    case WarpStyle::Arc: {
      const Vec2 r = arc_map(p, q, B, A);
      pp = r.x, qq = r.y;
      break;
    }
    case WarpStyle::ArcLower:
    case WarpStyle::ArcUpper: {
      const Vec2 r = arc_map(p, q, B, A);
      const double wt = static_cast<WarpStyle>(w.style) == WarpStyle::ArcLower
                            ? std::clamp((q + 1.0) / 2.0, 0.0, 1.0)
                            : std::clamp((1.0 - q) / 2.0, 0.0, 1.0);
      pp = p + wt * (r.x - p);
      qq = q + wt * (r.y - q);
      break;
    }
    case WarpStyle::Arch:
      qq = q - B * S;
      break;
    case WarpStyle::Bulge:
      qq = q * (1.0 + B * S);
      break;
    case WarpStyle::ShellLower:
      qq = q + B * S * (1.0 + q) / 2.0;
      break;
    case WarpStyle::ShellUpper:
      qq = q - B * S * (1.0 - q) / 2.0;
      break;
    case WarpStyle::Flag:
      qq = q - (B / 2.0) * std::sin(pi * p);
      break;
    case WarpStyle::Wave:
      qq = q - (B / 2.0) * std::sin(pi * p + (pi / 2.0) * q);
      break;
    case WarpStyle::Fish:
      qq = q * (1.0 + 0.6 * B * (1.0 - p) * std::sqrt(S)) - 0.35 * B * S;
      break;
    case WarpStyle::Rise:
      qq = q - (B / 2.0) * std::sin((pi / 2.0) * p);
      break;
    case WarpStyle::Fisheye: {
      const double k = 1.0 + B * (1.0 - std::min(p * p + q * q, 1.0));
      pp = k * p;
      qq = k * q;
      break;
    }
    case WarpStyle::Inflate:
      pp = p * (1.0 + (B / 2.0) * T);
      qq = q * (1.0 + (B / 2.0) * S);
      break;
    case WarpStyle::Squeeze:
      pp = p * (1.0 + (B / 2.0) * T);
      qq = q * (1.0 - (B / 2.0) * S);
      break;
    case WarpStyle::Twist: {
      const double r = std::sqrt(p * p + q * q);
      if (r < 1.0) {
        const double one_r = 1.0 - r;
        const double phi = B * (pi / 2.0) * one_r * one_r;
        const double X = A * p;
        const double Xr = X * std::cos(phi) - q * std::sin(phi);
        qq = X * std::sin(phi) + q * std::cos(phi);
        pp = Xr / A;
      }
      break;
    }
    default:
      break;
  }
  if (w.h_distort != 0.0) qq = qq * std::max(1.0 + w.h_distort * pp, 0.05);
  if (w.v_distort != 0.0) pp = pp * std::max(1.0 + w.v_distort * qq, 0.05);
  if (!w.vertical) return {cx + hw * pp, cy + hh * qq};
  return {cx + hw * qq, cy + hh * pp};
}

namespace {

std::optional<StyleWarpParams> style_params(const Warp& w) {
  const double hw = (w.bounds[2] - w.bounds[0]) / 2.0;
  const double hh = (w.bounds[3] - w.bounds[1]) / 2.0;
  if (!(hw > 0.0) || !(hh > 0.0)) return std::nullopt;
  StyleWarpParams p;
  p.bend = warp_normalize_percent(w.bend);
  p.h_distort = warp_normalize_percent(w.h_distort);
  p.v_distort = warp_normalize_percent(w.v_distort);
  if (p.bend == 0.0 && p.h_distort == 0.0 && p.v_distort == 0.0) return std::nullopt;
  p.centre = {(w.bounds[0] + w.bounds[2]) / 2.0, (w.bounds[1] + w.bounds[3]) / 2.0};
  p.half_size = {hw, hh};
  p.style = static_cast<std::uint8_t>(w.style);
  p.vertical = w.vertical ? 1 : 0;
  return p;
}

}  // namespace

doc::Point warp_map_point(const Warp& w, double x, double y) {
  const auto style = static_cast<std::uint8_t>(w.style);
  if (style == 0 || style >= kWarpStyleCount) return {x, y};
  if (style == 1) {
    const double bw = w.bounds[2] - w.bounds[0];
    const double bh = w.bounds[3] - w.bounds[1];
    if (!w.mesh || !(bw > 0.0) || !(bh > 0.0) || !mesh_usable(*w.mesh)) return {x, y};
    return bezier_mesh_eval(*w.mesh, (x - w.bounds[0]) / bw, (y - w.bounds[1]) / bh);
  }
  const auto params = style_params(w);
  if (!params) return {x, y};
  return warp_style_map_point(*params, x, y);
}

bool warp_is_identity(const Warp& w) {
  const auto style = static_cast<std::uint8_t>(w.style);
  if (style == 0 || style >= kWarpStyleCount) return true;
  if (style == 1) {
    // A mesh too short for its knots is never evaluated: the warp maps
    // points unchanged, so it counts as the identity.
    if (!w.mesh || !mesh_usable(*w.mesh)) return true;
    const auto& b = w.bounds;
    const BezierMesh ref = bezier_mesh_fit(w.mesh->us, w.mesh->vs, [&](double u, double v) {
      return Vec2{b[0] + u * (b[2] - b[0]), b[1] + v * (b[3] - b[1])};
    });
    const std::size_t n = std::min(ref.points.size(), w.mesh->points.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (!(std::abs(w.mesh->points[i].x - ref.points[i].x) < 1e-9)) return false;
      if (!(std::abs(w.mesh->points[i].y - ref.points[i].y) < 1e-9)) return false;
    }
    return true;
  }
  return !style_params(w).has_value();
}

std::optional<StyleWarpParams> text_warp_params(const TextWarp& tw,
                                                const std::array<float, 4>& bounds) {
  const std::uint8_t style = warp_style_parse(tw.style);
  if (style < 2 || style >= kWarpStyleCount) return std::nullopt;
  if (tw.style != kLongNames[style]) return std::nullopt;
  Warp w;
  w.style = static_cast<WarpStyle>(style);
  w.bend = tw.bend;
  w.h_distort = tw.h_distort;
  w.v_distort = tw.v_distort;
  w.vertical = !tw.horizontal;
  w.bounds = {bounds[0], bounds[1], bounds[2], bounds[3]};
  return style_params(w);
}

BezierMesh bezier_mesh_fit(const std::vector<double>& us, const std::vector<double>& vs,
                           const std::function<doc::Point(double, double)>& mapping) {
  BezierMesh mesh;
  mesh.us = us;
  mesh.vs = vs;
  bool ok = false;
  const std::size_t count = checked_points(us.size(), vs.size(), ok);
  if (!ok) return mesh;
  mesh.points.assign(count, doc::Point{});
  const std::size_t row_len = 3 * (us.size() - 1) + 1;
  static constexpr double M[4][4] = {{1.0, 0.0, 0.0, 0.0},
                                     {-5.0 / 6.0, 3.0, -3.0 / 2.0, 1.0 / 3.0},
                                     {1.0 / 3.0, -3.0 / 2.0, 3.0, -5.0 / 6.0},
                                     {0.0, 0.0, 0.0, 1.0}};
  for (std::size_t r = 0; r + 1 < vs.size(); ++r) {
    for (std::size_t c = 0; c + 1 < us.size(); ++c) {
      Vec2 S[4][4];  // [k along u][l along v]
      for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
          const double u = us[c] + k * (us[c + 1] - us[c]) / 3.0;
          const double v = vs[r] + l * (vs[r + 1] - vs[r]) / 3.0;
          S[k][l] = mapping(u, v);
        }
      }
      Vec2 T[4][4];  // along u first
      for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
          Vec2 acc;
          for (int a = 0; a < 4; ++a) acc = acc + M[k][a] * S[a][l];
          T[k][l] = acc;
        }
      }
      for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) {
          Vec2 acc;
          for (int b = 0; b < 4; ++b) acc = acc + M[l][b] * T[k][b];
          mesh.points[(3 * r + l) * row_len + 3 * c + k] = acc;
        }
      }
    }
  }
  return mesh;
}

BezierMesh bezier_mesh_identity(double x0, double y0, double x1, double y1, unsigned cols,
                                unsigned rows) {
  const auto us = uniform_knots(clamp_cells(cols));
  const auto vs = uniform_knots(clamp_cells(rows));
  return bezier_mesh_fit(us, vs, [&](double u, double v) {
    return Vec2{x0 + u * (x1 - x0), y0 + v * (y1 - y0)};
  });
}

BezierMesh warp_to_bezier_mesh(const Warp& w, unsigned cols, unsigned rows) {
  if (w.style == WarpStyle::Custom && w.mesh) return *w.mesh;
  const auto us = uniform_knots(clamp_cells(cols));
  const auto vs = uniform_knots(clamp_cells(rows));
  const auto& b = w.bounds;
  return bezier_mesh_fit(us, vs, [&](double u, double v) {
    return warp_map_point(w, b[0] + u * (b[2] - b[0]), b[1] + v * (b[3] - b[1]));
  });
}

doc::Point bezier_mesh_eval(const BezierMesh& mesh, double u, double v) {
  if (!mesh_usable(mesh)) return {};
  u = clamp01(u);
  v = clamp01(v);
  std::size_t su, sv;
  double s, t;
  find_span(mesh.us, u, su, s);
  find_span(mesh.vs, v, sv, t);
  const double bs[4] = {(1 - s) * (1 - s) * (1 - s), 3 * (1 - s) * (1 - s) * s, 3 * (1 - s) * s * s,
                        s * s * s};
  const double bt[4] = {(1 - t) * (1 - t) * (1 - t), 3 * (1 - t) * (1 - t) * t, 3 * (1 - t) * t * t,
                        t * t * t};
  const std::size_t row_len = 3 * (mesh.us.size() - 1) + 1;
  Vec2 acc;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const doc::Point& p = mesh.points[(3 * sv + j) * row_len + 3 * su + i];
      const double wgt = bs[i] * bt[j];
      acc.x += wgt * p.x;
      acc.y += wgt * p.y;
    }
  }
  return acc;
}

doc::Point bezier_mesh_find_uv(const BezierMesh& mesh, doc::Point target) {
  double bu = 0.5, bv = 0.5;
  double best = std::numeric_limits<double>::max();
  for (int j = 0; j <= 48; ++j) {
    const double v = j / 48.0;
    for (int i = 0; i <= 48; ++i) {
      const double u = i / 48.0;
      const doc::Point p = bezier_mesh_eval(mesh, u, v);
      const double dx = p.x - target.x, dy = p.y - target.y;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        bu = u;
        bv = v;
      }
    }
  }
  constexpr double h = 1e-5;
  for (int step = 0; step < 12; ++step) {
    const doc::Point P = bezier_mesh_eval(mesh, bu, bv);
    const doc::Point Pu = bezier_mesh_eval(mesh, bu + h, bv);
    const doc::Point Pv = bezier_mesh_eval(mesh, bu, bv + h);
    const double xu = (Pu.x - P.x) / h, yu = (Pu.y - P.y) / h;
    const double xv = (Pv.x - P.x) / h, yv = (Pv.y - P.y) / h;
    const double det = xu * yv - xv * yu;
    if (!(std::abs(det) >= 1e-12)) break;
    const double ex = target.x - P.x, ey = target.y - P.y;
    const double du = (ex * yv - ey * xv) / det;
    const double dv = (xu * ey - yu * ex) / det;
    bu = clamp01(bu + du);
    bv = clamp01(bv + dv);
  }
  return {bu, bv};
}

bool bezier_mesh_insert_u_split(BezierMesh& mesh, double u) {
  if (!mesh_usable(mesh)) return false;
  u = clamp01(u);
  std::size_t span;
  double s;
  find_span(mesh.us, u, span, s);
  if (!(s >= 0.01) || !(s <= 0.99)) return false;
  const std::size_t old_len = 3 * (mesh.us.size() - 1) + 1;
  const std::size_t nrows = 3 * (mesh.vs.size() - 1) + 1;
  const std::size_t new_len = old_len + 3;
  std::vector<doc::Point> pts;
  pts.reserve(core::checked_size(new_len, nrows));
  for (std::size_t j = 0; j < nrows; ++j) {
    const doc::Point* row = &mesh.points[j * old_len];
    for (std::size_t i = 0; i < 3 * span; ++i) pts.push_back(row[i]);
    const Vec2 P0 = row[3 * span], P1 = row[3 * span + 1], P2 = row[3 * span + 2],
               P3 = row[3 * span + 3];
    const auto lerp = [s](Vec2 a, Vec2 b) { return a + s * (b - a); };
    const Vec2 P01 = lerp(P0, P1), P12 = lerp(P1, P2), P23 = lerp(P2, P3);
    const Vec2 P012 = lerp(P01, P12), P123 = lerp(P12, P23);
    const Vec2 P0123 = lerp(P012, P123);
    for (const Vec2& p : {P0, P01, P012, P0123, P123, P23, P3}) pts.push_back(doc::Point(p));
    for (std::size_t i = 3 * span + 4; i < old_len; ++i) pts.push_back(row[i]);
  }
  mesh.points = std::move(pts);
  mesh.us.insert(mesh.us.begin() + static_cast<std::ptrdiff_t>(span) + 1, u);
  return true;
}

bool bezier_mesh_remove_u_split(BezierMesh& mesh, std::size_t k) {
  if (!mesh_usable(mesh)) return false;
  if (k == 0 || k + 1 >= mesh.us.size()) return false;
  const double a = mesh.us[k - 1], b = mesh.us[k], c = mesh.us[k + 1];
  const double C = (b - a) / (c - a);
  const double D = 1.0 - C;
  const std::size_t old_len = 3 * (mesh.us.size() - 1) + 1;
  const std::size_t nrows = 3 * (mesh.vs.size() - 1) + 1;
  std::vector<doc::Point> pts;
  pts.reserve(nrows * (old_len - 3));
  const std::size_t first = 3 * (k - 1);
  for (std::size_t j = 0; j < nrows; ++j) {
    const doc::Point* row = &mesh.points[j * old_len];
    for (std::size_t i = 0; i < first; ++i) pts.push_back(row[i]);
    const doc::Point* Q = row + first;
    pts.push_back(Q[0]);
    const Vec2 h1 = Vec2(Q[1]) - D * Vec2(Q[0]), h2 = Vec2(Q[5]) - C * Vec2(Q[6]);
    pts.push_back({h1.x / C, h1.y / C});
    pts.push_back({h2.x / D, h2.y / D});
    pts.push_back(Q[6]);
    for (std::size_t i = first + 7; i < old_len; ++i) pts.push_back(row[i]);
  }
  mesh.points = std::move(pts);
  mesh.us.erase(mesh.us.begin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

void bezier_mesh_transpose(BezierMesh& mesh) {
  const bool usable = mesh_usable(mesh);
  if (usable) {
    const std::size_t ncols = 3 * (mesh.us.size() - 1) + 1;
    const std::size_t nrows = 3 * (mesh.vs.size() - 1) + 1;
    std::vector<doc::Point> pts(ncols * nrows);
    for (std::size_t j = 0; j < nrows; ++j) {
      for (std::size_t i = 0; i < ncols; ++i) pts[i * nrows + j] = mesh.points[j * ncols + i];
    }
    mesh.points = std::move(pts);
  }
  std::swap(mesh.us, mesh.vs);
}

namespace {
bool knots_valid(const std::vector<double>& k) {
  if (k.size() < 2 || k.front() != 0.0 || k.back() != 1.0) return false;
  for (std::size_t i = 1; i < k.size(); ++i) {
    if (!(k[i] > k[i - 1])) return false;
  }
  return true;
}
}  // namespace

bool bezier_mesh_is_valid(const BezierMesh& mesh) {
  if (!knots_valid(mesh.us) || !knots_valid(mesh.vs)) return false;
  bool ok = false;
  const std::size_t need = checked_points(mesh.us.size(), mesh.vs.size(), ok);
  if (!ok || mesh.points.size() != need) return false;
  for (const doc::Point& p : mesh.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

Affine affine_mul(const Affine& left, const Affine& right) {
  const auto& L = left.m;
  const auto& R = right.m;
  Affine o;
  o.m[0] = L[0] * R[0] + L[2] * R[1];
  o.m[1] = L[1] * R[0] + L[3] * R[1];
  o.m[2] = L[0] * R[2] + L[2] * R[3];
  o.m[3] = L[1] * R[2] + L[3] * R[3];
  o.m[4] = L[0] * R[4] + L[2] * R[5] + L[4];
  o.m[5] = L[1] * R[4] + L[3] * R[5] + L[5];
  return o;
}

}  // namespace av::geom
