// Decoding speed of the raster codecs against the reference libraries, on
// deterministic photo-like images (noise, blur and a gradient):
//   PNG decode (RGB8 and RGBA16) against libpng's simplified reading API,
//   orientation 6 and 3 of an RGBA8 image against a plain transpose or
//   reverse copy and against memcpy.
// Before any timing counts, the decoded pixels must equal the reference's
// byte for byte. After the runs a table prints ours / reference ratios.
// AV_BENCH_SCALE (default 1) divides both sides of every image.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codecs/decode.h"
#include "photo_like.h"
#include "codecs/orientation.h"

namespace {

using namespace av::codecs;

struct PngCase {
  std::string name;
  std::vector<std::uint8_t> file;
  png_uint_32 format = 0;
  std::size_t raw_bytes = 0;
};

std::vector<PngCase>& png_cases() {
  static std::vector<PngCase> cases;
  return cases;
}

PngCase make_png_case(const std::string& name, std::uint32_t w, std::uint32_t h, bool sixteen) {
  PngCase c;
  c.name = name;
  const std::uint32_t channels = sixteen ? 4 : 3;
  auto samples = av::bench::photo_like(w, h, channels);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = sixteen ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_RGB;
  c.format = image.format;
  std::vector<std::uint8_t> raw;
  if (sixteen) {
    // libpng's simplified API premultiplies 16-bit colour by alpha when it
    // reads; an opaque alpha keeps its output comparable byte for byte.
    for (std::size_t i = 3; i < samples.size(); i += 4) samples[i] = 65535;
    raw.resize(samples.size() * 2);
    std::memcpy(raw.data(), samples.data(), raw.size());
  } else {
    raw.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) raw[i] = static_cast<std::uint8_t>(samples[i] >> 8);
  }
  c.raw_bytes = raw.size();
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr);
  c.file.resize(size);
  if (!png_image_write_to_memory(&image, c.file.data(), &size, 0, raw.data(), 0, nullptr)) {
    std::fprintf(stderr, "cannot encode the %s fixture: %s\n", name.c_str(), image.message);
    std::exit(1);
  }
  c.file.resize(size);
  return c;
}

std::vector<std::uint8_t> libpng_decode(const PngCase& c) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, c.file.data(), c.file.size());
  image.format = c.format;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  png_image_free(&image);
  return out;
}

void BM_PngOurs(benchmark::State& state, const PngCase* c) {
  for (auto _ : state) {
    auto r = decode_image(ImageFormat::Png, c->file, kDefaultDecodeLimits);
    benchmark::DoNotOptimize(r.value().pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->raw_bytes));
}

void BM_PngLibpng(benchmark::State& state, const PngCase* c) {
  for (auto _ : state) {
    auto px = libpng_decode(*c);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->raw_bytes));
}

// --- Orientation.

DecodedImage& orient_source() {
  static DecodedImage image = [] {
    const std::uint32_t side = 10000 / av::bench::scale();
    std::vector<std::uint8_t> px(std::size_t{side} * side * 4);
    std::uint32_t s = 1;
    for (auto& b : px) b = static_cast<std::uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
    return DecodedImage::from_raw(side, side, ChannelLayout::Rgba, SampleFormat::U8, std::move(px))
        .value();
  }();
  return image;
}

// Plain references: every output pixel read from its source position.
std::vector<std::uint8_t> plain_orient(const DecodedImage& im, int o) {
  const std::size_t w = im.width, h = im.height;
  std::vector<std::uint8_t> out(im.pixels.size());
  const auto* in = reinterpret_cast<const std::uint32_t*>(im.pixels.data());
  auto* dst = reinterpret_cast<std::uint32_t*>(out.data());
  if (o == 6) {
    for (std::size_t y = 0; y < w; ++y) {
      for (std::size_t x = 0; x < h; ++x) dst[y * h + x] = in[(h - 1 - x) * w + y];
    }
  } else {
    const std::size_t n = w * h;
    for (std::size_t i = 0; i < n; ++i) dst[i] = in[n - 1 - i];
  }
  return out;
}

void BM_OrientOurs(benchmark::State& state, int o) {
  DecodedImage& src = orient_source();
  for (auto _ : state) {
    state.PauseTiming();
    DecodedImage copy = src;
    state.ResumeTiming();
    auto r = apply_orientation(std::move(copy), static_cast<std::uint16_t>(o));
    benchmark::DoNotOptimize(r.value().pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.pixels.size()));
}

void BM_OrientPlain(benchmark::State& state, int o) {
  DecodedImage& src = orient_source();
  for (auto _ : state) {
    auto out = plain_orient(src, o);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.pixels.size()));
}

void BM_Memcpy(benchmark::State& state) {
  DecodedImage& src = orient_source();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(src.pixels.size());
    std::memcpy(out.data(), src.pixels.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.pixels.size()));
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds, cpu_seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
      seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / unit;
      cpu_seconds[r.benchmark_name()] = r.GetAdjustedCPUTime() / unit;
    }
  }
};

bool gate(const std::string& what, const std::vector<std::uint8_t>& ours,
          const std::vector<std::uint8_t>& ref) {
  if (ours == ref) return true;
  std::fprintf(stderr, "GATE FAILED: %s differs from the reference\n", what.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t k = av::bench::scale();
  png_cases().push_back(make_png_case("png_rgb8", 8000 / k, 6000 / k, false));
  png_cases().push_back(make_png_case("png_rgba16", 8000 / k, 6000 / k, true));
  bool ok = true;
  for (const PngCase& c : png_cases()) {
    ok = gate(c.name, decode_image(ImageFormat::Png, c.file, kDefaultDecodeLimits).value().pixels,
              libpng_decode(c)) && ok;
  }
  for (int o : {6, 3}) {
    ok = gate("orientation " + std::to_string(o),
              apply_orientation(orient_source(), static_cast<std::uint16_t>(o)).value().pixels,
              plain_orient(orient_source(), o)) && ok;
  }
  if (!ok) return 1;

  for (const PngCase& c : png_cases()) {
    benchmark::RegisterBenchmark(("ours/" + c.name).c_str(), BM_PngOurs, &c)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ref/" + c.name).c_str(), BM_PngLibpng, &c)->Unit(benchmark::kMillisecond);
  }
  for (int o : {6, 3}) {
    const std::string name = "orient" + std::to_string(o);
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), BM_OrientOurs, o)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("ref/" + name).c_str(), BM_OrientPlain, o)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RegisterBenchmark("ref/memcpy", BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // PNG decoding runs on one thread on both sides: its CPU time is compared,
  // which a busy machine disturbs less than wall time. The orientation runs
  // on the pool, so wall time counts there.
  auto time_of = [&](const std::string& prefix) {
    const auto& table = prefix.find("/png_") != std::string::npos ? reporter.cpu_seconds
                                                                  : reporter.seconds;
    for (const auto& [name, s] : table) {
      if (name.rfind(prefix, 0) == 0) return s;
    }
    return 0.0;
  };
  std::printf("\n%-16s %12s %12s %8s\n", "case", "ours (s)", "ref (s)", "ratio");
  for (const std::string name : {"png_rgb8", "png_rgba16", "orient6", "orient3"}) {
    const double ours = time_of("ours/" + name), ref = time_of("ref/" + name);
    if (ours > 0 && ref > 0) std::printf("%-16s %12.4f %12.4f %8.3f\n", name.c_str(), ours, ref, ours / ref);
  }
  const double mem = time_of("ref/memcpy");
  for (const std::string name : {"orient6", "orient3"}) {
    const double ours = time_of("ours/" + name);
    if (ours > 0 && mem > 0) std::printf("%-16s %12.4f %12.4f %8.3f  (vs memcpy)\n", name.c_str(), ours, mem, ours / mem);
  }
  benchmark::Shutdown();
  return 0;
}
