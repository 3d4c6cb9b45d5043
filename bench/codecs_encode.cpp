// Encoding speed of the raster writers against the reference libraries, on
// the photo-like images of the decode benchmark:
//   PNG (RGB8) at default compression with 1 and 16 threads against libpng's
//   simplified writer at its default level 6, in memory (goal: 16 threads
//   at least 6x libpng single-threaded, size within +2 %);
//   JPEG (RGB8, quality 90, 4:2:0) against libjpeg-turbo's plain API at the
//   same settings (goal: at most 1.1x).
// Before any timing counts, every output must decode back through the
// reference decoder (libpng: the same pixels; libjpeg: the same size).
// AV_BENCH_SCALE (default 1) divides both sides of every image.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "plain_jpeg.h"
#include "codecs/codecs/writers_internal.h"
#include "codecs/encode.h"
#include "photo_like.h"

namespace {

using namespace av::codecs;

const DecodedImage& photo() {
  static const DecodedImage image = [] {
    const std::uint32_t w = 4000 / av::bench::scale(), h = 3000 / av::bench::scale();
    const auto samples = av::bench::photo_like(w, h, 3);
    std::vector<std::uint8_t> px(samples.size());
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(samples[i] >> 8);
    return DecodedImage::from_raw(w, h, ChannelLayout::Rgb, SampleFormat::U8, std::move(px)).value();
  }();
  return image;
}

unsigned g_threads = 1;
unsigned bench_threads() { return g_threads; }

std::vector<std::uint8_t> ours_png(unsigned threads) {
  g_threads = threads;
  return encode_image(photo(), ImageFormat::Png, EncodeOptions{}).value();
}

std::vector<std::uint8_t> libpng_encode() {
  const DecodedImage& im = photo();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = im.width;
  image.height = im.height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, im.pixels.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, im.pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> libpng_decode(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) out.clear();
  png_image_free(&image);
  return out;
}

std::vector<std::uint8_t> ours_jpeg() {
  return encode_image(photo(), ImageFormat::Jpeg, EncodeOptions{}).value();
}

std::vector<std::uint8_t> turbo_jpeg() { return av::bench::plain_jpeg_encode(photo()); }

// The width and height libjpeg reads back, or 0 x 0.
std::pair<std::uint32_t, std::uint32_t> turbo_decode_size(const std::vector<std::uint8_t>& file) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  std::vector<std::uint8_t> row(std::size_t{cinfo.output_width} * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  const std::pair<std::uint32_t, std::uint32_t> out{cinfo.output_width, cinfo.output_height};
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

std::map<std::string, std::size_t>& sizes() {
  static std::map<std::string, std::size_t> s;
  return s;
}

void BM_PngOurs(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ours_png(threads).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photo().pixels.size()));
}
void BM_PngLibpng(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(libpng_encode().data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photo().pixels.size()));
}
void BM_JpegOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ours_jpeg().data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photo().pixels.size()));
}
void BM_JpegTurbo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(turbo_jpeg().data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photo().pixels.size()));
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    const auto find = [&](const std::string& name) {
      const auto it = seconds_.find(name);
      return it == seconds_.end() ? 0.0 : it->second;
    };
    const double ref = find("BM_PngLibpng/real_time");
    std::printf("\nPNG encode, speed-up over libpng level 6 single-threaded (goal at 16 threads: >= 6x)\n");
    for (int t : {1, 16}) {
      const double ours = find("BM_PngOurs/" + std::to_string(t) + "/real_time");
      if (ours > 0 && ref > 0) std::printf("  %2d threads  %6.2fx\n", t, ref / ours);
    }
    const double libpng_size = static_cast<double>(sizes()["png_libpng"]);
    for (int t : {1, 16}) {
      const double s = static_cast<double>(sizes()["png_ours_" + std::to_string(t)]);
      std::printf("  size at %2d threads vs libpng: %+.2f %% (goal <= +2 %%)\n", t,
                  (s / libpng_size - 1.0) * 100.0);
    }
    const double jo = find("BM_JpegOurs/real_time"), jt = find("BM_JpegTurbo/real_time");
    if (jo > 0 && jt > 0) {
      std::printf("JPEG encode q90 4:2:0, time as a multiple of libjpeg-turbo's plain API: %.3fx (goal <= 1.1x)\n",
                  jo / jt);
    }
    std::printf("  JPEG size vs libjpeg-turbo: %+.2f %%\n",
                (static_cast<double>(sizes()["jpeg_ours"]) / static_cast<double>(sizes()["jpeg_turbo"]) - 1.0) * 100.0);
  }

 private:
  std::map<std::string, double> seconds_;
};

bool gate(const std::string& what, bool ok) {
  if (!ok) std::fprintf(stderr, "GATE FAILED: %s\n", what.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  set_png_hardware_threads_hook(bench_threads);
  const DecodedImage& im = photo();
  bool ok = true;
  for (unsigned t : {1u, 16u}) {
    const auto file = ours_png(t);
    sizes()["png_ours_" + std::to_string(t)] = file.size();
    ok = gate("PNG with " + std::to_string(t) + " threads decodes back through libpng",
              libpng_decode(file) == im.pixels) && ok;
  }
  const auto ref_png = libpng_encode();
  sizes()["png_libpng"] = ref_png.size();
  ok = gate("libpng's PNG decodes back", libpng_decode(ref_png) == im.pixels) && ok;
  const auto jpeg = ours_jpeg(), turbo = turbo_jpeg();
  sizes()["jpeg_ours"] = jpeg.size();
  sizes()["jpeg_turbo"] = turbo.size();
  ok = gate("JPEG decodes back through libjpeg", turbo_decode_size(jpeg) == std::pair{im.width, im.height}) && ok;
  if (!ok) return 1;

  benchmark::RegisterBenchmark("BM_PngOurs", BM_PngOurs)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_PngLibpng", BM_PngLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_JpegOurs", BM_JpegOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_JpegTurbo", BM_JpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime();
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
