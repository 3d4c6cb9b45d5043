// Field-wise equality of the document records: floats by value (a NaN is
// unequal even to itself, -0 equals +0), optionals present against absent,
// lists in order, variants by alternative, shared blocks by identity or bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "doc/layer.h"
#include "raster/region.h"

namespace av::doc {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ShapeContent square_shape() {
  ShapeContent s;
  Subpath sp;
  sp.knots = {Knot{{0, 0}, {0, 0}, {0, 0}, false}, Knot{{10, 0}, {10, 0}, {10, 0}, false},
              Knot{{10, 10}, {10, 10}, {10, 10}, false}};
  sp.closed = true;
  s.path.subpaths.push_back(sp);
  s.fill = Fill{};
  return s;
}

template <typename T>
struct Case {
  const char* what;
  std::function<void(T&)> edit;
  bool equal;
};

template <typename T>
void check(const T& base, const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    T a = base;
    T b = base;
    c.edit(b);
    EXPECT_EQ(a == b, c.equal) << c.what;
    EXPECT_EQ(b == a, c.equal) << c.what << " (swapped)";
  }
}

TEST(RecordEquality, ShapeContent) {
  check<ShapeContent>(
      square_shape(),
      {
          {"copy", [](auto&) {}, true},
          {"smooth flag of one knot", [](auto& s) { s.path.subpaths[0].knots[1].smooth = true; },
           false},
          {"stroke removed from one", [](auto& s) { s.stroke = ShapeStroke{}; }, false},
          {"stroke width NaN",
           [](auto& s) {
             s.stroke = ShapeStroke{};
             s.stroke->width = kNaN;
           },
           false},
          {"negative zero coordinate",
           [](auto& s) { s.path.subpaths[0].knots[0].anchor.x = -0.0; }, true},
          {"live rect vs none", [](auto& s) { s.live = LiveShape{LiveShape::Rect{}}; }, false},
          {"raw bytes present against absent",
           [](auto& s) { s.psd_raw = SharedBytes(Bytes{}); }, false},
      });

  // Raw PSD blocks: the same shared block, or equal bytes in two blocks.
  ShapeContent a = square_shape();
  a.psd_raw = SharedBytes(Bytes{1, 2, 3});
  ShapeContent b = a;
  EXPECT_TRUE(a == b);
  b.psd_raw = SharedBytes(Bytes{1, 2, 3});
  EXPECT_TRUE(a == b);
  b.psd_raw = SharedBytes(Bytes{1, 2, 4});
  EXPECT_FALSE(a == b);

  // A NaN stroke width is unequal to its own copy.
  ShapeContent nan = square_shape();
  nan.stroke = ShapeStroke{};
  nan.stroke->width = kNaN;
  const ShapeContent copy = nan;
  EXPECT_FALSE(nan == copy);
}

TEST(RecordEquality, LiveShapesDifferByVariant) {
  LiveShape rect{LiveShape::Rect{}};
  LiveShape ellipse{LiveShape::Ellipse{}};
  EXPECT_FALSE(rect == ellipse);
}

TEST(RecordEquality, EffectsGradientsContoursAndWarps) {
  Contour linear{};
  Contour custom{Contour::Custom{}};
  EXPECT_FALSE(linear == custom);

  Gradient g;
  g.stops = {ColorStop{kNaN, {}}};
  const Gradient g2 = g;
  EXPECT_FALSE(g == g2);

  Adjustment levels{Adjustment::Invert{}};
  Adjustment posterize{Adjustment::Threshold{}};
  EXPECT_FALSE(levels == posterize);

  Adjustment curves{Adjustment::Curves{}};
  std::get<Adjustment::Curves>(curves.params).master = {{0, 0}, {1, 1}};
  Adjustment reversed = curves;
  std::get<Adjustment::Curves>(reversed.params).master = {{1, 1}, {0, 0}};
  EXPECT_FALSE(curves == reversed);

  Warp w;
  w.bounds = {0.0, 1.0, 2.0, 3.0};
  Warp neg = w;
  neg.bounds[0] = -0.0;
  EXPECT_TRUE(w == neg);
}

TEST(RecordEquality, TextAndMasks) {
  CharStyle plain;
  CharStyle empty_ps = plain;
  empty_ps.postscript_name = std::string();
  EXPECT_FALSE(plain == empty_ps);

  TextContent t;
  TextContent boxed = t;
  boxed.shape.frame = TextShape::Box{0, 0, 10, 10};
  EXPECT_FALSE(t == boxed);
  TextContent boxed_neg = boxed;
  std::get<TextShape::Box>(boxed_neg.shape.frame).x = -0.0f;
  EXPECT_TRUE(boxed == boxed_neg);

  Mask a;
  Mask b;
  const float zero[1] = {0.0f};
  raster::surface_fill_rect(b.surface, color::Rect{0, 0, 2, 2}, zero);
  EXPECT_FALSE(a == b);
  b = a;
  b.density = kNaN;
  EXPECT_FALSE(b == b);
}

}  // namespace
}  // namespace av::doc
