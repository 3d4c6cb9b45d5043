#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "geom/warp.h"

using namespace av::geom;
using Pt = av::doc::Point;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Warp style_warp(WarpStyle style, double bend, double h = 0, double v = 0,
                std::array<double, 4> bounds = {0, 0, 200, 200}) {
  Warp w;
  w.style = style;
  w.bend = bend;
  w.h_distort = h;
  w.v_distort = v;
  w.bounds = bounds;
  return w;
}

// Box-relative (p, q) of a mapped point in the 200 x 200 box centred at 100.
Pt rel(Pt p) {
  return {(p.x - 100.0) / 100.0, (p.y - 100.0) / 100.0};
}

}  // namespace

TEST(WarpStyleNames, ParseIgnoresSpaceAndCase) {
  struct Case {
    const char* text;
    std::uint8_t expected;
  } cases[] = {
      {"  Arc Lower ", 3},
      {"arcLower", 3},
      {"ARCLOWER", 3},
      {"warpArcLower", 3},
      {"warpTwist", 16},
      {"custom", 1},
      {"bogus", kNoWarpStyle},
      {"", kNoWarpStyle},
      {"arc\xC2\xA0lower", 3},        // no-break space is white space too
      {"\xE2\x80\x83warp Fish", 11},  // em space
      {"\xFF", kNoWarpStyle},
  };
  for (const auto& c : cases) EXPECT_EQ(warp_style_parse(c.text), c.expected) << c.text;
  for (int s = 0; s < kWarpStyleCount; ++s) {
    EXPECT_EQ(warp_style_parse(warp_style_id(static_cast<WarpStyle>(s))), s);
    EXPECT_EQ(warp_style_parse(warp_style_long_name(static_cast<WarpStyle>(s))), s);
  }
  EXPECT_STREQ(warp_style_id(WarpStyle::ShellUpper), "shellUpper");
}

TEST(WarpMapping, IdentityCases) {
  const Warp zero = style_warp(WarpStyle::Bulge, 0);
  EXPECT_TRUE(warp_is_identity(zero));
  EXPECT_EQ(warp_map_point(zero, 33, 44), (Pt{33, 44}));
  const Warp flat = style_warp(WarpStyle::Bulge, 50, 0, 0, {0, 10, 100, 10});
  EXPECT_TRUE(warp_is_identity(flat));
  EXPECT_EQ(warp_map_point(flat, 33, 44), (Pt{33, 44}));
  const Warp nan_bend = style_warp(WarpStyle::Arc, kNaN);
  EXPECT_TRUE(warp_is_identity(nan_bend));
  const Warp nan_bounds = style_warp(WarpStyle::Arc, 50, 0, 0, {kNaN, 0, 10, 10});
  EXPECT_EQ(warp_map_point(nan_bounds, 3, 4), (Pt{3, 4}));
  EXPECT_FALSE(warp_is_identity(style_warp(WarpStyle::Flag, 1)));
  Warp custom;
  custom.style = WarpStyle::Custom;
  custom.bounds = {0, 0, 100, 100};
  EXPECT_TRUE(warp_is_identity(custom));
  EXPECT_EQ(warp_map_point(custom, 5, 6), (Pt{5, 6}));
  // An out-of-range style byte maps nothing.
  Warp bad = style_warp(static_cast<WarpStyle>(40), 50);
  EXPECT_EQ(warp_map_point(bad, 5, 6), (Pt{5, 6}));
}

TEST(WarpMapping, BendIsClampedToHundredPercent) {
  const Pt a = warp_map_point(style_warp(WarpStyle::Bulge, 150), 100, 150);
  const Pt b = warp_map_point(style_warp(WarpStyle::Bulge, 100), 100, 150);
  EXPECT_EQ(a, b);
  EXPECT_DOUBLE_EQ(b.y, 100 + 100 * 0.5 * 2.0);  // q = 0.5, S = 1
}

TEST(WarpMapping, StyleFormulas) {
  // Arc at full bend, square box: the right end of the centre line.
  const Pt arc = rel(warp_map_point(style_warp(WarpStyle::Arc, 100), 200, 100));
  EXPECT_NEAR(arc.x, 2 / std::numbers::pi, 1e-12);
  EXPECT_NEAR(arc.y, 2 / std::numbers::pi, 1e-12);

  // arcLower keeps the top edge, applies the full arc at the bottom edge.
  const Warp lower = style_warp(WarpStyle::ArcLower, 60);
  const Warp full = style_warp(WarpStyle::Arc, 60);
  const Warp upper = style_warp(WarpStyle::ArcUpper, 60);
  EXPECT_EQ(warp_map_point(lower, 170, 0), (Pt{170, 0}));
  const Pt lb = warp_map_point(lower, 170, 200), fb = warp_map_point(full, 170, 200);
  EXPECT_NEAR(lb.x, fb.x, 1e-12);
  EXPECT_NEAR(lb.y, fb.y, 1e-12);
  EXPECT_EQ(warp_map_point(upper, 170, 200), (Pt{170, 200}));
  const Pt ut = warp_map_point(upper, 170, 0), ft = warp_map_point(full, 170, 0);
  EXPECT_NEAR(ut.x, ft.x, 1e-12);
  EXPECT_NEAR(ut.y, ft.y, 1e-12);

  // Flag at full bend.
  const Warp flag = style_warp(WarpStyle::Flag, 100);
  EXPECT_NEAR(rel(warp_map_point(flag, 50, 100)).y, 0.5, 1e-12);
  EXPECT_NEAR(rel(warp_map_point(flag, 150, 100)).y, -0.5, 1e-12);

  // Twist leaves the unit circle and beyond alone, turns the inside.
  const Warp twist = style_warp(WarpStyle::Twist, 100);
  EXPECT_EQ(warp_map_point(twist, 200, 100), (Pt{200, 100}));
  EXPECT_EQ(warp_map_point(twist, 190, 190), (Pt{190, 190}));
  const Pt tw = warp_map_point(twist, 150, 100);
  EXPECT_GT(std::abs(tw.y - 100), 1.0);

  // Horizontal distortion floor.
  const Warp hd = style_warp(WarpStyle::Arch, 0, -100);
  const Pt d = rel(warp_map_point(hd, 200, 150));
  EXPECT_NEAR(d.y, 0.5 * 0.05, 1e-12);

  // Vertical axis swaps the roles: flag along y.
  Warp vflag = flag;
  vflag.vertical = true;
  EXPECT_NEAR(rel(warp_map_point(vflag, 100, 50)).x, 0.5, 1e-12);

  // A few more formulas at one point (p = 0.5, q = 0.5, B = 0.5).
  struct Case {
    WarpStyle style;
    double p, q;
  } cases[] = {
      {WarpStyle::Arch, 0.5, 0.5 - 0.5 * 0.75},
      {WarpStyle::Bulge, 0.5, 0.5 * (1 + 0.5 * 0.75)},
      {WarpStyle::ShellLower, 0.5, 0.5 + 0.5 * 0.75 * 1.5 / 2},
      {WarpStyle::ShellUpper, 0.5, 0.5 - 0.5 * 0.75 * 0.5 / 2},
      {WarpStyle::Rise, 0.5, 0.5 - 0.25 * std::sin(std::numbers::pi / 4)},
      {WarpStyle::Fish, 0.5, 0.5 * (1 + 0.6 * 0.5 * 0.5 * std::sqrt(0.75)) - 0.35 * 0.5 * 0.75},
      {WarpStyle::Fisheye, 0.5 * 1.25, 0.5 * 1.25},
      {WarpStyle::Inflate, 0.5 * (1 + 0.25 * 0.75), 0.5 * (1 + 0.25 * 0.75)},
      {WarpStyle::Squeeze, 0.5 * (1 + 0.25 * 0.75), 0.5 * (1 - 0.25 * 0.75)},
  };
  for (const auto& c : cases) {
    const Pt r = rel(warp_map_point(style_warp(c.style, 50), 150, 150));
    EXPECT_NEAR(r.x, c.p, 1e-12) << warp_style_id(c.style);
    EXPECT_NEAR(r.y, c.q, 1e-12) << warp_style_id(c.style);
  }
}

TEST(TextWarpParams, OnlyExactLongNamesApply) {
  TextWarp tw{"warpArc", 50.0f, 0.0f, 0.0f, true};
  EXPECT_TRUE(text_warp_params(tw, {0, 0, 100, 20}).has_value());
  for (const char* name : {"arc", "WARPARC", "warpCustom", "warpNone"}) {
    tw.style = name;
    EXPECT_FALSE(text_warp_params(tw, {0, 0, 100, 20}).has_value()) << name;
  }
  tw.style = "warpFlag";
  tw.horizontal = false;
  const auto p = text_warp_params(tw, {0, 0, 100, 20});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->vertical, 1);
  EXPECT_EQ(p->style, 9);
  EXPECT_DOUBLE_EQ(p->bend, 0.5);
  tw.bend = 0;
  EXPECT_FALSE(text_warp_params(tw, {0, 0, 100, 20}).has_value());
}

TEST(BezierMeshes, IdentityLayoutAndEvaluation) {
  const BezierMesh m = bezier_mesh_identity(0, 0, 300, 150, 3, 1);
  ASSERT_EQ(m.us.size(), 4u);
  EXPECT_DOUBLE_EQ(m.us[1], 1.0 / 3.0);
  EXPECT_EQ(m.us[3], 1.0);
  ASSERT_EQ(m.vs.size(), 2u);
  ASSERT_EQ(m.points.size(), 40u);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_NEAR(m.points[j * 10 + i].x, i * 100.0 / 3.0, 1e-9);
      EXPECT_NEAR(m.points[j * 10 + i].y, j * 50.0, 1e-9);
    }
  }
  EXPECT_TRUE(bezier_mesh_is_valid(m));
  Warp w;
  w.style = WarpStyle::Custom;
  w.bounds = {0, 0, 300, 150};
  w.mesh = m;
  EXPECT_TRUE(warp_is_identity(w));
  const Pt p = warp_map_point(w, 123.0, 77.0);
  EXPECT_NEAR(p.x, 123.0, 1e-9);
  EXPECT_NEAR(p.y, 77.0, 1e-9);
  // Left of the bounds lands on the left border.
  const Pt left = warp_map_point(w, -50.0, 75.0);
  EXPECT_NEAR(left.x, 0.0, 1e-9);
  EXPECT_NEAR(left.y, 75.0, 1e-9);
  w.mesh->points[5].x += 1e-6;
  EXPECT_FALSE(warp_is_identity(w));
}

TEST(BezierMeshes, FitFromStyleWarpAndCellClamping) {
  const Warp flag = style_warp(WarpStyle::Flag, 40);
  const BezierMesh m = warp_to_bezier_mesh(flag, 0, 200);
  EXPECT_EQ(m.us.size(), 2u);
  EXPECT_EQ(m.vs.size(), 65u);
  EXPECT_EQ(m.points.size(), 4u * 193u);
  // The fitted patches pass exactly through the warp at thirds of a cell.
  const BezierMesh m4 = warp_to_bezier_mesh(flag, 4, 4);
  const Pt e = bezier_mesh_eval(m4, 0.25 + 0.25 / 3, 0.5 + 0.5 / 3 * 0.5);
  const Pt r = warp_map_point(flag, 200 * (0.25 + 0.25 / 3), 200 * (0.5 + 0.5 / 3 * 0.5));
  EXPECT_NEAR(e.x, r.x, 1e-9);
  EXPECT_NEAR(e.y, r.y, 1e-9);
  Warp custom = flag;
  custom.style = WarpStyle::Custom;
  custom.mesh = m4;
  EXPECT_EQ(warp_to_bezier_mesh(custom, 1, 1), m4);
}

TEST(BezierMeshes, FindUv) {
  const BezierMesh m = bezier_mesh_identity(0, 0, 100, 100, 1, 1);
  const Pt uv = bezier_mesh_find_uv(m, {25, 75});
  EXPECT_NEAR(uv.x, 0.25, 1e-9);
  EXPECT_NEAR(uv.y, 0.75, 1e-9);
  const Pt out = bezier_mesh_find_uv(m, {150, -20});
  EXPECT_EQ(out.x, 1.0);
  EXPECT_EQ(out.y, 0.0);
  // A bent mesh: the search lands on the parameters of an evaluated point.
  const BezierMesh bent = warp_to_bezier_mesh(style_warp(WarpStyle::Bulge, 30), 2, 2);
  const Pt target = bezier_mesh_eval(bent, 0.37, 0.61);
  const Pt found = bezier_mesh_find_uv(bent, target);
  EXPECT_NEAR(found.x, 0.37, 1e-6);
  EXPECT_NEAR(found.y, 0.61, 1e-6);
}

TEST(BezierMeshes, SplitRemoveAndTranspose) {
  BezierMesh m = warp_to_bezier_mesh(style_warp(WarpStyle::Wave, 70), 1, 1);
  const BezierMesh before = m;
  // Local parameter 0.005: refused.
  EXPECT_FALSE(bezier_mesh_insert_u_split(m, 0.005));
  EXPECT_EQ(m, before);
  EXPECT_TRUE(bezier_mesh_insert_u_split(m, 0.5));
  ASSERT_EQ(m.us, (std::vector<double>{0, 0.5, 1}));
  ASSERT_EQ(m.points.size(), 7u * 4u);
  // The split does not change the surface.
  for (double u : {0.1, 0.5, 0.8}) {
    const Pt a = bezier_mesh_eval(before, u, 0.3), b = bezier_mesh_eval(m, u, 0.3);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
  }
  EXPECT_FALSE(bezier_mesh_remove_u_split(m, 0));
  EXPECT_FALSE(bezier_mesh_remove_u_split(m, 2));
  EXPECT_FALSE(bezier_mesh_remove_u_split(m, 99));
  EXPECT_TRUE(bezier_mesh_remove_u_split(m, 1));
  ASSERT_EQ(m.us, before.us);
  ASSERT_EQ(m.points.size(), before.points.size());
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    EXPECT_NEAR(m.points[i].x, before.points[i].x, 1e-9);
    EXPECT_NEAR(m.points[i].y, before.points[i].y, 1e-9);
  }
  // Transposition: v splits are u splits of the transposed mesh.
  BezierMesh t = bezier_mesh_identity(0, 0, 300, 150, 3, 1);
  const BezierMesh t0 = t;
  bezier_mesh_transpose(t);
  EXPECT_EQ(t.us.size(), 2u);
  EXPECT_EQ(t.vs.size(), 4u);
  EXPECT_EQ(t.points[1 * 4 + 2], t0.points[2 * 10 + 1]);
  const Pt a = bezier_mesh_eval(t0, 0.3, 0.8), b = bezier_mesh_eval(t, 0.8, 0.3);
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  bezier_mesh_transpose(t);
  EXPECT_EQ(t, t0);
}

TEST(BezierMeshes, Validity) {
  const BezierMesh good = bezier_mesh_identity(0, 0, 10, 10, 2, 1);
  EXPECT_TRUE(bezier_mesh_is_valid(good));
  BezierMesh m = good;
  m.us = {0, 0.5, 0.5, 1};
  EXPECT_FALSE(bezier_mesh_is_valid(m));
  m = good;
  m.us.back() = 0.999;
  EXPECT_FALSE(bezier_mesh_is_valid(m));
  m = good;
  m.points.pop_back();
  EXPECT_FALSE(bezier_mesh_is_valid(m));
  m = good;
  m.points[3].y = kNaN;
  EXPECT_FALSE(bezier_mesh_is_valid(m));
  m = good;
  m.vs = {0};
  EXPECT_FALSE(bezier_mesh_is_valid(m));
}

TEST(BezierMeshes, InvalidMeshesAreHarmless) {
  // Too few points for the knots: evaluation, editing and warping stay in
  // bounds and leave points unchanged.
  BezierMesh m;
  m.us = {0, 0.5, 1};
  m.vs = {0, 1};
  m.points.resize(5);
  Warp w;
  w.style = WarpStyle::Custom;
  w.bounds = {0, 0, 10, 10};
  w.mesh = m;
  EXPECT_EQ(warp_map_point(w, 3, 4), (Pt{3, 4}));
  EXPECT_TRUE(warp_is_identity(w));
  EXPECT_FALSE(bezier_mesh_insert_u_split(m, 0.25));
  EXPECT_FALSE(bezier_mesh_remove_u_split(m, 1));
  bezier_mesh_transpose(m);
  EXPECT_EQ(m.points.size(), 5u);
  const Pt e = bezier_mesh_eval(m, kNaN, 0.5);
  EXPECT_EQ(e, (Pt{0, 0}));
  BezierMesh empty;
  const Pt uv = bezier_mesh_find_uv(empty, {1, 1});
  EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1);
  // Unordered knots with enough points: evaluation reads only what exists.
  BezierMesh unordered = bezier_mesh_identity(0, 0, 10, 10, 2, 2);
  unordered.us = {0, 1, 0.5};
  const Pt p = bezier_mesh_eval(unordered, 0.7, 0.7);
  EXPECT_TRUE(std::isfinite(p.x));
}

TEST(AffineProduct, AppliesRightFirst) {
  const Affine translate{{1, 0, 0, 1, 10, -5}};
  const Affine scale{{2, 0, 0, 3, 0, 0}};
  const Affine rot{{0, 1, -1, 0, 0, 0}};  // (x, y) -> (-y, x)
  const auto apply = [](const Affine& a, Pt p) {
    const auto& m = a.m;
    return Pt{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
  };
  const Affine ts = affine_mul(translate, scale);
  EXPECT_EQ(apply(ts, {1, 1}), (Pt{12, -2}));
  const Affine rs = affine_mul(rot, affine_mul(scale, translate));
  const Pt p{3, 4};
  EXPECT_EQ(apply(rs, p), apply(rot, apply(scale, apply(translate, p))));
}
