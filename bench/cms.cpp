// Colour transforms side by side with Little CMS 2, on the same buffers and
// the same profile bytes: 8-bit RGB to CMYK over all 256^3 RGB values
// (perceptual, and relative colorimetric with black-point compensation),
// 8-bit CMYK to sRGB, float RGB to Lab, and 16-bit sRGB to a wide-gamut RGB
// profile; each on one thread and on 16, with transform build times apart.
// After the runs a table gives pixels per second, the ratio ours / lcms2 and
// the largest difference between the two results in 8-bit steps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "cms/icc_writer.h"
#include "cms/transform.h"
#include "cms/transform_apply.h"
#include "core/parallel.h"

#ifdef AV_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

using namespace av;

constexpr std::size_t kThreads = 16;

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::vector<std::uint8_t> builtin_bytes(cms::BuiltinProfile row) {
  const auto p = cms::builtin_profile(row);
  const auto bytes = cms::profile_icc_bytes(*p);
  return *bytes;
}

// A 1998-style wide-gamut RGB profile shipped by the system.
std::vector<std::uint8_t> wide_gamut_bytes() {
  for (const char* path : {"/usr/share/color/icc/colord/AdobeRGB1998.icc",
                           "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
                           "/usr/share/color/icc/ghostscript/a98.icc"}) {
    auto b = read_file(path);
    if (!b.empty()) return b;
  }
  return {};
}

enum class Depth { U8, U16, F32 };

struct Case {
  std::string name;
  std::vector<std::uint8_t> src_icc, dst_icc;
  std::uint32_t flags = 0;  // ours
  Depth depth = Depth::U8;
  std::size_t in_channels = 3, out_channels = 3;
  std::size_t pixels = 0;
  bool matrix_shaper = false;

  cms::IccProfile src_profile, dst_profile;
  std::shared_ptr<const cms::ColorTransform> ours;
  std::vector<std::uint8_t> in8, out8;
  std::vector<std::uint16_t> in16, out16;
  std::vector<float> inf, outf;
#ifdef AV_HAVE_LCMS2
  cmsHPROFILE lsrc = nullptr, ldst = nullptr;
  cmsHTRANSFORM lcms = nullptr;
  cmsUInt32Number lin = 0, lout = 0, lintent = 0, lflags = 0;
  std::vector<std::uint8_t> lout8;
  std::vector<std::uint16_t> lout16;
  std::vector<float> loutf;
  cmsHTRANSFORM lcms_exact = nullptr;  // unoptimised: lcms2's exact result
#endif
  double max_diff = 0.0;        // against lcms2 as timed, in 8-bit steps
  double max_diff_exact = 0.0;  // against unoptimised lcms2, in 8-bit steps
};

std::vector<Case>& cases() {
  static std::vector<Case> c;
  return c;
}

std::uint32_t next_random(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

void prepare(Case& c) {
  c.src_profile = std::move(cms::icc_profile_parse(c.src_icc)).value();
  c.dst_profile = std::move(cms::icc_profile_parse(c.dst_icc)).value();
  c.ours = std::make_shared<const cms::ColorTransform>(
      std::move(cms::transform_new(c.src_profile, c.dst_profile, c.flags)).value());
  std::uint32_t seed = 0x1234567u;
  const std::size_t ins = c.pixels * c.in_channels, outs = c.pixels * c.out_channels;
  switch (c.depth) {
    case Depth::U8:
      c.in8.resize(ins);
      if (c.in_channels == 3 && c.pixels == (1u << 24)) {
        for (std::size_t p = 0; p < c.pixels; ++p) {
          c.in8[3 * p] = static_cast<std::uint8_t>(p >> 16);
          c.in8[3 * p + 1] = static_cast<std::uint8_t>(p >> 8);
          c.in8[3 * p + 2] = static_cast<std::uint8_t>(p);
        }
      } else {
        for (auto& b : c.in8) b = static_cast<std::uint8_t>(next_random(seed));
      }
      c.out8.assign(outs, 0);
      break;
    case Depth::U16:
      c.in16.resize(ins);
      for (auto& v : c.in16) v = static_cast<std::uint16_t>(next_random(seed));
      c.out16.assign(outs, 0);
      break;
    case Depth::F32:
      c.inf.resize(ins);
      for (auto& v : c.inf) v = static_cast<float>(next_random(seed) % 65536u) / 65535.0f;
      c.outf.assign(outs, 0.0f);
      break;
  }
#ifdef AV_HAVE_LCMS2
  c.lsrc = cmsOpenProfileFromMem(c.src_icc.data(), static_cast<cmsUInt32Number>(c.src_icc.size()));
  c.ldst = cmsOpenProfileFromMem(c.dst_icc.data(), static_cast<cmsUInt32Number>(c.dst_icc.size()));
  c.lintent = (c.flags >> 16) & 0xFF;
  c.lflags = (c.flags & 1) ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  c.lcms = cmsCreateTransform(c.lsrc, c.lin, c.ldst, c.lout, c.lintent, c.lflags);
  c.lcms_exact = cmsCreateTransform(c.lsrc, c.lin, c.ldst, c.lout, c.lintent,
                                    c.lflags | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  c.lout8.assign(c.out8.size(), 0);
  c.lout16.assign(c.out16.size(), 0);
  c.loutf.assign(c.outf.size(), 0.0f);
#endif
}

void run_ours(Case& c) {
  switch (c.depth) {
    case Depth::U8:
      cms::transform_apply_strided_u8(*c.ours, c.in8, c.in_channels, c.out8, c.out_channels, false);
      break;
    case Depth::U16: {
      // 16-bit buffers go through the byte-pair entry point, one piece per
      // 65,536 pixels (a tile), as surfaces do.
      std::vector<cms::BufferPair> pairs;
      const std::size_t tile = 65536;
      const auto* in = reinterpret_cast<const std::uint8_t*>(c.in16.data());
      auto* out = reinterpret_cast<std::uint8_t*>(c.out16.data());
      for (std::size_t p = 0; p < c.pixels; p += tile) {
        const std::size_t n = std::min(tile, c.pixels - p);
        pairs.emplace_back(
            std::span<const std::uint8_t>(in + p * c.in_channels * 2, n * c.in_channels * 2),
            std::span<std::uint8_t>(out + p * c.out_channels * 2, n * c.out_channels * 2));
      }
      cms::transform_apply_buffer_pairs(*c.ours, color::SampleDepth::U16, std::move(pairs),
                                        c.in_channels, c.out_channels, false);
      break;
    }
    case Depth::F32:
      cms::transform_apply_strided(*c.ours, c.inf, c.in_channels, c.outf, c.out_channels, false);
      break;
  }
}

#ifdef AV_HAVE_LCMS2
void lcms_range(Case& c, cmsHTRANSFORM transform, std::size_t first, std::size_t n) {
  const auto count = static_cast<cmsUInt32Number>(n);
  switch (c.depth) {
    case Depth::U8:
      cmsDoTransform(transform, c.in8.data() + first * c.in_channels,
                     c.lout8.data() + first * c.out_channels, count);
      break;
    case Depth::U16:
      cmsDoTransform(transform, c.in16.data() + first * c.in_channels,
                     c.lout16.data() + first * c.out_channels, count);
      break;
    case Depth::F32:
      cmsDoTransform(transform, c.inf.data() + first * c.in_channels,
                     c.loutf.data() + first * c.out_channels, count);
      break;
  }
}

void run_lcms(Case& c, std::size_t threads, cmsHTRANSFORM transform);

void run_lcms(Case& c, std::size_t threads) {
  run_lcms(c, threads, c.lcms);
}

void run_lcms(Case& c, std::size_t threads, cmsHTRANSFORM transform) {
  if (threads <= 1) {
    lcms_range(c, transform, 0, c.pixels);
    return;
  }
  std::vector<std::thread> pool;
  const std::size_t per = (c.pixels + threads - 1) / threads;
  for (std::size_t t = 0; t < threads; ++t) {
    const std::size_t first = t * per;
    if (first >= c.pixels) break;
    const std::size_t n = std::min(per, c.pixels - first);
    pool.emplace_back([&c, transform, first, n] { lcms_range(c, transform, first, n); });
  }
  for (auto& th : pool) th.join();
}

// Largest difference of the two results, in 8-bit steps.
double compare(Case& c) {
  double worst = 0.0;
  switch (c.depth) {
    case Depth::U8:
      for (std::size_t i = 0; i < c.out8.size(); ++i)
        worst = std::max(worst, std::fabs(double(c.out8[i]) - double(c.lout8[i])));
      break;
    case Depth::U16:
      for (std::size_t i = 0; i < c.out16.size(); ++i)
        worst = std::max(worst, std::fabs(double(c.out16[i]) - double(c.lout16[i])) / 257.0);
      break;
    case Depth::F32:
      // Ours is unit-encoded Lab; lcms2 gives L 0..100 and a, b around 0.
      for (std::size_t p = 0; p < c.pixels; ++p) {
        const float* o = &c.outf[3 * p];
        const float* l = &c.loutf[3 * p];
        const double lu[3] = {l[0] / 100.0, (l[1] + 128.0) / 255.0, (l[2] + 128.0) / 255.0};
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(o[k] - lu[k]) * 255.0);
      }
      break;
  }
  return worst;
}
#endif

void BM_Ours(benchmark::State& state, Case* c, std::size_t threads) {
  core::PoolLimit limit(threads);
  for (auto _ : state) {
    run_ours(*c);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->pixels));
}

void BM_OursBuild(benchmark::State& state, Case* c) {
  for (auto _ : state) {
    auto t = cms::transform_new(c->src_profile, c->dst_profile, c->flags);
    benchmark::DoNotOptimize(t);
  }
}

#ifdef AV_HAVE_LCMS2
void BM_Lcms(benchmark::State& state, Case* c, std::size_t threads) {
  for (auto _ : state) {
    run_lcms(*c, threads);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->pixels));
}

void BM_LcmsBuild(benchmark::State& state, Case* c) {
  for (auto _ : state) {
    cmsHTRANSFORM t = cmsCreateTransform(c->lsrc, c->lin, c->ldst, c->lout, c->lintent, c->lflags);
    benchmark::DoNotOptimize(t);
    cmsDeleteTransform(t);
  }
}
#endif

// Keeps the throughput and time of every run for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate, seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rate[name] = it->second.value;
      seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
};

std::string find(const std::map<std::string, double>& m, const std::string& prefix) {
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0) return k;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const auto srgb = builtin_bytes(cms::BuiltinProfile::Srgb);
  const auto lab = builtin_bytes(cms::BuiltinProfile::LabD50);
  const auto coated = builtin_bytes(cms::BuiltinProfile::CoatedCmyk);
  const auto wide = wide_gamut_bytes();

  auto add = [](Case c) { cases().push_back(std::move(c)); };
  {
    Case c;
    c.name = "rgb8_to_cmyk8_perceptual";
    c.src_icc = srgb, c.dst_icc = coated, c.flags = 0x00100;
    c.depth = Depth::U8, c.in_channels = 3, c.out_channels = 4, c.pixels = 1u << 24;
#ifdef AV_HAVE_LCMS2
    c.lin = TYPE_RGB_8, c.lout = TYPE_CMYK_8;
#endif
    add(std::move(c));
  }
  {
    Case c;
    c.name = "rgb8_to_cmyk8_relative_bpc";
    c.src_icc = srgb, c.dst_icc = coated, c.flags = 0x10101;
    c.depth = Depth::U8, c.in_channels = 3, c.out_channels = 4, c.pixels = 1u << 24;
#ifdef AV_HAVE_LCMS2
    c.lin = TYPE_RGB_8, c.lout = TYPE_CMYK_8;
#endif
    add(std::move(c));
  }
  {
    Case c;
    c.name = "cmyk8_to_srgb8";
    c.src_icc = coated, c.dst_icc = srgb, c.flags = 0x10101;
    c.depth = Depth::U8, c.in_channels = 4, c.out_channels = 3, c.pixels = 1u << 22;
#ifdef AV_HAVE_LCMS2
    c.lin = TYPE_CMYK_8, c.lout = TYPE_RGB_8;
#endif
    add(std::move(c));
  }
  {
    Case c;
    c.name = "rgbf_to_labf";
    c.src_icc = srgb, c.dst_icc = lab, c.flags = 0x10101;
    c.depth = Depth::F32, c.in_channels = 3, c.out_channels = 3, c.pixels = 1u << 20;
    c.matrix_shaper = true;
#ifdef AV_HAVE_LCMS2
    c.lin = TYPE_RGB_FLT, c.lout = TYPE_Lab_FLT;
#endif
    add(std::move(c));
  }
  if (!wide.empty()) {
    Case c;
    c.name = "srgb16_to_widegamut16";
    c.src_icc = srgb, c.dst_icc = wide, c.flags = 0x10101;
    c.depth = Depth::U16, c.in_channels = 3, c.out_channels = 3, c.pixels = 1u << 22;
    c.matrix_shaper = true;
#ifdef AV_HAVE_LCMS2
    c.lin = TYPE_RGB_16, c.lout = TYPE_RGB_16;
#endif
    add(std::move(c));
  }

  for (Case& c : cases()) {
    prepare(c);
    run_ours(c);
#ifdef AV_HAVE_LCMS2
    run_lcms(c, kThreads, c.lcms_exact);
    c.max_diff_exact = compare(c);
    run_lcms(c, 1);
    c.max_diff = compare(c);
#endif
  }

  for (Case& c : cases()) {
    benchmark::RegisterBenchmark((c.name + "/ours/1").c_str(), BM_Ours, &c, std::size_t{1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#ifdef AV_HAVE_LCMS2
    benchmark::RegisterBenchmark((c.name + "/lcms2/1").c_str(), BM_Lcms, &c, std::size_t{1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
    benchmark::RegisterBenchmark((c.name + "/ours/16").c_str(), BM_Ours, &c, kThreads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#ifdef AV_HAVE_LCMS2
    benchmark::RegisterBenchmark((c.name + "/lcms2/16").c_str(), BM_Lcms, &c, kThreads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
    benchmark::RegisterBenchmark((c.name + "/ours/build").c_str(), BM_OursBuild, &c)
        ->Unit(benchmark::kMillisecond);
#ifdef AV_HAVE_LCMS2
    benchmark::RegisterBenchmark((c.name + "/lcms2/build").c_str(), BM_LcmsBuild, &c)
        ->Unit(benchmark::kMillisecond);
#endif
  }

  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  int lcms_version = 0;
#ifdef AV_HAVE_LCMS2
  lcms_version = cmsGetEncodedCMMversion();
#endif
  std::printf(
      "\nPixels per second (millions), ours against Little CMS %d on the same buffers;\n"
      "build times in ms; largest difference in 8-bit steps against lcms2 as timed\n"
      "and against lcms2 without optimisation (its exact evaluation).\n\n",
      lcms_version);
  std::printf("%-28s %7s %10s %10s %7s %10s %10s %9s %9s  %s\n", "case", "threads", "ours", "lcms2",
              "ratio", "build", "lcms2", "diff", "diff", "pair");
  std::printf("%-28s %7s %10s %10s %7s %10s %10s %9s %9s\n", "", "", "Mpx/s", "Mpx/s", "",
              "ours ms", "ms", "timed", "exact");
  auto ms = [&](const std::string& name) {
    const std::string k = find(reporter.seconds, name);
    return k.empty() ? 0.0 : reporter.seconds[k] * 1e3;
  };
  for (const Case& c : cases()) {
    for (const char* th : {"1", "16"}) {
      const std::string o = find(reporter.rate, c.name + "/ours/" + th);
      const std::string l = find(reporter.rate, c.name + "/lcms2/" + th);
      const double ro = o.empty() ? 0 : reporter.rate[o] / 1e6;
      const double rl = l.empty() ? 0 : reporter.rate[l] / 1e6;
      std::printf("%-28s %7s %10.1f %10.1f %7.2f %10.3f %10.3f %9.3f %9.3f  %s\n", c.name.c_str(),
                  th, ro, rl, rl > 0 ? ro / rl : 0.0, ms(c.name + "/ours/build"),
                  ms(c.name + "/lcms2/build"), c.max_diff, c.max_diff_exact,
                  c.matrix_shaper ? "matrix-shaper" : "LUT");
    }
  }
#ifdef AV_HAVE_LCMS2
  for (Case& c : cases()) {
    cmsDeleteTransform(c.lcms);
    cmsDeleteTransform(c.lcms_exact);
    cmsCloseProfile(c.lsrc);
    cmsCloseProfile(c.ldst);
  }
#endif
  return 0;
}
