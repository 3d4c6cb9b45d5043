// Region reads, writes and fills of a 4096x4096 RGBA surface at each sample
// depth, and its depth conversion, side by side with memcpy of the same byte count in the same run:
// memcpy is the physical limit of moving those bytes, and the summary at the
// end prints each operation's time as a multiple of it.

#include <benchmark/benchmark.h>

#include "bench_summary.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/convert.h"
#include "raster/region.h"
#include "raster/rgba_read.h"
#include "raster/surface.h"

using namespace av::raster;
using av::color::ColorMode;
using av::color::PixelFormat;
using av::color::Rect;
using av::color::SampleDepth;

namespace {

constexpr std::int32_t kSide = 4096;
constexpr Rect kWhole{0, 0, kSide, kSide};

struct Fixture {
  PixelFormat format;
  std::size_t bytes = 0;
  Surface surface;                   // holds every tile, none shared
  std::vector<std::uint8_t> flat;    // preallocated region buffer
  std::vector<std::uint8_t> src;     // memcpy source of the same size
  std::vector<std::uint8_t> stored;  // the surface's content, for writes
  std::vector<float> samples;        // reused f32 region buffer
  explicit Fixture(SampleDepth depth)
      : format{ColorMode::Rgb, depth, true}, surface(surface_new(format)) {
    bytes = static_cast<std::size_t>(kSide) * kSide * av::color::pixel_size(format);
    std::mt19937 rng(42);
    // Normalised content at every depth (F32 values in 0..1).
    std::vector<float> values(static_cast<std::size_t>(kSide) * kSide * 4);
    for (auto& v : values) v = static_cast<float>(rng() % 4096) / 4095.0f;
    surface_write_region_f32(surface, kWhole, values);
    stored = surface_read_region_bytes(surface, kWhole);
    samples.assign(values.size(), 0.0f);
    flat.assign(bytes, 1);
    src.assign(bytes, 2);
  }
};

Fixture& fixture(SampleDepth depth) {
  static std::map<SampleDepth, std::unique_ptr<Fixture>> all;
  auto& f = all[depth];
  if (!f) f = std::make_unique<Fixture>(depth);
  return *f;
}

SampleDepth depth_of(const benchmark::State& state) {
  return static_cast<SampleDepth>(state.range(0));
}

void set_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

void BM_Memcpy(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  for (auto _ : state) {
    std::memcpy(f.flat.data(), f.src.data(), f.bytes);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

void BM_ReadBytesInto(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  for (auto _ : state) {
    surface_read_region_bytes_into(f.surface, kWhole, f.flat);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

void BM_WriteBytesOwnedTiles(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  for (auto _ : state) {
    surface_write_region_interleaved(f.surface, kWhole, f.stored);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

// Unaligned, so every row segment is a partial tile row on both sides.
void BM_ReadBytesUnaligned(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  const Rect r{3, 5, kSide - 7, kSide - 2};
  for (auto _ : state) {
    surface_read_region_bytes_into(f.surface, r, f.flat);
    benchmark::ClobberMemory();
  }
  set_bytes(state, r.area() * av::color::pixel_size(f.format));
}

void BM_FillWholeTiles(benchmark::State& state) {
  const PixelFormat format{ColorMode::Rgb, depth_of(state), true};
  Surface s = surface_new(format);
  const float px[] = {0.2f, 0.4f, 0.6f, 1.0f};
  for (auto _ : state) {
    surface_fill_rect(s, kWhole, px);
    benchmark::ClobberMemory();
  }
  set_bytes(state, static_cast<std::size_t>(kSide) * kSide * av::color::pixel_size(format));
}

// Offset by one pixel: the edge tiles are written row by row, the inner
// ones become one shared solid tile.
void BM_FillUnaligned(benchmark::State& state) {
  const PixelFormat format{ColorMode::Rgb, depth_of(state), true};
  Surface s = surface_new(format);
  const Rect r{1, 1, kSide - 1, kSide - 1};
  const float px[] = {0.2f, 0.4f, 0.6f, 1.0f};
  surface_fill_rect(s, kWhole, px);
  for (auto _ : state) {
    surface_fill_rect(s, r, px);
    benchmark::ClobberMemory();
  }
  set_bytes(state, r.area() * av::color::pixel_size(format));
}

// Own samples as f32: the per-depth decode and encode loops.
void BM_ReadF32(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  for (auto _ : state) {
    surface_read_region_into(f.surface, kWhole, f.samples);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

void BM_WriteF32OwnedTiles(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  surface_read_region_into(f.surface, kWhole, f.samples);
  for (auto _ : state) {
    surface_write_region_f32(f.surface, kWhole, f.samples);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

// Straight RGBA reads (f32 and 8-bit) of the whole surface; counted as the
// stored bytes read.
void BM_ReadRgbaF32(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  std::vector<Rgba> out(static_cast<std::size_t>(kSide) * kSide);
  for (auto _ : state) {
    surface_read_region_rgba_f32(f.surface, kWhole, out);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

void BM_ReadRgba8(benchmark::State& state) {
  Fixture& f = fixture(depth_of(state));
  std::vector<Rgba8> out(static_cast<std::size_t>(kSide) * kSide);
  for (auto _ : state) {
    surface_read_region_rgba_into(f.surface, kWhole, out);
    benchmark::ClobberMemory();
  }
  set_bytes(state, f.bytes);
}

// Whole-surface depth change of the RGBA U8 surface to F32 and of the F32
// one back to U8. Counted as the F32 side's bytes, so they are compared
// with memcpy of that many bytes (the F32 group of the summary).
void BM_ConvertU8ToF32(benchmark::State& state) {
  Fixture& f = fixture(SampleDepth::U8);
  const PixelFormat to{ColorMode::Rgb, SampleDepth::F32, true};
  for (auto _ : state) {
    Surface out = surface_convert_format(f.surface, to);
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state, f.bytes * 4);
}

void BM_ConvertF32ToU8(benchmark::State& state) {
  Fixture& f = fixture(SampleDepth::F32);
  const PixelFormat to{ColorMode::Rgb, SampleDepth::U8, true};
  for (auto _ : state) {
    Surface out = surface_convert_format(f.surface, to);
    benchmark::DoNotOptimize(out);
  }
  set_bytes(state, f.bytes);
}

#define DEPTHS ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_Memcpy) DEPTHS;
BENCHMARK(BM_ReadBytesInto) DEPTHS;
BENCHMARK(BM_ReadBytesUnaligned) DEPTHS;
BENCHMARK(BM_WriteBytesOwnedTiles) DEPTHS;
BENCHMARK(BM_FillWholeTiles) DEPTHS;
BENCHMARK(BM_FillUnaligned) DEPTHS;
BENCHMARK(BM_ReadF32) DEPTHS;
BENCHMARK(BM_WriteF32OwnedTiles) DEPTHS;
BENCHMARK(BM_ReadRgbaF32) DEPTHS;
BENCHMARK(BM_ReadRgba8) DEPTHS;
BENCHMARK(BM_ConvertU8ToF32)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertF32ToU8)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time and bytes so that the summary can relate them to
// memcpy of the same depth.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
      double bytes = 0;
      if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end())
        bytes = it->second.value * seconds;  // already divided by time
      results_[r.benchmark_name()] = {seconds, bytes};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    std::printf(
        "\nTime per byte as a multiple of memcpy's (1.0 = memcpy speed; goal for byte reads and "
        "writes: <= 2.0)\n");
    const char* depths[] = {"U8", "U16", "F32"};
    for (int d = 0; d < 3; ++d) {
      const std::string arg = "/" + std::to_string(d) + "/real_time";
      auto m = results_.find("BM_Memcpy" + arg);
      if (m == results_.end() || m->second.bytes <= 0) continue;
      const double memcpy_per_byte = m->second.seconds / m->second.bytes;
      std::printf("  %s (memcpy %.2f GB/s)\n", depths[d],
                  m->second.bytes / m->second.seconds / 1e9);
      for (const auto& [name, res] : results_) {
        if (name.size() < arg.size() ||
            name.compare(name.size() - arg.size(), arg.size(), arg) != 0)
          continue;
        if (name.rfind("BM_Memcpy", 0) == 0 || res.bytes <= 0) continue;
        std::printf("    %-28s %6.2fx\n", name.substr(3, name.size() - 3 - arg.size()).c_str(),
                    (res.seconds / res.bytes) / memcpy_per_byte);
      }
    }
  }

 private:
  struct Result {
    double seconds;
    double bytes;
  };
  std::map<std::string, Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
