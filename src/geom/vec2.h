#pragma once
// A point or vector in the plane for geometric arithmetic, f64, document
// pixels (y grows downwards). Converts freely to and from the document
// model's Point, which is what stored geometry and results use.

#include <cmath>

#include "doc/path.h"

namespace av::geom {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;

  constexpr Vec2() = default;
  constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}
  constexpr Vec2(const doc::Point& p) : x(p.x), y(p.y) {}  // NOLINT: implicit by design
  constexpr operator doc::Point() const { return doc::Point{x, y}; }

  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) noexcept {
  return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) noexcept {
  return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator-(Vec2 a) noexcept {
  return {-a.x, -a.y};
}
constexpr Vec2 operator*(double s, Vec2 a) noexcept {
  return {s * a.x, s * a.y};
}
constexpr Vec2 operator*(Vec2 a, double s) noexcept {
  return {a.x * s, a.y * s};
}
constexpr double dot(Vec2 a, Vec2 b) noexcept {
  return a.x * b.x + a.y * b.y;
}
constexpr double cross(Vec2 a, Vec2 b) noexcept {
  return a.x * b.y - a.y * b.x;
}
inline double length(Vec2 v) noexcept {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

// Points closer than 1e-12 in both coordinates: one knot, not two.
inline bool same_point(const doc::Point& a, const doc::Point& b) noexcept {
  return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12;
}

}  // namespace av::geom
