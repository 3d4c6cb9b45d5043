#include "compose/gradient_render.h"

#include <algorithm>
#include <cmath>

#include "color/color_space.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "doc/fill.h"

namespace av::compose {
namespace {

using Style = doc::GradientStyle;

constexpr float kDegToRad = 0.017453292f;

// Frame size with empty dimensions counting as one pixel.
struct FrameF {
  float x0, y0, w, h;
};
FrameF frame_f(color::Rect f) {
  return {static_cast<float>(f.x0), static_cast<float>(f.y0),
          f.x1 > f.x0 ? static_cast<float>(static_cast<double>(f.x1) - f.x0) : 1.0f,
          f.y1 > f.y0 ? static_cast<float>(static_cast<double>(f.y1) - f.y0) : 1.0f};
}

float chord_f(float c, float s, float w, float h) {
  return std::max(std::min(w / std::max(std::fabs(c), 1e-6f), h / std::max(std::fabs(s), 1e-6f)),
                  1.0f);
}
float radius_f(float c, float s, float w, float h) {
  return std::max(std::sqrt((c * w) * (c * w) + (s * h) * (s * h)), 1.0f) / 2.0f;
}
double chord_d(double c, double s, double w, double h) {
  return std::max(std::min(w / std::max(std::fabs(c), 1e-6), h / std::max(std::fabs(s), 1e-6)),
                  1.0);
}

float clamp01(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace

GradientEndpoints gradient_fill_endpoints(doc::GradientStyle style, GradientGeometry g,
                                          color::Rect frame) {
  const FrameF f = frame_f(frame);
  const float cx = f.x0 + f.w / 2.0f + g.offset_x * f.w;
  const float cy = f.y0 + f.h / 2.0f + g.offset_y * f.h;
  const float theta = g.angle * kDegToRad;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float k = std::max(g.scale, 0.001f);
  GradientEndpoints out;
  out.start = {cx, cy};
  if (style == Style::Linear || style == Style::Reflected) {
    const float half = k * chord_f(c, s, f.w, f.h) / 2.0f;
    out.end = {cx + c * half, cy - s * half};
    if (style == Style::Linear) out.start = {cx - c * half, cy + s * half};
  } else {
    const float r = k * radius_f(c, s, f.w, f.h);
    out.end = {cx + c * r, cy - s * r};
  }
  return out;
}

GradientGeometry gradient_params_from_points(doc::GradientStyle style, GradientPoint start,
                                             GradientPoint end, color::Rect frame,
                                             float fallback_angle) {
  const FrameF f = frame_f(frame);
  const float vx = end[0] - start[0];
  const float vy = end[1] - start[1];
  const float length = std::hypot(vx, vy);
  GradientGeometry g;
  g.angle = length > 0.0001f ? std::atan2(-vy, vx) * 57.29578f : fallback_angle;
  const float theta = g.angle * kDegToRad;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  float reference;
  switch (style) {
    case Style::Linear:
      reference = chord_f(c, s, f.w, f.h);
      break;
    case Style::Reflected:
      reference = chord_f(c, s, f.w, f.h) / 2.0f;
      break;
    default:
      reference = radius_f(c, s, f.w, f.h);
      break;
  }
  g.scale = std::max(length, 0.5f) / reference;
  GradientPoint anchor = start;
  if (style == Style::Linear) anchor = {(start[0] + end[0]) / 2.0f, (start[1] + end[1]) / 2.0f};
  g.offset_x = (anchor[0] - f.x0 - f.w / 2.0f) / f.w;
  g.offset_y = (anchor[1] - f.y0 - f.h / 2.0f) / f.h;
  return g;
}

GradientGeometry gradient_snap_geometry(doc::GradientStyle style, GradientGeometry g,
                                        color::Rect frame) {
  const bool linear = style == Style::Linear;
  if (!linear && style != Style::Reflected) return g;
  if (!std::isfinite(g.angle) || !std::isfinite(g.scale) || !std::isfinite(g.offset_x) ||
      !std::isfinite(g.offset_y))
    return g;
  const double w = frame.x1 > frame.x0 ? static_cast<double>(frame.x1) - frame.x0 : 1.0;
  const double h = frame.y1 > frame.y0 ? static_cast<double>(frame.y1) - frame.y0 : 1.0;
  const double cx = frame.x0 + w / 2.0 + static_cast<double>(g.offset_x) * w;
  const double cy = frame.y0 + h / 2.0 + static_cast<double>(g.offset_y) * h;
  const double theta = static_cast<double>(g.angle) * 0.017453292;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double k = std::max(static_cast<double>(g.scale), 0.001);
  const double half = chord_d(c, s, w, h) * k / 2.0;
  const double ex = std::floor(cx + c * half + 0.0001);
  const double ey = std::floor(cy - s * half + 0.0001);
  double sx = cx, sy = cy;
  if (linear) {
    sx = std::floor(cx - c * half + 0.0001);
    sy = std::floor(cy + s * half + 0.0001);
  }
  const double vx = ex - sx;
  const double vy = ey - sy;
  double length = std::hypot(vx, vy);
  if (!(length >= 0.5)) return g;
  const double angle = std::atan2(-vy, vx) * 57.29577951308232;
  if (!linear) length *= 2.0;
  const double na = angle * 0.017453292;
  const double scale = length / chord_d(std::cos(na), std::sin(na), w, h);
  double ox = g.offset_x, oy = g.offset_y;
  if (linear) {
    ox = g.offset_x + ((sx + ex) / 2.0 - cx) / w;
    oy = g.offset_y + ((sy + ey) / 2.0 - cy) / h;
  }
  return {static_cast<float>(angle), static_cast<float>(scale), static_cast<float>(ox),
          static_cast<float>(oy)};
}

GradientPlacer::GradientPlacer(doc::GradientStyle style, bool reverse, GradientGeometry g,
                               color::Rect frame) noexcept
    : style_(style), reverse_(reverse) {
  const FrameF f = frame_f(frame);
  cx_ = f.x0 + f.w / 2.0f + g.offset_x * f.w;
  cy_ = f.y0 + f.h / 2.0f + g.offset_y * f.h;
  theta_ = g.angle * kDegToRad;
  c_ = std::cos(theta_);
  s_ = std::sin(theta_);
  k_ = std::max(g.scale, 0.001f);
  chord_ = chord_f(c_, s_, f.w, f.h);
  radius_ = radius_f(c_, s_, f.w, f.h);
  corner_ = (c_ - s_) / 2.0f;
}

float GradientPlacer::t_at(float px, float py) const noexcept {
  const float dx = px - cx_;
  const float dy = py - cy_;
  const float along = c_ * dx - s_ * dy;
  const float across = s_ * dx + c_ * dy;
  float t;
  switch (style_) {
    case Style::Radial:
      t = std::sqrt(dx * dx + dy * dy) / (k_ * radius_);
      break;
    case Style::Angle:
      t = std::fmod((theta_ - std::atan2(-dy, dx)) / 6.2831855f, 1.0f);
      if (t < 0.0f) t += 1.0f;
      break;
    case Style::Reflected:
      t = std::fabs(along - corner_) / (k_ * chord_ / 2.0f);
      break;
    case Style::Diamond:
      t = (std::fabs(along) + std::fabs(across)) / (k_ * radius_);
      break;
    case Style::Linear:
    default:
      t = (along - corner_) / (k_ * chord_) + 0.5f;
      break;
  }
  t = clamp01(t);  // NaN becomes 0
  return reverse_ ? 1.0f - t : t;
}

float gradient_t(GradientPoint point, GradientGeometry geometry, doc::GradientStyle style,
                 bool reverse, color::Rect frame) noexcept {
  return GradientPlacer(style, reverse, geometry, frame).t_at(point[0], point[1]);
}

std::optional<PreparedGradient> gradient_stops_to_rgb(const doc::Fill& fill) {
  const auto* g = std::get_if<doc::Fill::Gradient>(&fill.paint);
  if (!g) return std::nullopt;
  PreparedGradient p;
  p.colors.reserve(g->stops.size());
  for (const doc::ColorStop& s : g->stops) {
    const auto rgb = color::color_to_display_rgb(s.color);
    p.colors.push_back({s.location, rgb[0], rgb[1], rgb[2], s.color.alpha});
  }
  doc::sort_stops_by_location(p.colors, [](const auto& c) { return c.location; });
  p.opacities.reserve(g->opacity_stops.size());
  for (const doc::OpacityStop& s : g->opacity_stops) p.opacities.push_back({s.location, s.opacity});
  doc::sort_stops_by_location(p.opacities, [](const auto& o) { return o.location; });
  p.midpoints = g->midpoints;
  return p;
}

Rgba gradient_color_at(const PreparedGradient& g, float t) noexcept {
  const auto& st = g.colors;
  if (st.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
  Rgba c;
  auto of = [](const PreparedGradient::ColorStop& s) { return Rgba{s.r, s.g, s.b, s.a}; };
  if (t <= st.front().location) {
    c = of(st.front());
  } else {
    c = of(st.back());
    for (std::size_t i = 0; i + 1 < st.size(); ++i) {
      const auto& a = st[i];
      const auto& b = st[i + 1];
      if (!(t <= b.location)) continue;
      float f = a.location < b.location ? (t - a.location) / (b.location - a.location) : 0.0f;
      float m = i < g.midpoints.size() ? g.midpoints[i] : 0.5f;
      m = std::clamp(m, 0.05f, 0.95f);
      if (std::fabs(m - 0.5f) >= 1e-6f)
        f = f <= m ? f * 0.5f / m : (f - m) * 0.5f / (1.0f - m) + 0.5f;
      c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
           a.a + (b.a - a.a) * f};
      break;
    }
  }
  const auto& os = g.opacities;
  if (!os.empty()) {
    float o = os.back().opacity;
    if (t <= os.front().location) {
      o = os.front().opacity;
    } else {
      for (std::size_t i = 0; i + 1 < os.size(); ++i) {
        if (!(t <= os[i + 1].location)) continue;
        const float la = os[i].location;
        const float lb = os[i + 1].location;
        const float f = la < lb ? (t - la) / (lb - la) : 0.0f;
        o = os[i].opacity + (os[i + 1].opacity - os[i].opacity) * f;
        break;
      }
    }
    c[3] *= o;
  }
  return c;
}

float dither_noise(std::int32_t x, std::int32_t y) noexcept {
  std::uint32_t h =
      (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

Rgba gradient_pixel(const PreparedGradient& gradient, const GradientPlacer& placer, bool dither,
                    std::int32_t x, std::int32_t y) noexcept {
  const float t = placer.t_at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  Rgba c = gradient_color_at(gradient, t);
  if (dither) {
    const float n = (dither_noise(x, y) - 0.5f) / 255.0f;
    for (int k = 0; k < 3; ++k) c[k] = clamp01(c[k] + n);
  }
  return c;
}

RgbaRegion render_fill_gradient(const doc::Fill& fill, color::Rect area, color::Rect frame) {
  RgbaRegion out;
  out.rect = area;
  out.pixels.assign(core::checked_size(area.width(), area.height()), Rgba{0.0f, 0.0f, 0.0f, 0.0f});
  const auto prepared = gradient_stops_to_rgb(fill);
  if (!prepared || area.width() == 0 || area.height() == 0) return out;
  const auto& g = std::get<doc::Fill::Gradient>(fill.paint);
  const GradientGeometry geometry =
      gradient_snap_geometry(g.style, {g.angle, g.scale, g.offset[0], g.offset[1]}, frame);
  const GradientPlacer placer(g.style, g.reverse, geometry, frame);
  const std::size_t w = area.width();
  const bool dither = g.dither;
  auto row = [&](std::size_t r) {
    const auto y = static_cast<std::int32_t>(static_cast<std::int64_t>(area.y0) +
                                             static_cast<std::int64_t>(r));
    Rgba* dst = out.pixels.data() + r * w;
    for (std::size_t i = 0; i < w; ++i) {
      const auto x = static_cast<std::int32_t>(static_cast<std::int64_t>(area.x0) +
                                               static_cast<std::int64_t>(i));
      dst[i] = gradient_pixel(*prepared, placer, dither, x, y);
    }
  };
  // Called from band workers: the rows run isolated so that the waiting
  // thread picks up no unrelated band whose thread state could mix with ours.
  core::pool_isolate([&] { core::parallel_for(area.height(), row); });
  return out;
}

}  // namespace av::compose
