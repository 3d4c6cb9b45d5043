#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "color/color_space.h"
#include "doc/fill.h"
#include "doc/shape.h"

using namespace av::doc;

namespace {

Color rgb(float r, float g, float b, float a = 1.0f) {
  return Color{ColorMode::Rgb, r, g, b, 0.0f, a};
}

Fill gradient_fill() {
  Fill::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.5f}};
  g.midpoints = {0.5f};
  return Fill{g};
}

}  // namespace

TEST(FillEq, StopOrderMattersAndNanIsNeverEqual) {
  Fill a = gradient_fill();
  EXPECT_TRUE(fill_eq(a, fill_clone(a)));

  Fill swapped = a;
  auto& stops = std::get<Fill::Gradient>(swapped.paint).stops;
  std::swap(stops[0], stops[1]);
  EXPECT_FALSE(fill_eq(a, swapped));  // renders the same, but is not equal

  Fill nan = a;
  std::get<Fill::Gradient>(nan.paint).angle = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(fill_eq(nan, nan));
  EXPECT_FALSE(fill_eq(nan, fill_clone(nan)));

  Fill zero = a, negzero = a;
  std::get<Fill::Gradient>(zero.paint).offset = {0.0f, 0.0f};
  std::get<Fill::Gradient>(negzero.paint).offset = {-0.0f, 0.0f};
  EXPECT_TRUE(fill_eq(zero, negzero));
  EXPECT_EQ(to_text(zero), to_text(negzero));
}

TEST(FillEq, KindsAndColourFieldsCompare) {
  Fill solid{Fill::Solid{rgb(1, 0, 0, 0)}};  // alpha 0 paints nothing but stays Solid
  EXPECT_EQ(solid.kind(), Fill::Kind::Solid);
  Fill other = solid;
  std::get<Fill::Solid>(other.paint).color.c3 = 0.25f;  // unused component still compares
  EXPECT_FALSE(fill_eq(solid, other));
  Fill pattern{Fill::Pattern{"Stone", 1.0f, "id-1", 0.0f, true, {0, 0}}};
  EXPECT_FALSE(fill_eq(solid, pattern));
}

TEST(FillClone, PatternStringsAreIndependent) {
  Fill a{Fill::Pattern{"Stone", 1.0f, "id-1", 0.0f, true, {1, 2}}};
  Fill b = fill_clone(a);
  std::get<Fill::Pattern>(b.paint).name = "Brick";
  std::get<Fill::Pattern>(b.paint).id += "x";
  EXPECT_EQ(std::get<Fill::Pattern>(a.paint).name, "Stone");
  EXPECT_EQ(std::get<Fill::Pattern>(a.paint).id, "id-1");
}

TEST(FillTextForm, CompleteAndInjective) {
  Fill a = gradient_fill();
  const std::string text = to_text(a);
  for (const char* field : {"stops=", "angle=", "scale=", "style=Linear", "reverse=",
                            "opacity_stops=", "midpoints=", "offset=", "dither=", "align="}) {
    EXPECT_NE(text.find(field), std::string::npos) << field;
  }
  Fill b = a;
  std::get<Fill::Gradient>(b.paint).midpoints.push_back(0.5f);  // extra entries still count
  EXPECT_NE(to_text(a), to_text(b));
  // Strings are quoted, so a name cannot imitate a field boundary.
  Fill p1{Fill::Pattern{"a\",id=\"b", 1.0f, "", 0.0f, true, {0, 0}}};
  Fill p2{Fill::Pattern{"a", 1.0f, "b", 0.0f, true, {0, 0}}};
  EXPECT_NE(to_text(p1), to_text(p2));
  EXPECT_EQ(to_text(rgb(1, 0.5f, 0)), "Color{mode=Rgb,c=(1,0.5,0,0),alpha=1}");
}

TEST(GradientRecord, CloneAndFieldOrder) {
  Gradient g;
  g.stops = {{0.25f, rgb(0.1f, 0.2f, 0.3f)}};
  Gradient c = gradient_clone(g);
  EXPECT_EQ(g, c);
  const std::string text = to_text(g);
  EXPECT_LT(text.find("opacity_stops="), text.find("style="));
  EXPECT_LT(text.find("reverse="), text.find("align="));
}

TEST(ColorDisplay, LabWhiteDisplaysAsWhite) {
  const Color lab{ColorMode::Lab, 1.0f, 0.50196f, 0.50196f, 0.0f, 1.0f};
  const auto rgbv = av::color::color_to_display_rgb(lab);
  for (float v : rgbv) EXPECT_NEAR(v, 1.0f, 0.002f);
}

TEST(ShapeStrokeTextForm, ListsEveryField) {
  ShapeStroke s;
  s.paint = Fill{Fill::Solid{rgb(0, 0, 0)}};
  s.dashes = {2.0f, 1.0f};
  const std::string text = to_text(s);
  EXPECT_NE(text.find("align=Inside"), std::string::npos);
  EXPECT_NE(text.find("dashes=[2,1]"), std::string::npos);
  ShapeStroke t = s;
  t.dashes.clear();
  EXPECT_NE(to_text(s), to_text(t));
}

// Stops sort stably in the total order of their locations: -0 before +0,
// NaN last, equal locations in their given order.
TEST(GradientStops, SortByLocationInTotalOrder) {
  struct Stop {
    float at;
    int tag;
  };
  std::vector<Stop> stops{{0.5f, 1}, {0.2f, 2},  {0.5f, 3},
                          {0.0f, 4}, {-0.0f, 5}, {std::nanf(""), 6}};
  sort_stops_by_location(stops, [](const Stop& s) { return s.at; });
  std::vector<int> order;
  for (const Stop& s : stops) order.push_back(s.tag);
  EXPECT_EQ(order, (std::vector<int>{5, 4, 2, 1, 3, 6}));
  EXPECT_LT(total_order_key(-std::numeric_limits<float>::infinity()), total_order_key(-1.0f));
  EXPECT_LT(total_order_key(1.0f), total_order_key(std::numeric_limits<float>::infinity()));
}
