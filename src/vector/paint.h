#pragma once
// Fill and stroke paints of shape layers, prepared once and then sampled per
// pixel: solid colours and analytic gradients (five styles, colour-stop
// midpoints, opacity stops, dithering, and linear and reflected end points
// snapped to whole pixels). Colours come out as display RGB with straight
// alpha; conversion to the document's mode happens later.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "doc/fill.h"

namespace av::vector {

// min x, min y, max x, max y.
using Box = std::array<double, 4>;

struct PreparedGradient {
  struct Stop {
    float location;
    float r, g, b, a;
  };
  struct OpacityStop {
    float location;
    float opacity;
  };
  std::vector<Stop> stops;  // sorted by location
  std::vector<float> midpoints;
  std::vector<OpacityStop> opacity_stops;  // sorted by location
  float angle = 0.0f;                      // degrees
  float scale = 1.0f;
  std::array<float, 2> offset{};
  Box frame{};
  bool reverse = false;
  bool dither = false;
  doc::GradientStyle style = doc::GradientStyle::Linear;
};

struct PreparedSolid {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct PreparedNone {};

using PreparedPaint = std::variant<PreparedNone, PreparedSolid, PreparedGradient>;

// `path_box` is the shape's path box (a zero box for a path without knots),
// `rect_box` the rasterised rectangle.
PreparedPaint paint_prepare(const doc::Fill& fill, const Box& path_box, const Box& rect_box);
// Straight RGBA at a point in document coordinates.
std::array<float, 4> paint_sample(const PreparedPaint& paint, double x, double y);

}  // namespace av::vector
