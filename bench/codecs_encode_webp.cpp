// Lossy WebP: our VP8 encoder against libwebp's encoder in-process, on a
// deterministic photo-like RGB image, at qualities 50, 75 and 90. Both
// files must decode through libwebp before any timing counts. After the
// runs a table prints time, size and PSNR of both sides, the time ratio,
// and libwebp's PSNR at the size our file has (libwebp's quality searched
// until its file is as large): the quality goal is a gap within 1 dB.
// AV_BENCH_SCALE (default 1) divides both sides of the image.
#include <benchmark/benchmark.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "codecs/encode.h"
#include "photo_like.h"

namespace {

using namespace av::codecs;

constexpr int kQualities[] = {50, 75, 90};

const DecodedImage& source() {
  static const DecodedImage image = [] {
    const std::uint32_t w = 2048 / av::bench::scale(), h = 1536 / av::bench::scale();
    const auto samples = av::bench::photo_like(w, h, 3);
    std::vector<std::uint8_t> px(samples.size());
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(samples[i] >> 8);
    return DecodedImage::from_raw(w, h, ChannelLayout::Rgb, SampleFormat::U8, px).value();
  }();
  return image;
}

std::vector<std::uint8_t> ours(int quality) {
  EncodeOptions o;
  o.lossless = false;
  o.webp_quality = static_cast<std::uint8_t>(quality);
  o.write_metadata = false;
  o.embed_icc = false;
  return encode_image(source(), ImageFormat::WebP, o).value();
}

std::vector<std::uint8_t> libwebp(float quality) {
  const DecodedImage& s = source();
  std::uint8_t* out = nullptr;
  const std::size_t n =
      WebPEncodeRGB(s.pixels.data(), static_cast<int>(s.width), static_cast<int>(s.height),
                    static_cast<int>(s.width * 3), quality, &out);
  std::vector<std::uint8_t> file(out, out + n);
  WebPFree(out);
  return file;
}

// PSNR over RGB of the file decoded by libwebp; a negative value when
// libwebp refuses it (the gate).
double psnr(const std::vector<std::uint8_t>& file) {
  const DecodedImage& s = source();
  int w = 0, h = 0;
  std::uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &w, &h);
  if (!rgb || w != static_cast<int>(s.width) || h != static_cast<int>(s.height)) {
    WebPFree(rgb);
    return -1;
  }
  double se = 0;
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const double d = double(s.pixels[i]) - rgb[i];
    se += d * d;
  }
  WebPFree(rgb);
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(s.pixels.size()) / se);
}

// libwebp's PSNR at our file's size: its quality bisected until its file
// size brackets ours, the PSNR interpolated between the two ends.
double libwebp_psnr_at_size(std::size_t size) {
  float lo = 0, hi = 100;
  auto lo_file = libwebp(lo), hi_file = libwebp(hi);
  if (size <= lo_file.size()) return psnr(lo_file);
  if (size >= hi_file.size()) return psnr(hi_file);
  for (int i = 0; i < 10; ++i) {
    const float mid = (lo + hi) / 2;
    auto f = libwebp(mid);
    (f.size() < size ? lo : hi) = mid;
    (f.size() < size ? lo_file : hi_file) = std::move(f);
  }
  const double pl = psnr(lo_file), ph = psnr(hi_file);
  const double t = double(size - lo_file.size()) / double(hi_file.size() - lo_file.size());
  return pl + t * (ph - pl);
}

void BM_Ours(benchmark::State& state, int quality) {
  for (auto _ : state) benchmark::DoNotOptimize(ours(quality));
}
void BM_Libwebp(benchmark::State& state, int quality) {
  for (auto _ : state) benchmark::DoNotOptimize(libwebp(static_cast<float>(quality)));
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> cpu_seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      cpu_seconds[r.benchmark_name()] =
          r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  struct Row {
    std::size_t ours_size, ref_size;
    double ours_psnr, ref_psnr, ref_psnr_at_size;
  };
  std::map<int, Row> rows;
  for (int q : kQualities) {
    const auto a = ours(q), b = libwebp(static_cast<float>(q));
    Row r{a.size(), b.size(), psnr(a), psnr(b), 0};
    if (r.ours_psnr < 0 || r.ref_psnr < 0) {
      std::fprintf(stderr, "GATE FAILED: quality %d does not decode through libwebp\n", q);
      return 1;
    }
    r.ref_psnr_at_size = libwebp_psnr_at_size(a.size());
    rows[q] = r;
  }
  for (int q : kQualities) {
    const std::string n = "q" + std::to_string(q);
    benchmark::RegisterBenchmark(("ours/" + n).c_str(), BM_Ours, q)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ref/" + n).c_str(), BM_Libwebp, q)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time_of = [&](const std::string& prefix) {
    for (const auto& [name, s] : reporter.cpu_seconds) {
      if (name.rfind(prefix, 0) == 0) return s;
    }
    return 0.0;
  };
  std::printf("\n%-5s %10s %10s %7s %10s %10s %9s %9s %12s %8s\n", "case", "ours (s)", "ref (s)",
              "ratio", "ours (B)", "ref (B)", "ours dB", "ref dB", "ref dB @size", "gap dB");
  for (int q : kQualities) {
    const std::string n = "q" + std::to_string(q);
    const double a = time_of("ours/" + n), b = time_of("ref/" + n);
    const Row& r = rows[q];
    std::printf("%-5s %10.4f %10.4f %7.3f %10zu %10zu %9.2f %9.2f %12.2f %8.2f\n", n.c_str(), a, b,
                b > 0 ? a / b : 0.0, r.ours_size, r.ref_size, r.ours_psnr, r.ref_psnr,
                r.ref_psnr_at_size, r.ref_psnr_at_size - r.ours_psnr);
  }
  benchmark::Shutdown();
  return 0;
}
