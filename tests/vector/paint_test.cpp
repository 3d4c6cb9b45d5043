#include <gtest/gtest.h>

#include <cmath>

#include "vector/paint.h"

using namespace av;
using namespace av::vector;

namespace {

doc::Color rgb(float r, float g, float b, float a = 1.0f) {
  doc::Color c;
  c.mode = doc::ColorMode::Rgb;
  c.c0 = r;
  c.c1 = g;
  c.c2 = b;
  c.alpha = a;
  return c;
}

doc::Fill::Gradient black_to_white() {
  doc::Fill::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.angle = 0.0f;
  g.scale = 1.0f;
  return g;
}

doc::Fill fill_of(doc::Fill::Gradient g) {
  return doc::Fill{g};
}

const Box kZero{0, 0, 0, 0};

}  // namespace

TEST(Paints, SolidNoneAndPattern) {
  doc::Color gray;
  gray.mode = doc::ColorMode::Grayscale;
  gray.c0 = 0.25f;
  gray.alpha = 0.5f;
  const auto s = paint_prepare(doc::Fill{doc::Fill::Solid{gray}}, kZero, kZero);
  EXPECT_EQ(paint_sample(s, 3, 4), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.5f}));
  const auto p = paint_prepare(doc::Fill{doc::Fill::Pattern{}}, kZero, kZero);
  EXPECT_TRUE(std::holds_alternative<PreparedNone>(p));
  EXPECT_EQ(paint_sample(p, 3, 4), (std::array<float, 4>{0, 0, 0, 0}));
  doc::Fill::Gradient empty;
  empty.opacity_stops = {{0.0f, 0.5f}};
  const auto e = paint_prepare(fill_of(empty), kZero, Box{0, 0, 10, 10});
  EXPECT_EQ(paint_sample(e, 3, 4), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(Paints, LinearEndPointsSnapToPixels) {
  // Frame 31 x 10 centred at (15.5, 5): end points (10.3, 5) and (20.7, 5).
  auto g = black_to_white();
  g.scale = 10.4f / 31.0f;
  const auto p = paint_prepare(fill_of(g), kZero, Box{0, 0, 31, 10});
  const auto& pg = std::get<PreparedGradient>(p);
  EXPECT_NEAR(pg.angle, 0.0f, 1e-6);
  EXPECT_NEAR(pg.scale * 31.0, 10.0, 1e-5);      // length exactly 10 pixels
  EXPECT_NEAR(pg.offset[0] * 31.0, -0.5, 1e-5);  // centre (15, 5)
  // Pixel-centre samples evaluate at pixel corners: t = (x - 10) / 10.
  for (int x : {8, 10, 12, 15, 20, 25}) {
    const double t = std::clamp((x - 10) / 10.0, 0.0, 1.0);
    EXPECT_NEAR(paint_sample(p, x + 0.5, 5.5)[0], t, 1e-5) << x;
  }
  // Shorter than half a pixel: unchanged.
  g.scale = 0.01f;
  const auto tiny = std::get<PreparedGradient>(paint_prepare(fill_of(g), kZero, Box{0, 0, 31, 10}));
  EXPECT_EQ(tiny.scale, 0.01f);
  EXPECT_EQ(tiny.offset[0], 0.0f);
  // Reverse: white at the start.
  g = black_to_white();
  g.reverse = true;
  const auto r = paint_prepare(fill_of(g), kZero, Box{0, 0, 100, 10});
  EXPECT_EQ(paint_sample(r, 0.5, 5)[0], 1.0f);
  EXPECT_EQ(paint_sample(r, 100.5, 5)[0], 0.0f);
  // Aligned to the path box instead of the rectangle.
  g = black_to_white();
  g.align = true;
  const auto a = paint_prepare(fill_of(g), Box{50, 0, 60, 10}, Box{0, 0, 100, 10});
  EXPECT_EQ(paint_sample(a, 50.5, 5)[0], 0.0f);
  EXPECT_NEAR(paint_sample(a, 55.5, 5)[0], 0.5f, 1e-6);
}

TEST(Paints, MidpointsHardEdgesAndOpacity) {
  auto g = black_to_white();
  g.midpoints = {0.25f};
  const Box box{0, 0, 100, 10};
  const auto p = paint_prepare(fill_of(g), kZero, box);
  // x = 25 is t = 0.25: the midpoint gives 50 % grey there.
  EXPECT_NEAR(paint_sample(p, 25.5, 5)[0], 0.5f, 1e-6);
  g.midpoints = {0.5000001f};
  EXPECT_NEAR(paint_sample(paint_prepare(fill_of(g), kZero, box), 25.5, 5)[0], 0.25f, 1e-6);
  g.midpoints = {0.0f};  // behaves as 0.05
  EXPECT_NEAR(paint_sample(paint_prepare(fill_of(g), kZero, box), 5.5, 5)[0], 0.5f, 1e-6);
  g.midpoints = {std::nanf("")};  // behaves as missing
  EXPECT_NEAR(paint_sample(paint_prepare(fill_of(g), kZero, box), 25.5, 5)[0], 0.25f, 1e-6);

  doc::Fill::Gradient hard;
  hard.angle = 0;
  hard.stops = {
      {1.0f, rgb(0, 0, 1)}, {0.5f, rgb(1, 0, 0)}, {0.5f, rgb(0, 1, 0)}, {0.0f, rgb(0, 0, 0)}};
  const auto h = paint_prepare(fill_of(hard), kZero, box);
  EXPECT_EQ(paint_sample(h, 50.5, 5)[0], 1.0f);  // t = 0.5 takes the first (red)
  const auto after = paint_sample(h, 51.5, 5);   // just above starts from green
  EXPECT_GT(after[1], 0.9f);
  EXPECT_EQ(after[0], 0.0f);

  g = black_to_white();
  g.stops[1].color.alpha = 0.5f;
  g.opacity_stops = {{0.2f, 0.0f}, {0.6f, 1.0f}};
  const auto o = paint_prepare(fill_of(g), kZero, box);
  EXPECT_NEAR(paint_sample(o, 10.5, 5)[3], 0.0f, 1e-6);  // before the first stop
  EXPECT_NEAR(paint_sample(o, 40.5, 5)[3], (1 - 0.4f * 0.5f) * 0.5f, 1e-6);
  EXPECT_NEAR(paint_sample(o, 90.5, 5)[3], (1 - 0.9f * 0.5f) * 1.0f, 1e-6);
}

TEST(Paints, StylesAndDither) {
  const Box box{0, 0, 100, 100};
  auto g = black_to_white();
  g.style = doc::GradientStyle::Radial;
  const auto radial = paint_prepare(fill_of(g), kZero, box);
  EXPECT_EQ(paint_sample(radial, 50, 50)[0], 0.0f);
  // R = |(100, 0)| = 100: t = r / 50.
  EXPECT_NEAR(paint_sample(radial, 50, 75)[0], 0.5f, 1e-6);
  EXPECT_EQ(paint_sample(radial, 0, 0)[0], 1.0f);
  g.style = doc::GradientStyle::Diamond;
  const auto diamond = paint_prepare(fill_of(g), kZero, box);
  EXPECT_NEAR(paint_sample(diamond, 60, 40)[0], 0.4f, 1e-6);
  g.style = doc::GradientStyle::Reflected;
  const auto refl = paint_prepare(fill_of(g), kZero, box);
  EXPECT_NEAR(paint_sample(refl, 30.5, 5)[0], paint_sample(refl, 70.5, 5)[0], 1e-6);
  EXPECT_NEAR(paint_sample(refl, 50.5, 5)[0], 0.0f, 1e-6);
  g.style = doc::GradientStyle::Angle;
  const auto ang = paint_prepare(fill_of(g), kZero, box);
  EXPECT_NEAR(paint_sample(ang, 50, 25)[0], 0.75f, 1e-6);  // straight up: -90 degrees
  EXPECT_NEAR(paint_sample(ang, 50, 75)[0], 0.25f, 1e-6);

  auto d = black_to_white();
  d.dither = true;
  d.stops[1].color.alpha = 0.7f;
  const auto dith = paint_prepare(fill_of(d), kZero, box);
  const auto plain = paint_prepare(fill_of(black_to_white()), kZero, box);
  bool changed = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 1; x < 99; x += 7) {
      const auto a = paint_sample(dith, x + 0.5, y + 0.5);
      const auto b = paint_sample(plain, x + 0.5, y + 0.5);
      EXPECT_EQ(a, paint_sample(dith, x + 0.5, y + 0.5));
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(std::abs(a[k] - b[k]), 0.5f / 255.0f + 1e-7f);
        changed |= a[k] != b[k];
      }
      EXPECT_NEAR(a[3], 1.0f - (1.0f - 0.7f) * b[0], 1e-6);
    }
  }
  EXPECT_TRUE(changed);
}

TEST(Paints, NonFiniteParametersStayDefined) {
  auto g = black_to_white();
  g.angle = std::nanf("");
  g.scale = INFINITY;
  g.stops[0].location = std::nanf("");
  const auto p = paint_prepare(fill_of(g), kZero, Box{0, 0, 10, 10});
  const auto c = paint_sample(p, 5, 5);
  for (float v : c) EXPECT_FALSE(std::isnan(v));
  doc::Fill::Gradient many = black_to_white();
  for (int i = 0; i < 100; ++i)
    many.stops.push_back({static_cast<float>((i * 37) % 100) / 100.0f, rgb(1, 0, 0)});
  const auto prepared = paint_prepare(fill_of(many), kZero, Box{0, 0, 10, 10});
  const auto& pg = std::get<PreparedGradient>(prepared);
  for (std::size_t i = 1; i < pg.stops.size(); ++i)
    EXPECT_LE(pg.stops[i - 1].location, pg.stops[i].location);
}
