#pragma once
// Gradient fills: where a gradient lies in its frame rectangle (end points,
// the inverse drag-to-parameters mapping, snapping of linear and reflected
// ends to whole pixels, the position t of a point), the colour at t (stops
// with midpoints and opacity stops), the per-pixel dither, and the pixels of
// a gradient fill over an area. The Gradient Overlay effect, gradient paints
// of strokes and glows and the GPU compositor place their gradients with the
// same geometry, so the pictures agree.
//
// The position and colour arithmetic is single precision throughout; the
// snapping works in double precision and rounds the result to single.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Fill;
enum class GradientStyle : std::uint8_t;
}  // namespace av::doc

namespace av::compose {

// Angle (degrees; 90 points up), scale (1 = 100 %) and the centre's offset as
// fractions of the frame's width and height.
struct GradientGeometry {
  float angle = 90.0f;
  float scale = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;

  friend bool operator==(const GradientGeometry&, const GradientGeometry&) = default;
};

using GradientPoint = std::array<float, 2>;

struct GradientEndpoints {
  GradientPoint start{};
  GradientPoint end{};
};

// The ends of the gradient's axis as the handles show them.
GradientEndpoints gradient_fill_endpoints(doc::GradientStyle style, GradientGeometry geometry,
                                          color::Rect frame);

// The geometry of a drag from start to end (the inverse of the above);
// `fallback_angle` is kept for a drag shorter than 0.0001. Scale not clamped.
GradientGeometry gradient_params_from_points(doc::GradientStyle style, GradientPoint start,
                                             GradientPoint end, color::Rect frame,
                                             float fallback_angle);

// Moves the ends of Linear and Reflected gradients onto whole pixels; other
// styles, non-finite geometry and ends closer than half a pixel unchanged.
GradientGeometry gradient_snap_geometry(doc::GradientStyle style, GradientGeometry geometry,
                                        color::Rect frame);

// The quantities of gradient_t that depend only on the gradient and its
// frame, computed once for many points.
class GradientPlacer {
 public:
  GradientPlacer(doc::GradientStyle style, bool reverse, GradientGeometry geometry,
                 color::Rect frame) noexcept;
  // t in 0..1 at a point in document coordinates (a pixel's centre is
  // (x + 0.5, y + 0.5)).
  float t_at(float px, float py) const noexcept;

 private:
  doc::GradientStyle style_;
  bool reverse_;
  float theta_, c_, s_, cx_, cy_, k_, chord_, radius_, corner_;
};

float gradient_t(GradientPoint point, GradientGeometry geometry, doc::GradientStyle style,
                 bool reverse, color::Rect frame) noexcept;

// A fill gradient ready for evaluation: colour stops in display RGB with
// their alpha, sorted by location (stable, total order of floats); opacity
// stops sorted likewise; midpoints as stored (midpoint i belongs to gap i of
// the sorted stops).
struct PreparedGradient {
  struct ColorStop {
    float location = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  };
  struct OpacityStop {
    float location = 0.0f;
    float opacity = 1.0f;
  };
  std::vector<ColorStop> colors;
  std::vector<float> midpoints;
  std::vector<OpacityStop> opacities;
};

// None unless the fill is a gradient.
std::optional<PreparedGradient> gradient_stops_to_rgb(const doc::Fill& fill);

// Straight RGBA at t: transparent black without colour stops.
Rgba gradient_color_at(const PreparedGradient& gradient, float t) noexcept;

// Position hash of the dither, 0..1; the GPU shaders compute the same.
float dither_noise(std::int32_t x, std::int32_t y) noexcept;

// One pixel of a gradient fill with an already snapped geometry: the colour
// at the pixel centre's t, dithered when asked.
Rgba gradient_pixel(const PreparedGradient& gradient, const GradientPlacer& placer, bool dither,
                    std::int32_t x, std::int32_t y) noexcept;

// The pixels of a gradient fill over `area`, laid out in `frame`; transparent
// when the fill is not a gradient or the area is empty. Rows run on the
// data-parallel pool.
RgbaRegion render_fill_gradient(const doc::Fill& fill, color::Rect area, color::Rect frame);

}  // namespace av::compose
