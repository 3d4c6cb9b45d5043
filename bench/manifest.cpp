// Reading and writing a manifest-sized text (about 50 MB, 20,000 layer-like
// records built from the manifest's shared records) with our manifest
// printer, finite-number guard and reader, beside parsing and printing the
// same text with nlohmann::json. The summary prints the library's time as a
// multiple of ours (goal > 1.0) and the guard's time as a fraction of the
// write (goal <= 0.3).

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "format/manifest/manifest_records.h"
#include "format/manifest/manifest_text.h"

#ifdef AV_HAVE_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

using namespace av;

struct BenchLayer {
  std::uint64_t id = 0;
  std::string name;
  bool visible = true;
  doc::Locks locks;
  float opacity = 1;
  float fill_opacity = 1;
  doc::LabelColor label = doc::LabelColor::None;
  color::Rect rect;
  color::Color color;
  doc::Affine transform;
  std::vector<std::array<double, 2>> points;
  std::vector<float> samples;
};
struct BenchDoc {
  std::vector<BenchLayer> layers;
};

inline constexpr auto kBenchLayer = json::record<BenchLayer>(
    "BenchLayer", json::required("id", &BenchLayer::id), json::required("name", &BenchLayer::name),
    json::required("visible", &BenchLayer::visible), json::required("locks", &BenchLayer::locks),
    json::required("opacity", &BenchLayer::opacity),
    json::required("fill_opacity", &BenchLayer::fill_opacity),
    json::required("label", &BenchLayer::label), json::required("rect", &BenchLayer::rect),
    json::required<format::ColorCodec>("color", &BenchLayer::color),
    json::required("transform", &BenchLayer::transform),
    json::required("points", &BenchLayer::points), json::required("samples", &BenchLayer::samples));
struct BenchLayerCodec : json::RecordCodec<kBenchLayer> {};
inline constexpr auto kBenchDoc = json::record<BenchDoc>(
    "BenchDoc",
    json::required<json::ListOf<BenchLayer, BenchLayerCodec>>("layers", &BenchDoc::layers));
struct BenchDocCodec : json::RecordCodec<kBenchDoc> {};

struct Fixture {
  BenchDoc doc;
  std::string text;
  Fixture() {
    doc.layers.resize(20000);
    std::uint32_t seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    for (std::size_t i = 0; i < doc.layers.size(); ++i) {
      BenchLayer& l = doc.layers[i];
      l.id = i + 1;
      l.name = "Layer " + std::to_string(i) + " \"copy\"";
      l.opacity = static_cast<float>(next());
      l.label = static_cast<doc::LabelColor>(i % 12);
      l.rect = color::Rect{0, 0, static_cast<std::int32_t>(i), 1080};
      l.color = color::Color{color::ColorMode::Rgb, static_cast<float>(next()), 0.5f, 0.25f, 0, 1};
      l.transform.m = {1, next(), 0, 1, next() * 1000, -next()};
      for (int k = 0; k < 16; ++k) l.points.push_back({next() * 4000, next() * 3000});
      for (int k = 0; k < 40; ++k) l.samples.push_back(static_cast<float>(next()));
    }
    format::manifest_write<BenchDoc, BenchDocCodec>(doc, text);
  }
};
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void BM_WriteOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    std::string out;
    out.reserve(128);
    format::manifest_write<BenchDoc, BenchDocCodec>(f.doc, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_GuardOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto r = format::manifest_check_finite<BenchDoc, BenchDocCodec>(f.doc);
    benchmark::DoNotOptimize(r.ok());
  }
}
void BM_ReadOurs(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto v = format::parse_manifest_json(f.text);
    auto d = json::from_value<BenchDoc, BenchDocCodec>(std::move(v).value());
    benchmark::DoNotOptimize(d.ok());
  }
}
#ifdef AV_HAVE_NLOHMANN
void BM_ReadNlohmann(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(f.text);
    benchmark::DoNotOptimize(j.size());
  }
}
void BM_WriteNlohmann(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto j = nlohmann::json::parse(f.text);
  for (auto _ : state) {
    std::string out = j.dump(2);
    benchmark::DoNotOptimize(out.data());
  }
}
#endif

double fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
#define AV_MANIFEST_BENCH(fn)             \
  BENCHMARK(fn)                           \
      ->Unit(benchmark::kMillisecond)     \
      ->UseRealTime()                     \
      ->Repetitions(3)                    \
      ->ComputeStatistics("min", fastest) \
      ->ReportAggregatesOnly(true)

AV_MANIFEST_BENCH(BM_WriteOurs);
AV_MANIFEST_BENCH(BM_GuardOurs);
AV_MANIFEST_BENCH(BM_ReadOurs);
#ifdef AV_HAVE_NLOHMANN
AV_MANIFEST_BENCH(BM_ReadNlohmann);
AV_MANIFEST_BENCH(BM_WriteNlohmann);
#endif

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
    std::printf("\nManifest: %zu bytes, %zu layers\n", fixture().text.size(),
                fixture().doc.layers.size());
    std::printf("nlohmann::json time as a multiple of ours, fastest of 3 (goal: > 1.0)\n");
    for (const char* op : {"Read", "Write"}) {
      auto ours = seconds_.find(std::string("BM_") + op + "Ours");
      auto theirs = seconds_.find(std::string("BM_") + op + "Nlohmann");
      if (ours == seconds_.end() || theirs == seconds_.end()) continue;
      std::printf("  %-6s ours %8.2f ms  nlohmann %8.2f ms  ratio %5.2fx\n", op,
                  ours->second * 1e3, theirs->second * 1e3, theirs->second / ours->second);
    }
    auto guard = seconds_.find("BM_GuardOurs");
    auto write = seconds_.find("BM_WriteOurs");
    if (guard != seconds_.end() && write != seconds_.end()) {
      std::printf("Guard time as a fraction of the write: %.2f (goal: <= 0.3)\n",
                  guard->second / write->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
