// Path coverage and shape-layer rasterising over a 4096 x 4096 area, side by
// side in the same run with cairo filling (and stroking) the same
// 10,000-segment path with the same fill rule and anti-aliasing: ours on one
// thread against cairo on one thread, and ours on 16 threads against cairo
// drawing 16 horizontal bands on 16 threads of the same pool. Both sides are
// warmed up, then timed in interleaved rounds; the summary prints the
// medians, the ratios, our scaling from 1 to 16 threads, and the largest
// coverage difference between the two rasterisers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "doc/layer.h"
#include "raster/region.h"
#include "raster/surface.h"
#include "vector/mask.h"
#include "vector/raster.h"
#include "vector/shape_raster.h"

#ifdef AV_HAVE_CAIRO
#include <cairo.h>
#endif

#include "interleave.h"

using namespace av;

namespace {

constexpr int kSide = 4096;
constexpr int kSegments = 10000;
constexpr color::Rect kArea{0, 0, kSide, kSide};
constexpr double kStrokeWidth = 6.0;

// A wavy closed outline of 10,000 straight segments filling most of the area
// (a flower whose petals overlap themselves nowhere: nonzero and even-odd
// agree). Straight segments give both rasterisers identical geometry.
const std::vector<doc::Point>& outline() {
  static const std::vector<doc::Point> pts = [] {
    std::vector<doc::Point> p;
    p.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
      const double a = i * 2.0 * std::numbers::pi / kSegments;
      const double r = 1700.0 + 220.0 * std::sin(a * 23.0) + 60.0 * std::cos(a * 97.0);
      p.push_back({2048.3 + r * std::cos(a), 2047.7 + r * std::sin(a)});
    }
    return p;
  }();
  return pts;
}

const doc::Path& path() {
  static const doc::Path p = [] {
    doc::Path out;
    doc::Subpath sp;
    sp.closed = true;
    for (const auto& pt : outline()) sp.knots.push_back(doc::Knot{pt, pt, pt, false});
    out.subpaths.push_back(std::move(sp));
    out.fill_rule = doc::FillRule::NonZero;
    return out;
  }();
  return p;
}

const doc::ShapeContent& shape() {
  static const doc::ShapeContent s = [] {
    doc::ShapeContent c;
    c.path = path();
    doc::Color fill;
    fill.c0 = 0.2f, fill.c1 = 0.5f, fill.c2 = 0.8f, fill.alpha = 1.0f;
    c.fill = doc::Fill{doc::Fill::Solid{fill}};
    doc::ShapeStroke st;
    st.width = static_cast<float>(kStrokeWidth);
    doc::Color black;
    st.paint = doc::Fill{doc::Fill::Solid{black}};
    st.align = doc::StrokeAlign::Center;
    st.join = doc::LineJoin::Miter;
    st.miter_limit = 4.0f;
    c.stroke = st;
    return c;
  }();
  return s;
}

void our_coverage() {
  auto cov = vector::path_fill_coverage(path(), kArea);
  benchmark::DoNotOptimize(cov.data());
}

void our_shape() {
  const color::PixelFormat rgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
  auto s = vector::shape_rasterize(shape(), rgba8, kArea);
  benchmark::DoNotOptimize(s.tile_count());
}

#ifdef AV_HAVE_CAIRO
void cairo_outline(cairo_t* cr) {
  const auto& pts = outline();
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
  cairo_close_path(cr);
}

void cairo_setup(cairo_t* cr, int y0) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_tolerance(cr, 0.01);
  cairo_translate(cr, 0, -y0);
  cairo_outline(cr);
}

// The fill (and for a shape the stroke) of rows [y0, y1) of the area, drawn
// by cairo into those rows of `data` (stride bytes per row).
void cairo_draw_band(unsigned char* data, cairo_format_t format, int stride, int y0, int y1,
                     bool shape) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      data + static_cast<std::size_t>(y0) * stride, format, kSide, y1 - y0, stride);
  cairo_t* cr = cairo_create(s);
  cairo_setup(cr, y0);
  if (!shape) {
    cairo_fill(cr);
  } else {
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, kStrokeWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4.0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
}

// The whole area by cairo: a new image (as ours is new per call), drawn in
// `bands` horizontal bands on as many threads of the same pool ours uses
// (one band: the calling thread).
cairo_surface_t* cairo_draw(bool shape, int bands) {
  const cairo_format_t format = shape ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8;
  cairo_surface_t* s = cairo_image_surface_create(format, kSide, kSide);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto band = [&](std::size_t b) {
    const int y0 = static_cast<int>(b * kSide / static_cast<std::size_t>(bands));
    const int y1 = static_cast<int>((b + 1) * kSide / static_cast<std::size_t>(bands));
    cairo_draw_band(data, format, stride, y0, y1, shape);
  };
  if (bands == 1) {
    band(0);
  } else {
    core::parallel_for(static_cast<std::size_t>(bands), band);
  }
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_surface_t* cairo_coverage() {
  return cairo_draw(false, 1);
}

// Exact area of the outline polygon inside pixel (px, py), by clipping the
// polygon against the pixel's four sides: the referee where the two
// rasterisers disagree.
double exact_pixel_area(int px, int py) {
  std::vector<doc::Point> cur = outline(), next;
  const auto clip = [&](auto inside, auto cut) {
    next.clear();
    for (std::size_t i = 0; i < cur.size(); ++i) {
      const doc::Point a = cur[i], b = cur[(i + 1) % cur.size()];
      if (inside(a)) next.push_back(a);
      if (inside(a) != inside(b)) next.push_back(cut(a, b));
    }
    cur.swap(next);
  };
  const auto at_x = [](double x) {
    return [x](doc::Point a, doc::Point b) {
      return doc::Point{x, a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y)};
    };
  };
  const auto at_y = [](double y) {
    return [y](doc::Point a, doc::Point b) {
      return doc::Point{a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), y};
    };
  };
  clip([&](doc::Point p) { return p.x >= px; }, at_x(px));
  clip([&](doc::Point p) { return p.x <= px + 1; }, at_x(px + 1));
  clip([&](doc::Point p) { return p.y >= py; }, at_y(py));
  clip([&](doc::Point p) { return p.y <= py + 1; }, at_y(py + 1));
  double a = 0.0;
  for (std::size_t i = 0; i < cur.size(); ++i) {
    const doc::Point p = cur[i], q = cur[(i + 1) % cur.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::abs(a) / 2.0;
}

// Largest difference between our coverage (rounded to 8 bits) and cairo's,
// how many pixels differ by more than one step, and who is right there.
void print_coverage_difference() {
  const auto ours = vector::path_fill_coverage(path(), kArea);
  cairo_surface_t* s = cairo_coverage();
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  int worst = 0, wx = 0, wy = 0;
  std::size_t over_one = 0, edge_pixels = 0;
  std::vector<std::pair<int, int>> differing;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float v = ours[static_cast<std::size_t>(y) * kSide + x];
      const int ref = data[static_cast<std::size_t>(y) * stride + x];
      const int d = std::abs(static_cast<int>(std::lround(v * 255.0f)) - ref);
      if (d > worst) worst = d, wx = x, wy = y;
      if (d > 1) {
        ++over_one;
        if (differing.size() < 200) differing.push_back({x, y});
      }
      if (v > 1e-6f && v < 1.0f - 1e-6f) ++edge_pixels;
    }
  }
  // Against the exact area: ours and cairo's error at the pixels that differ.
  double our_err = 0.0, cairo_err = 0.0;
  for (const auto& [x, y] : differing) {
    const double exact = exact_pixel_area(x, y);
    our_err = std::max(our_err, std::abs(ours[static_cast<std::size_t>(y) * kSide + x] - exact));
    cairo_err = std::max(cairo_err,
                         std::abs(data[static_cast<std::size_t>(y) * stride + x] / 255.0 - exact));
  }
  const double exact = exact_pixel_area(wx, wy);
  std::printf(
      "\nCoverage difference to cairo (same 10,000-segment path, nonzero, default "
      "anti-aliasing):\n");
  std::printf(
      "  largest difference: %d/255 at pixel (%d, %d): ours %.4f, cairo %.4f, exact area %.4f\n",
      worst, wx, wy, ours[static_cast<std::size_t>(wy) * kSide + wx],
      data[static_cast<std::size_t>(wy) * stride + wx] / 255.0, exact);
  std::printf("  pixels differing by more than 1/255: %zu of %zu partly covered pixels\n", over_one,
              edge_pixels);
  std::printf(
      "  at the first %zu of them, largest error against the exact area: ours %.2e, cairo %.4f "
      "(%.1f/255)\n",
      differing.size(), our_err, cairo_err, cairo_err * 255.0);
  std::printf(
      "  (ours is the exact covered area; cairo samples each pixel row on a fixed set of\n"
      "  sub-scanlines, which misjudges nearly horizontal edges)\n");
  cairo_surface_destroy(s);
}
#endif

struct Row {
  std::string name;
  bool shape = false;
  int threads = 1;
  bench::PairTimes t;
};
std::vector<Row>& rows() {
  static std::vector<Row> r;
  return r;
}
double& our_single(bool shape) {
  static double t[2] = {0.0, 0.0};
  return t[shape ? 1 : 0];
}

constexpr int kRounds = 7;

// Ours on `threads` threads against cairo on one thread (threads == 1) or on
// as many bands and threads: warm-up, interleaved rounds, medians.
void run_pair(benchmark::State& state, const std::string& name, bool shape, int threads) {
  core::PoolLimit limit(static_cast<std::size_t>(threads));
  const std::function<void()> ours = shape ? our_shape : our_coverage;
#ifdef AV_HAVE_CAIRO
  const std::function<void()> ref = [&] {
    cairo_surface_t* s = cairo_draw(shape, threads);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  };
#else
  const std::function<void()> ref;
#endif
  bench::PairTimes t;
  for (auto _ : state) {
    if (ref) {
      t = bench::interleaved_medians(ours, ref, kRounds);
    } else {
      t.ours = bench::warm_median(ours, kRounds);
    }
    state.SetIterationTime(t.ours);
  }
  if (t.reference > 0.0) {
    state.counters["cairo_ms"] = t.reference * 1e3;
    state.counters["ratio"] = t.ratio();
  }
  if (threads == 1) our_single(shape) = t.ours;
  rows().push_back({name, shape, threads, t});
}

void print_summary() {
  std::printf(
      "\nSummary (median wall time per call of %d interleaved rounds after a warm-up; ratio = "
      "cairo time / our time, above 1 = faster than cairo; cairo on N threads draws N "
      "horizontal bands)\n",
      kRounds);
  for (const Row& r : rows()) {
    const double single = our_single(r.shape);
    std::printf("  %-40s ours %8.2f ms", r.name.c_str(), r.t.ours * 1e3);
    if (r.t.reference > 0.0)
      std::printf("   cairo %8.2f ms   ratio %5.2f", r.t.reference * 1e3, r.t.ratio());
    if (single > 0.0 && r.threads != 1)
      std::printf("   scaling %5.2fx of ours on 1 thread", single / r.t.ours);
    std::printf("\n");
  }
}

void register_cases() {
  for (bool shape : {false, true}) {
    for (int threads : {1, 16}) {
      const std::string name = std::string(shape ? "shape_rasterise" : "path_coverage") +
                               "/threads:" + std::to_string(threads);
      benchmark::RegisterBenchmark(name.c_str(),
                                   [name, shape, threads](benchmark::State& s) {
                                     run_pair(s, name, shape, threads);
                                   })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_cases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_summary();
#ifdef AV_HAVE_CAIRO
  print_coverage_difference();
#else
  std::printf("\ncairo not found: no reference times or coverage comparison\n");
#endif
  benchmark::Shutdown();
  return 0;
}
