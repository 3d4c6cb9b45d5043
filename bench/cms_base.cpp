// Colour-management data layer against Little CMS: profile parsing,
// colour-table interpolation and stage-pipeline evaluation. Prints the time
// ratio (ours / Little CMS) of each pair at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cms/clut.h"
#include "cms/icc_profile.h"
#include "cms/pipeline.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

using namespace av::cms;

constexpr std::size_t kPoints = 4096;

std::vector<float> random_points(std::size_t channels) {
  std::vector<float> v(kPoints * channels);
  std::uint32_t s = 12345;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>(s >> 8) / 16777216.0f;
  }
  return v;
}

std::vector<float> table_data(std::size_t n) {
  std::vector<float> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
  return d;
}

std::vector<std::uint8_t> profile_bytes() {
  std::ifstream in("/usr/share/color/icc/ghostscript/default_cmyk.icc", std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

void Ours_ParseCmykProfile(benchmark::State& state) {
  const auto bytes = profile_bytes();
  if (bytes.empty()) return state.SkipWithError("profile not installed");
  for (auto _ : state) benchmark::DoNotOptimize(icc_profile_parse(bytes).ok());
}
BENCHMARK(Ours_ParseCmykProfile);

template <std::size_t In>
void Ours_Clut(benchmark::State& state) {
  const std::uint64_t g = In == 3 ? 33 : 17;
  std::vector<std::uint64_t> grid(In, g);
  const Clut c = clut_new(grid, 3, table_data(clut_expected_length(grid, 3)));
  const auto pts = random_points(In);
  float out[3];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPoints; ++i) {
      clut_interpolate(c, std::span<const float>(pts.data() + i * In, In), out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Ours_Clut<3>)->Name("Ours_Clut3");
BENCHMARK(Ours_Clut<4>)->Name("Ours_Clut4");

void Ours_MatrixTrcPipeline(benchmark::State& state) {
  const auto g = ToneCurve::make_gamma(2.2);
  Pipeline p{{stage_curves({g, g, g}),
              stage_matrix({0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141},
                           {0, 0, 0}, 3, 3)},
             3,
             3};
  const auto pts = random_points(3);
  float out[16];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPoints; ++i) {
      cms_pipeline_eval(p, std::span<const float>(pts.data() + i * 3, 3), out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Ours_MatrixTrcPipeline);

#ifdef AV_HAVE_LCMS2
void Lcms_ParseCmykProfile(benchmark::State& state) {
  const auto bytes = profile_bytes();
  if (bytes.empty()) return state.SkipWithError("profile not installed");
  const cmsTagSignature tags[] = {
      cmsSigMediaWhitePointTag, cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag,
      cmsSigBToA0Tag,           cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigProfileDescriptionTag,
      cmsSigCopyrightTag};
  for (auto _ : state) {
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    for (auto t : tags) benchmark::DoNotOptimize(cmsReadTag(h, t));
    cmsCloseProfile(h);
  }
}
BENCHMARK(Lcms_ParseCmykProfile);

template <std::size_t In>
void Lcms_Clut(benchmark::State& state) {
  const cmsUInt32Number g = In == 3 ? 33 : 17;
  std::vector<std::uint64_t> grid(In, g);
  const auto data = table_data(clut_expected_length(grid, 3));
  cmsPipeline* p = cmsPipelineAlloc(nullptr, In, 3);
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocCLutFloat(nullptr, g, In, 3, data.data()));
  const auto pts = random_points(In);
  float out[3];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPoints; ++i) {
      cmsPipelineEvalFloat(pts.data() + i * In, out, p);
      benchmark::DoNotOptimize(out);
    }
  }
  cmsPipelineFree(p);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Lcms_Clut<3>)->Name("Lcms_Clut3");
BENCHMARK(Lcms_Clut<4>)->Name("Lcms_Clut4");

void Lcms_MatrixTrcPipeline(benchmark::State& state) {
  cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {g, g, g};
  const double m[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
  cmsPipeline* p = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, m, nullptr));
  const auto pts = random_points(3);
  float out[3];
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPoints; ++i) {
      cmsPipelineEvalFloat(pts.data() + i * 3, out, p);
      benchmark::DoNotOptimize(out);
    }
  }
  cmsPipelineFree(p);
  cmsFreeToneCurve(g);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(Lcms_MatrixTrcPipeline);
#endif

// Records each run's time so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [name, t] : reporter.times) {
    if (name.rfind("Ours_", 0) != 0) continue;
    const auto other = reporter.times.find("Lcms_" + name.substr(5));
    if (other != reporter.times.end() && other->second > 0)
      std::printf("ratio %-24s ours/lcms = %.2f\n", name.substr(5).c_str(), t / other->second);
  }
  benchmark::Shutdown();
  return 0;
}
