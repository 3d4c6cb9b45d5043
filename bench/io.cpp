// Opening and exporting documents against the plain libraries, in one run:
//   open an 8000 x 6000 PNG and JPEG as a document vs decoding the same bytes
//   with libpng's simplified API and libjpeg;
//   export a 20-layer 4096 x 4096 document to PNG and JPEG vs flattening alone
//   plus the plain library encoder;
//   a PDF page imported at 300 ppi vs `pdftoppm -r 300` on the same page.
// After the runs a table prints ours / reference ratios.
// AV_BENCH_SCALE (default 1) divides both sides of every image.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "codecs/decode.h"
#include "codecs/encode.h"
#include "codecs/image.h"
#include "doc/document.h"
#include "io/export_dispatch.h"
#include "io/export_flatten.h"
#include "io/import_dispatch.h"
#include "photo_like.h"
#include "plain_jpeg.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace {

using namespace av;
using Bytes = std::vector<std::uint8_t>;

codecs::DecodedImage photo_rgb8(std::uint32_t w, std::uint32_t h) {
  const std::vector<std::uint16_t> samples = bench::photo_like(w, h, 3);
  Bytes px(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    px[i] = static_cast<std::uint8_t>(samples[i] >> 5);
  return codecs::DecodedImage::from_raw(w, h, codecs::ChannelLayout::Rgb, codecs::SampleFormat::U8,
                                        std::move(px))
      .value();
}

struct Files {
  Bytes png, jpeg;
  doc::Document layered;
  std::string pdf_path;
};

Files& files() {
  static Files f;
  return f;
}

Bytes libpng_decode(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  image.format = PNG_FORMAT_RGB;
  Bytes out(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
  png_image_free(&image);
  return out;
}

Bytes libjpeg_decode(const Bytes& file) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const std::size_t row = std::size_t{cinfo.output_width} * cinfo.output_components;
  Bytes out(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = out.data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

Bytes libpng_encode(const codecs::DecodedImage& im) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = im.width;
  image.height = im.height;
  image.format = codecs::has_alpha(im.layout) ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, im.pixels.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, im.pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Twenty opaque pixel layers, each a band of its own colour over a shared
// photo-like base, with varied opacities and blend modes.
doc::Document layered_document(std::int32_t side) {
  doc::Document d =
      doc::document_new("bench", side, side, color::ColorMode::Rgb, color::SampleDepth::U8);
  const codecs::DecodedImage base =
      photo_rgb8(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side));
  const codecs::DecodedImage base_rgba =
      base.convert(codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8);
  raster::Surface bottom = raster::surface_from_interleaved_region(
      {color::ColorMode::Rgb, color::SampleDepth::U8, true}, {0, 0, side, side}, base_rgba.pixels);
  d.layers.emplace_back(doc::LayerContent(std::move(bottom)));
  for (int i = 1; i < 20; ++i) {
    raster::Surface s = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
    const std::vector<float> colour = {static_cast<float>(i) / 20.0f, 0.5f,
                                       1.0f - static_cast<float>(i) / 20.0f, 1.0f};
    const std::int32_t y0 = side * (i - 1) / 20;
    raster::surface_fill_rect(s, {0, y0, side, std::min(side, y0 + side / 4)}, colour);
    doc::Layer layer{doc::LayerContent(std::move(s))};
    layer.opacity = 0.6f;
    layer.blend = i % 2 ? color::BlendMode::Multiply : color::BlendMode::Normal;
    d.layers.push_back(std::move(layer));
  }
  return d;
}

void BM_OpenOurs(benchmark::State& state, const Bytes* file, const char* name) {
  for (auto _ : state) {
    auto r = io::import_document(name, *file, io::ImportProgress::none());
    benchmark::DoNotOptimize(r);
  }
}
// The codecs' decoding alone: what the document step adds is the rest.
void BM_DecodeOnly(benchmark::State& state, const Bytes* file) {
  for (auto _ : state) benchmark::DoNotOptimize(codecs::decode_image_default_limits(*file));
}
void BM_OpenPng(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(libpng_decode(files().png));
}
void BM_OpenJpeg(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(libjpeg_decode(files().jpeg));
}
void BM_ExportOurs(benchmark::State& state, const char* path) {
  for (auto _ : state) benchmark::DoNotOptimize(io::export_document(files().layered, path, {}));
}
void BM_ExportRef(benchmark::State& state, bool jpeg) {
  for (auto _ : state) {
    std::vector<std::string> warnings;
    const codecs::DecodedImage flat = io::flatten_to_image(files().layered, warnings).value();
    benchmark::DoNotOptimize(jpeg ? bench::plain_jpeg_encode(flat) : libpng_encode(flat));
  }
}
void BM_PdfOurs(benchmark::State& state) {
  std::ifstream in(files().pdf_path, std::ios::binary);
  const Bytes pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state)
    benchmark::DoNotOptimize(io::import_document("page.pdf", pdf, io::ImportProgress::none()));
}
void BM_PdfPoppler(benchmark::State& state) {
  const std::string out = (std::filesystem::path(files().pdf_path).parent_path() / "ref").string();
  const std::string command = "pdftoppm -r 300 -singlefile " + files().pdf_path + " " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
  }
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      seconds[r.benchmark_name()] =
          r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t k = bench::scale();
  const codecs::DecodedImage photo = photo_rgb8(8000 / k, 6000 / k);
  files().png = codecs::encode_image(photo, codecs::ImageFormat::Png, {}).value();
  files().jpeg = codecs::encode_image(photo, codecs::ImageFormat::Jpeg, {}).value();
  files().layered = layered_document(static_cast<std::int32_t>(4096 / k));
  // The PDF page: our own writer's page of the photo at 72 ppi, so that 300
  // ppi renders it about four times larger on each side.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_io_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    doc::Document page = doc::document_new("page", 600 / static_cast<std::int32_t>(k),
                                           800 / static_cast<std::int32_t>(k),
                                           color::ColorMode::Rgb, color::SampleDepth::U8);
    const codecs::DecodedImage small =
        photo_rgb8(600 / k, 800 / k).convert(codecs::ChannelLayout::Rgba, codecs::SampleFormat::U8);
    page.layers.emplace_back(doc::LayerContent(raster::surface_from_interleaved_region(
        {color::ColorMode::Rgb, color::SampleDepth::U8, true},
        {0, 0, static_cast<std::int32_t>(small.width), static_cast<std::int32_t>(small.height)},
        small.pixels)));
    const Bytes pdf = io::export_document(page, "page.pdf", {}).value().bytes;
    files().pdf_path = (dir / "page.pdf").string();
    std::ofstream(files().pdf_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  }
  const bool have_pdftoppm = std::system("command -v pdftoppm >/dev/null 2>&1") == 0;

  auto ms = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  ms(benchmark::RegisterBenchmark("ours/open_png", BM_OpenOurs, &files().png, "photo.png"));
  ms(benchmark::RegisterBenchmark("ref/open_png", BM_OpenPng));
  ms(benchmark::RegisterBenchmark("decode/open_png", BM_DecodeOnly, &files().png));
  ms(benchmark::RegisterBenchmark("ours/open_jpeg", BM_OpenOurs, &files().jpeg, "photo.jpg"));
  ms(benchmark::RegisterBenchmark("ref/open_jpeg", BM_OpenJpeg));
  ms(benchmark::RegisterBenchmark("decode/open_jpeg", BM_DecodeOnly, &files().jpeg));
  ms(benchmark::RegisterBenchmark("ours/export_png", BM_ExportOurs, "out.png"));
  ms(benchmark::RegisterBenchmark("ref/export_png", BM_ExportRef, false));
  ms(benchmark::RegisterBenchmark("ours/export_jpeg", BM_ExportOurs, "out.jpg"));
  ms(benchmark::RegisterBenchmark("ref/export_jpeg", BM_ExportRef, true));
  ms(benchmark::RegisterBenchmark("ours/pdf_page", BM_PdfOurs));
  if (have_pdftoppm) ms(benchmark::RegisterBenchmark("ref/pdf_page", BM_PdfPoppler));

  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time_of = [&](const std::string& name) {
    for (const auto& [n, s] : reporter.seconds) {
      if (n.rfind(name, 0) == 0) return s;
    }
    return 0.0;
  };
  std::printf("\n%-14s %12s %12s %8s\n", "case", "ours (s)", "ref (s)", "ratio");
  for (const std::string name :
       {"open_png", "open_jpeg", "export_png", "export_jpeg", "pdf_page"}) {
    const double ours = time_of("ours/" + name), ref = time_of("ref/" + name);
    if (ours > 0 && ref > 0)
      std::printf("%-14s %12.4f %12.4f %8.3f\n", name.c_str(), ours, ref, ours / ref);
  }
  for (const std::string name : {"open_png", "open_jpeg"}) {
    const double ours = time_of("ours/" + name), decode = time_of("decode/" + name);
    if (ours > 0 && decode > 0) {
      std::printf("%-14s %12.4f %12.4f %8.3f  (vs the codecs' decoding alone)\n", name.c_str(),
                  ours, decode, ours / decode);
    }
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
