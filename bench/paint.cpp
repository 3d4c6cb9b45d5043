// A long stroke of a large soft round brush on a big RGBA8 layer: the brush
// engine (spacing, dynamics, coverage tiles, compositing) against a plain
// loop that stamps one precomputed dab mask with straight alpha compositing
// at the same centres. The summary prints dabs per second, the engine's time
// as a multiple of the plain loop's, and the coverage memory of the stroke
// against the ideal (one f32 per painted pixel).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "core/parallel.h"
#include "paint/render.h"
#include "raster/surface.h"

namespace {

using av::color::Rect;
using av::paint::BrushSettings;
using av::paint::StrokePoint;

constexpr std::int32_t kSide = 8192;
constexpr av::color::PixelFormat kRgba8{av::color::ColorMode::Rgb, av::color::SampleDepth::U8,
                                        true};

BrushSettings soft_brush() {
  BrushSettings s;
  s.size = 300.0f;
  s.hardness = 0.0f;
  s.spacing = 0.1f;  // 30 px between dabs
  s.smoothing.amount = 0.0f;
  s.color = {0.8f, 0.2f, 0.1f, 1.0f};
  s.flow = 0.6f;
  return s;
}

// Eight passes across the canvas joined end to end (about 2,200 dabs).
const std::vector<StrokePoint>& stroke_points() {
  static const std::vector<StrokePoint> points = [] {
    std::vector<StrokePoint> p;
    const double length = 1999.0 * 30.0 / 8.0;
    for (int row = 0; row < 8; ++row) {
      const double y = 400.0 + row * 950.0;
      const double x0 = row % 2 == 0 ? 200.0 : 200.0 + length;
      const double x1 = row % 2 == 0 ? 200.0 + length : 200.0;
      p.push_back({x0, y});
      p.push_back({x1, y});
    }
    return p;
  }();
  return points;
}

const std::vector<av::paint::Dab>& stroke_dabs() {
  static const std::vector<av::paint::Dab> dabs =
      av::paint::brush_compute_dabs(soft_brush(), stroke_points());
  return dabs;
}

void BM_BrushStroke(benchmark::State& state) {
  av::core::PoolLimit limit(static_cast<std::size_t>(state.range(0)));
  const av::raster::Surface blank(kRgba8);
  for (auto _ : state) {
    av::raster::Surface target = blank;
    benchmark::DoNotOptimize(
        av::paint::render_brush_stroke(target, soft_brush(), stroke_points(), nullptr, false, 1));
  }
  state.counters["dabs_per_second"] = benchmark::Counter(
      static_cast<double>(stroke_dabs().size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  // Coverage memory of one stroke against one f32 per painted pixel.
  av::paint::BrushStroke stroke = av::paint::brush_stroke_new(soft_brush(), kRgba8, 1.0f);
  av::paint::brush_stroke_add_points(stroke, stroke_points(), stroke.pending_main,
                                     stroke.pending_dual);
  av::paint::brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  av::paint::brush_stroke_flush(stroke);
  double painted = 0;
  for (const auto& [key, tile] : stroke.main_coverage.tiles)
    for (float c : tile.coverage) painted += c > 0.0f ? 1.0 : 0.0;
  state.counters["coverage_vs_ideal"] =
      static_cast<double>(stroke.main_coverage.tiles.size()) * 4096.0 / std::max(painted, 1.0);
}
BENCHMARK(BM_BrushStroke)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain loop: one mask, straight alpha "over" into an RGBA8 buffer.
void BM_PlainStamp(benchmark::State& state) {
  const BrushSettings s = soft_brush();
  const av::paint::BrushTipSet tips = av::paint::brush_tips_from_settings(s);
  av::paint::Dab centre;
  centre.radius = 150.0f;
  centre.flow = s.flow;
  const Rect r = av::paint::dab_rect(centre, false);
  std::vector<float> mask;
  av::paint::rasterize_dab(tips, centre, r, mask);
  const std::int32_t w = static_cast<std::int32_t>(r.width());
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(kSide) * kSide * 4);
  const float paint[3] = {s.color[0] * 255.0f, s.color[1] * 255.0f, s.color[2] * 255.0f};
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(canvas.begin(), canvas.end(), std::uint8_t{0});
    state.ResumeTiming();
    for (const av::paint::Dab& d : stroke_dabs()) {
      const std::int32_t ox = static_cast<std::int32_t>(std::floor(d.x)) + r.x0;
      const std::int32_t oy = static_cast<std::int32_t>(std::floor(d.y)) + r.y0;
      for (std::int32_t y = 0; y < w; ++y) {
        const std::int32_t py = oy + y;
        if (py < 0 || py >= kSide) continue;
        for (std::int32_t x = 0; x < w; ++x) {
          const std::int32_t px = ox + x;
          const float a = mask[static_cast<std::size_t>(y) * w + x];
          if (px < 0 || px >= kSide || !(a > 0.0f)) continue;
          std::uint8_t* p = &canvas[(static_cast<std::size_t>(py) * kSide + px) * 4];
          const float da = p[3] / 255.0f;
          const float out = a + da * (1.0f - a);
          for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((paint[c] * a + p[c] * da * (1.0f - a)) / out + 0.5f);
          p[3] = static_cast<std::uint8_t>(out * 255.0f + 0.5f);
        }
      }
    }
    benchmark::DoNotOptimize(canvas.data());
  }
  state.counters["dabs_per_second"] = benchmark::Counter(
      static_cast<double>(stroke_dabs().size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainStamp)->Unit(benchmark::kMillisecond)->UseRealTime();

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (auto it = r.counters.find("coverage_vs_ideal"); it != r.counters.end())
        coverage_ratio_ = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    const auto plain = seconds_.find("BM_PlainStamp/real_time");
    if (plain == seconds_.end()) return;
    std::printf("\nBrush stroke (%zu dabs, 300 px soft round, 8192x8192 RGBA8)\n",
                stroke_dabs().size());
    for (const char* threads : {"1", "16"}) {
      const auto it = seconds_.find(std::string("BM_BrushStroke/") + threads + "/real_time");
      if (it == seconds_.end()) continue;
      std::printf("  %2s thread(s): %8.0f dabs/s, speed %.2fx the plain stamping loop (goal >= 0.5 "
                  "on 1 thread)\n",
                  threads, static_cast<double>(stroke_dabs().size()) / it->second,
                  plain->second / it->second);
    }
    std::printf("  coverage memory / ideal: %.2f\n", coverage_ratio_);
  }

 private:
  std::map<std::string, double> seconds_;
  double coverage_ratio_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
