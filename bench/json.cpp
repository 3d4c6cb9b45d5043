// Parsing and writing a 10 MB manifest-like JSON text (many small layer
// objects with float lists) with our JSON module, side by side in the same
// run with nlohmann::json on the same text. The summary at the end prints
// nlohmann's time as a multiple of ours (above 1.0: we are faster).

#include <benchmark/benchmark.h>

#include "bench_summary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

#ifdef AV_HAVE_NLOHMANN
#include <nlohmann/json.hpp>
#endif

using namespace av::json;

namespace {

constexpr std::size_t kTargetBytes = 10u << 20;

Value make_layer(std::mt19937_64& rng, std::uint64_t id) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<double> wide(-5000.0, 5000.0);
  static const char* blends[] = {"Normal", "Multiply", "Screen", "Overlay", "SoftLight", "Color"};
  Object layer;
  layer.insert_or_assign("id", id);
  layer.insert_or_assign("name", "Layer " + std::to_string(id) + " \xC3\xA9t\xC3\xA9 \"copy\"");
  layer.insert_or_assign("blend", blends[id % 6]);
  layer.insert_or_assign("opacity", unit(rng));  // f32 widened: long digit strings
  layer.insert_or_assign("fill_opacity", 1.0);
  layer.insert_or_assign("visible", (id % 3) != 0);
  layer.insert_or_assign("clipped", false);
  Object locks;
  locks.insert_or_assign("pixels", false);
  locks.insert_or_assign("position", (id % 2) == 0);
  locks.insert_or_assign("transparency", false);
  layer.insert_or_assign("locks", std::move(locks));
  Object rect;
  const auto x = static_cast<std::int64_t>(rng() % 8000) - 4000;
  const auto y = static_cast<std::int64_t>(rng() % 8000) - 4000;
  rect.insert_or_assign("x0", x);
  rect.insert_or_assign("y0", y);
  rect.insert_or_assign("x1", x + 512);
  rect.insert_or_assign("y1", y + 256);
  layer.insert_or_assign("rect", std::move(rect));
  Array m;
  for (int i = 0; i < 6; ++i) m.emplace_back(i % 4 == 0 ? 1.0 : wide(rng) / 1000.0);
  Object transform;
  transform.insert_or_assign("m", std::move(m));
  layer.insert_or_assign("transform", std::move(transform));
  Array curve;
  for (int i = 0; i < 32; ++i) curve.emplace_back(unit(rng));
  layer.insert_or_assign("curve", std::move(curve));
  Array points;
  for (int i = 0; i < 8; ++i) {
    points.emplace_back(Array{Value(static_cast<double>(i) * 0.125), Value(wide(rng))});
  }
  layer.insert_or_assign("points", std::move(points));
  Object color;
  color.insert_or_assign("mode", "Rgb");
  color.insert_or_assign("c", Array{unit(rng), unit(rng), unit(rng), 0.0f});
  color.insert_or_assign("alpha", 1.0f);
  Object shadow;
  shadow.insert_or_assign("angle", 120.0);
  shadow.insert_or_assign("distance", static_cast<std::uint64_t>(rng() % 50));
  shadow.insert_or_assign("color", std::move(color));
  Object effect;
  effect.insert_or_assign("DropShadow", std::move(shadow));
  layer.insert_or_assign("effects", Array{Value(std::move(effect))});
  layer.insert_or_assign("mask", Value());
  return Value(std::move(layer));
}

struct Fixture {
  std::string text;
  Value value;
#ifdef AV_HAVE_NLOHMANN
  nlohmann::json nl;
#endif
  Fixture() {
    std::mt19937_64 rng(7);
    Array layers;
    // One layer's size in the final pretty text: its own pretty text plus
    // three levels (six spaces) more indentation on every line.
    std::size_t per_layer = 0;
    std::uint64_t id = 1;
    while (per_layer == 0 || layers.size() * per_layer < kTargetBytes) {
      layers.push_back(make_layer(rng, id++));
      if (per_layer == 0) {
        const std::string t = to_string(layers.back(), Style::Pretty);
        const auto lines = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) + 1;
        per_layer = t.size() + 6 * lines + 2;
      }
    }
    Object doc;
    doc.insert_or_assign("width", 8000u);
    doc.insert_or_assign("height", 6000u);
    doc.insert_or_assign("resolution_dpi", 300.0);
    doc.insert_or_assign("layers", std::move(layers));
    Object top;
    top.insert_or_assign("format_version", 1u);
    top.insert_or_assign("document", std::move(doc));
    value = Value(std::move(top));
    write_json_pretty(value, text);
#ifdef AV_HAVE_NLOHMANN
    nl = nlohmann::json::parse(text);
#endif
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ParseOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto v = parse(f.text, ReadOptions{367});
    if (!v.ok()) state.SkipWithError(v.error().text().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_WriteCompactOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t n = 0;
  for (auto _ : state) {
    std::string out;
    write_json_compact(f.value, out);
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_WritePrettyOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t n = 0;
  for (auto _ : state) {
    std::string out;
    write_json_pretty(f.value, out);
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

#ifdef AV_HAVE_NLOHMANN
void BM_ParseNlohmann(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(f.text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void BM_WriteCompactNlohmann(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t n = 0;
  for (auto _ : state) {
    std::string out = f.nl.dump();
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_WritePrettyNlohmann(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t n = 0;
  for (auto _ : state) {
    std::string out = f.nl.dump(2);
    n = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
#endif

// Other work on a shared machine slows single runs down: each benchmark is
// repeated and the summary compares the fastest repetitions.
double fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
#define AV_JSON_BENCH(fn)                 \
  BENCHMARK(fn)                           \
      ->Unit(benchmark::kMillisecond)     \
      ->UseRealTime()                     \
      ->Repetitions(5)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)

AV_JSON_BENCH(BM_ParseOurs);
AV_JSON_BENCH(BM_WriteCompactOurs);
AV_JSON_BENCH(BM_WritePrettyOurs);
#ifdef AV_HAVE_NLOHMANN
AV_JSON_BENCH(BM_ParseNlohmann);
AV_JSON_BENCH(BM_WriteCompactNlohmann);
AV_JSON_BENCH(BM_WritePrettyNlohmann);
#endif

// Keeps each run's time so the summary can relate the two libraries.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min" || r.error_occurred)
        continue;
      seconds_[r.run_name.function_name] =
          r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    const Fixture& f = fixture();
    std::printf("\nDocument: %zu bytes of pretty JSON, %zu layers\n", f.text.size(),
                f.value.find("document")->find("layers")->as_array().size());
    std::printf(
        "nlohmann::json time as a multiple of ours, fastest of 5 repetitions each (goal: > 1.0)\n");
    for (const char* op : {"Parse", "WriteCompact", "WritePretty"}) {
      auto ours = seconds_.find(std::string("BM_") + op + "Ours");
      auto theirs = seconds_.find(std::string("BM_") + op + "Nlohmann");
      if (ours == seconds_.end() || theirs == seconds_.end()) continue;
      std::printf("  %-13s ours %8.2f ms  nlohmann %8.2f ms  ratio %5.2fx\n", op,
                  ours->second * 1e3, theirs->second * 1e3, theirs->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
