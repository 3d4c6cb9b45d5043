#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "doc/layer.h"
#include "geom/warp.h"
#include "raster/surface.h"
#include "vector/edit.h"
#include "vector/mask.h"
#include "vector/shape_raster.h"
#include "vector/stroke.h"
#include "vector/trace.h"

using namespace av;
using namespace av::vector;

namespace {

// Coordinates as a file could carry them: mostly ordinary, sometimes NaN,
// infinite, huge or denormal.
class Hostile {
 public:
  explicit Hostile(unsigned seed) : rng_(seed) {}

  double value() {
    // Huge magnitudes stay below 1e7 here: beyond, curves are sampled up to
    // the flattening budget (tested on its own), which is bounded but slow.
    switch (rng_() % 16) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return (rng_() % 2 ? 1.0 : -1.0) * std::pow(10.0, double(rng_() % 7));
      case 4:
        return std::numeric_limits<double>::denorm_min();
      default:
        return std::uniform_real_distribution<double>(-20.0, 80.0)(rng_);
    }
  }
  doc::Point point() { return {value(), value()}; }
  unsigned pick(unsigned n) { return rng_() % n; }

  doc::Path path() {
    doc::Path p;
    const unsigned subpaths = pick(4);
    for (unsigned s = 0; s < subpaths; ++s) {
      doc::Subpath sp;
      sp.closed = pick(2) == 0;
      sp.op = static_cast<doc::PathOp>(pick(5));
      const unsigned knots = pick(6);
      for (unsigned k = 0; k < knots; ++k)
        sp.knots.push_back(doc::Knot{point(), point(), point(), pick(2) == 0});
      p.subpaths.push_back(std::move(sp));
    }
    p.fill_rule = static_cast<doc::FillRule>(pick(2));
    p.inverted = pick(3) == 0;
    return p;
  }

 private:
  std::mt19937 rng_;
};

void expect_unit_range(std::span<const float> v) {
  for (float x : v) {
    ASSERT_GE(x, 0.0f);
    ASSERT_LE(x, 1.0f);
  }
}

}  // namespace

TEST(HostileGeometry, EveryEntryStaysDefined) {
  const color::Rect rect{-4, -3, 60, 50};
  for (unsigned round = 0; round < 200; ++round) {
    Hostile h(round);
    const doc::Path path = h.path();
    expect_unit_range(path_fill_coverage(path, rect));

    doc::VectorMask mask;
    mask.path = path;
    mask.density = static_cast<float>(h.value());
    expect_unit_range(vector_mask_to_coverage(mask, rect));

    StrokeGeometry g;
    g.width = h.pick(3) ? std::abs(h.value()) : 3.0;
    g.miter_limit = std::max(h.value(), 1.0);
    g.dash_offset = h.value();
    for (unsigned d = h.pick(4); d > 0; --d) g.dashes.push_back(h.pick(2) ? h.value() : 2.0);
    g.cap = static_cast<doc::LineCap>(h.pick(3));
    g.join = static_cast<doc::LineJoin>(h.pick(3));
    const auto flats = path_flatten(path, 0.05);
    const auto outline = stroke_polylines(flats, g, 0.01);
    EdgeList el;
    edge_list_add_group(el, outline, doc::PathOp::Combine, doc::FillRule::NonZero);
    expect_unit_range(edge_list_to_coverage(el, rect));

    doc::ShapeContent shape;
    shape.path = path;
    doc::Color c;
    c.c0 = static_cast<float>(h.value());
    shape.fill.emplace().paint = doc::Fill::Solid{c};
    doc::ShapeStroke st;
    st.width = static_cast<float>(h.value());
    st.opacity = static_cast<float>(h.value());
    st.align = static_cast<doc::StrokeAlign>(h.pick(3));
    st.miter_limit = static_cast<float>(h.value());
    st.dash_offset = static_cast<float>(h.value());
    st.dashes = {static_cast<float>(h.value()), 1.0f};
    shape.stroke = st;
    const color::PixelFormat fmt{static_cast<color::ColorMode>(h.pick(8)),
                                 static_cast<color::SampleDepth>(h.pick(3)), h.pick(2) == 0};
    (void)shape_rasterize(shape, fmt, rect);

    const auto hit = path_hit_test(path.subpaths, h.value(), h.value(), h.value(), {{{0, 0}, 1}});
    (void)hit;
    auto sps = path.subpaths;
    (void)path_bend_segment(sps, {h.pick(3), h.pick(4)}, h.value(), h.value(), h.value());
    (void)path_set_handle(sps, {h.pick(3), h.pick(4)}, 1, h.value(), h.value(), false);

    geom::Warp w;
    w.style = static_cast<geom::WarpStyle>(h.pick(18));
    w.bend = h.value();
    w.h_distort = h.value();
    w.v_distort = h.value();
    w.bounds = {h.value(), h.value(), h.value(), h.value()};
    if (h.pick(2)) w.mesh = geom::bezier_mesh_identity(0, 0, 10, 10, h.pick(3), h.pick(3));
    (void)geom::warp_map_point(w, h.value(), h.value());
    (void)geom::warp_is_identity(w);
  }
}

TEST(HostileGeometry, TracingNoisyCoverage) {
  const color::Rect rect{3, 7, 40, 33};
  std::mt19937 rng(5);
  std::vector<float> v(rect.area());
  for (unsigned round = 0; round < 20; ++round) {
    for (float& x : v) {
      const unsigned k = rng() % 10;
      x = k == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(rng() % 3) / 2.0f;
    }
    const doc::Path p = trace_coverage_to_path(v, rect, 0.0f, 1.0);
    for (const auto& sp : p.subpaths) {
      EXPECT_TRUE(sp.closed);
      for (const auto& k : sp.knots) {
        ASSERT_TRUE(std::isfinite(k.anchor.x) && std::isfinite(k.anchor.y));
      }
    }
  }
}
