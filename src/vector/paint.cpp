#include "vector/paint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "color/color_space.h"
#include "core/saturate.h"

namespace av::vector {

namespace {

constexpr double kPi = std::numbers::pi;

double deg_to_rad(double d) {
  return d * kPi / 180.0;
}

struct Frame {
  double sx, sy;  // size, at least 1 per axis
  double cx, cy;  // centre with the offset applied
};

Frame frame_of(const Box& box, const std::array<float, 2>& offset) {
  Frame f;
  f.sx = std::max(box[2] - box[0], 1.0);
  f.sy = std::max(box[3] - box[1], 1.0);
  f.cx = box[0] + f.sx * (0.5 + static_cast<double>(offset[0]));
  f.cy = box[1] + f.sy * (0.5 + static_cast<double>(offset[1]));
  return f;
}

double fit(double sx, double sy, double theta) {
  const double c = std::max(std::abs(std::cos(theta)), 1e-6);
  const double s = std::max(std::abs(std::sin(theta)), 1e-6);
  return std::max(std::min(sx / c, sy / s), 1.0);
}

// Stable sort by location: insertion for the usual short lists, a merge
// sort on the total order of floats for long ones.
template <typename T>
void sort_by_location(std::vector<T>& v) {
  if (v.size() > 20) {
    const auto key = [](float f) {
      const auto bits = std::bit_cast<std::int32_t>(f);
      return bits < 0 ? bits ^ INT32_MAX : bits;
    };
    std::stable_sort(v.begin(), v.end(),
                     [&](const T& a, const T& b) { return key(a.location) < key(b.location); });
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i) {
    const T item = v[i];
    std::size_t j = i;
    while (j > 0 && v[j - 1].location > item.location) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = item;
  }
}

void snap_end_points(PreparedGradient& g) {
  const bool linear = g.style == doc::GradientStyle::Linear;
  if (!linear && g.style != doc::GradientStyle::Reflected) return;
  if (!std::isfinite(g.offset[0]) || !std::isfinite(g.offset[1]) || !std::isfinite(g.angle) ||
      !std::isfinite(g.scale)) {
    return;
  }
  const Frame f = frame_of(g.frame, g.offset);
  const double theta = deg_to_rad(g.angle);
  const double half = 0.5 * fit(f.sx, f.sy, theta) * std::max(static_cast<double>(g.scale), 0.001);
  const double gx = half * std::cos(theta), gy = half * -std::sin(theta);
  const double ex = std::floor(f.cx + gx + 1e-4), ey = std::floor(f.cy + gy + 1e-4);
  double sx, sy, bx, by;
  if (linear) {
    sx = std::floor(f.cx - gx + 1e-4);
    sy = std::floor(f.cy - gy + 1e-4);
    bx = (sx + ex) / 2.0;
    by = (sy + ey) / 2.0;
  } else {
    sx = f.cx;
    sy = f.cy;
    bx = f.cx;
    by = f.cy;
  }
  const double vx = ex - sx, vy = ey - sy;
  const double vlen = std::sqrt(vx * vx + vy * vy);
  if (!(vlen >= 0.5)) return;
  const double phi = std::atan2(-vy, vx);
  const double len = linear ? vlen : 2.0 * vlen;
  g.offset[0] = static_cast<float>(g.offset[0] + (bx - f.cx) / f.sx);
  g.offset[1] = static_cast<float>(g.offset[1] + (by - f.cy) / f.sy);
  g.angle = static_cast<float>(phi * 180.0 / kPi);
  g.scale = static_cast<float>(len / fit(f.sx, f.sy, phi));
}

std::array<float, 4> gradient_colour(const PreparedGradient& g, double t) {
  const auto& st = g.stops;
  if (st.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
  const auto colour = [](const PreparedGradient::Stop& s) {
    return std::array<float, 4>{s.r, s.g, s.b, s.a};
  };
  if (t <= st.front().location) return colour(st.front());
  for (std::size_t k = 1; k < st.size(); ++k) {
    if (static_cast<double>(st[k].location) < t) continue;
    const auto& a = st[k - 1];
    const auto& b = st[k];
    const double la = a.location, lb = b.location;
    double f = lb > la ? (t - la) / (lb - la) : 0.0;
    const std::size_t i = k - 1;
    double m = i < g.midpoints.size() ? static_cast<double>(g.midpoints[i]) : 0.5;
    if (std::isnan(m)) m = 0.5;  // an unreadable midpoint counts as missing
    m = std::clamp(m, 0.05, 0.95);
    if (!(std::abs(m - 0.5) < 1e-6)) {
      f = f <= m ? f * 0.5 / m : 0.5 + (f - m) * 0.5 / (1.0 - m);
    }
    const auto ff = static_cast<float>(f);
    return {a.r + (b.r - a.r) * ff, a.g + (b.g - a.g) * ff, a.b + (b.b - a.b) * ff,
            a.a + (b.a - a.a) * ff};
  }
  return colour(st.back());
}

float gradient_opacity(const PreparedGradient& g, double t) {
  const auto& os = g.opacity_stops;
  if (t <= os.front().location) return os.front().opacity;
  for (std::size_t k = 1; k < os.size(); ++k) {
    if (static_cast<double>(os[k].location) < t) continue;
    const double la = os[k - 1].location, lb = os[k].location;
    const double f = lb > la ? (t - la) / (lb - la) : 0.0;
    return os[k - 1].opacity + (os[k].opacity - os[k - 1].opacity) * static_cast<float>(f);
  }
  return os.back().opacity;
}

float dither_noise(double x, double y) {
  const auto ix = static_cast<std::uint32_t>(core::saturating_cast<std::int32_t>(std::floor(x)));
  const auto iy = static_cast<std::uint32_t>(core::saturating_cast<std::int32_t>(std::floor(y)));
  std::uint32_t h = (ix * 0x9E3779B1u) ^ (iy * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 739982445u;
  h ^= h >> 12;
  return (static_cast<float>(h % 65536u) / 65535.0f - 0.5f) / 255.0f;
}

float clamp01f(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

std::array<float, 4> sample_gradient(const PreparedGradient& g, double x, double y) {
  const Frame f = frame_of(g.frame, g.offset);
  const double theta = deg_to_rad(g.angle);
  const double cs = std::cos(theta), sn = std::sin(theta);
  const double dx = x - f.cx, dy = y - f.cy;
  const double p = dx * cs - dy * sn;
  const double q = (cs - sn) / 2.0;
  const double sc = std::max(static_cast<double>(g.scale), 0.001);
  const double L = fit(f.sx, f.sy, theta) * sc;
  const double ax = f.sx * cs, ay = f.sy * sn;
  const double R = std::max(std::sqrt(ax * ax + ay * ay), 1.0) * sc;
  double t;
  switch (g.style) {
    case doc::GradientStyle::Linear:
      t = (p - q) / L + 0.5;
      break;
    case doc::GradientStyle::Reflected:
      t = std::abs(p - q) / (L / 2.0);
      break;
    case doc::GradientStyle::Radial:
      t = std::hypot(dx, dy) / (R / 2.0);
      break;
    case doc::GradientStyle::Diamond:
      t = (std::abs(p) + std::abs(dx * sn + dy * cs)) / (R / 2.0);
      break;
    case doc::GradientStyle::Angle:
      t = std::fmod((theta - std::atan2(-dy, dx)) / (2.0 * kPi), 1.0);
      if (t < 0.0) t += 1.0;
      break;
    default:
      t = 0.0;
      break;
  }
  t = t >= 0.0 ? (t <= 1.0 ? t : 1.0) : 0.0;  // NaN becomes 0
  if (g.reverse) t = 1.0 - t;
  auto c = gradient_colour(g, t);
  if (!g.opacity_stops.empty()) c[3] *= gradient_opacity(g, t);
  if (g.dither) {
    const float n = dither_noise(x, y);
    for (int k = 0; k < 3; ++k) c[k] = clamp01f(c[k] + n);
  }
  return c;
}

}  // namespace

PreparedPaint paint_prepare(const doc::Fill& fill, const Box& path_box, const Box& rect_box) {
  if (const auto* solid = std::get_if<doc::Fill::Solid>(&fill.paint)) {
    const auto rgb = color::color_to_display_rgb(solid->color);
    return PreparedSolid{rgb[0], rgb[1], rgb[2], solid->color.alpha};
  }
  const auto* gr = std::get_if<doc::Fill::Gradient>(&fill.paint);
  if (!gr) return PreparedNone{};  // patterns render nothing in shape layers
  PreparedGradient g;
  g.stops.reserve(gr->stops.size());
  for (const auto& s : gr->stops) {
    const auto rgb = color::color_to_display_rgb(s.color);
    g.stops.push_back({s.location, rgb[0], rgb[1], rgb[2], s.color.alpha});
  }
  sort_by_location(g.stops);
  for (const auto& o : gr->opacity_stops) g.opacity_stops.push_back({o.location, o.opacity});
  sort_by_location(g.opacity_stops);
  g.midpoints = gr->midpoints;
  g.angle = gr->angle;
  g.scale = gr->scale;
  g.offset = gr->offset;
  g.frame = gr->align ? path_box : rect_box;
  g.reverse = gr->reverse;
  g.dither = gr->dither;
  g.style = gr->style;
  snap_end_points(g);
  return g;
}

std::array<float, 4> paint_sample(const PreparedPaint& paint, double x, double y) {
  if (const auto* s = std::get_if<PreparedSolid>(&paint)) return {s->r, s->g, s->b, s->a};
  if (const auto* g = std::get_if<PreparedGradient>(&paint)) return sample_gradient(*g, x, y);
  return {0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace av::vector
