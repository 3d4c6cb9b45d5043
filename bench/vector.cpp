// Path coverage and shape-layer rasterising over a 4096 x 4096 area, on 1 and
// 16 threads, side by side in the same run with cairo filling (and stroking)
// the same 10,000-segment path with the same fill rule and anti-aliasing.
// The summary prints each time, the ratio to cairo, and the largest coverage
// difference between the two rasterisers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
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

void BM_Coverage(benchmark::State& state) {
  core::PoolLimit limit(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto cov = vector::path_fill_coverage(path(), kArea);
    benchmark::DoNotOptimize(cov.data());
  }
}

void BM_ShapeRasterize(benchmark::State& state) {
  core::PoolLimit limit(static_cast<std::size_t>(state.range(0)));
  const color::PixelFormat rgba8{color::ColorMode::Rgb, color::SampleDepth::U8, true};
  for (auto _ : state) {
    auto s = vector::shape_rasterize(shape(), rgba8, kArea);
    benchmark::DoNotOptimize(s.tile_count());
  }
}

#ifdef AV_HAVE_CAIRO
void cairo_outline(cairo_t* cr) {
  const auto& pts = outline();
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
  cairo_close_path(cr);
}

// An A8 coverage image of the fill, as cairo computes it.
cairo_surface_t* cairo_coverage() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_tolerance(cr, 0.01);
  cairo_outline(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

void BM_CairoCoverage(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* s = cairo_coverage();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  }
}

void BM_CairoShape(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_tolerance(cr, 0.01);
    cairo_outline(cr);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, kStrokeWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4.0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  }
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

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs by name; with repetitions, the median (which then wins).
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (r.run_type == Run::RT_Iteration) {
        if (!medians_.count(r.run_name.str())) seconds_[r.run_name.str()] = t;
      } else if (r.aggregate_name == "median") {
        seconds_[r.run_name.str()] = t;
        medians_.insert(r.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print_summary() const {
    std::printf(
        "\nSummary (wall time per call; ratio = cairo time / our time, above 1 = faster than "
        "cairo)\n");
    const auto line = [&](const char* label, const std::string& ours, const std::string& ref) {
      const auto o = seconds_.find(ours);
      const auto c = seconds_.find(ref);
      if (o == seconds_.end()) return;
      if (c == seconds_.end()) {
        std::printf("  %-34s %8.2f ms\n", label, o->second * 1e3);
        return;
      }
      std::printf("  %-34s %8.2f ms   cairo %8.2f ms   ratio %5.2f\n", label, o->second * 1e3,
                  c->second * 1e3, c->second / o->second);
    };
    line("path coverage, 1 thread", "BM_Coverage/1/real_time", "BM_CairoCoverage/real_time");
    line("path coverage, 16 threads", "BM_Coverage/16/real_time", "BM_CairoCoverage/real_time");
    line("shape rasterise, 1 thread", "BM_ShapeRasterize/1/real_time", "BM_CairoShape/real_time");
    line("shape rasterise, 16 threads", "BM_ShapeRasterize/16/real_time",
         "BM_CairoShape/real_time");
  }

 private:
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

}  // namespace

BENCHMARK(BM_Coverage)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeRasterize)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef AV_HAVE_CAIRO
BENCHMARK(BM_CairoCoverage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoShape)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_summary();
#ifdef AV_HAVE_CAIRO
  print_coverage_difference();
#else
  std::printf("\ncairo not found: no reference times or coverage comparison\n");
#endif
  benchmark::Shutdown();
  return 0;
}
