// Saving and opening a native bundle against the tools that do the same
// work on the same bytes, in the same run: the save against
// `zstd -1 -T16 --zstd=wlog=17` of the raw distinct tiles plus
// `dd conv=fsync` of our bundle's size; the open against `zstd -d` plus a
// single-threaded `b3sum` of the same data. The document is 20 layers of
// 4096 x 4096 (AV_BENCH_SCALE divides the side): photo-like, flat, sparse,
// 16-bit and masked layers and duplicates sharing their tiles. A second
// save with a long-lived store is timed on its own (it compresses nothing).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "doc/document.h"
#include "format/bundle/bundle.h"
#include "photo_like.h"
#include "raster/surface.h"

namespace {

using namespace av;
using color::ColorMode;
using color::PixelFormat;
using color::SampleDepth;

std::int32_t side() { return static_cast<std::int32_t>(4096 / bench::scale()); }

std::string temp_path(const char* name) {
  return "/tmp/av_bench_bundle_" + std::to_string(::getpid()) + "_" + name;
}

// A surface of whole tiles made from a photo-like image (shifted per layer).
raster::Surface photo_surface(PixelFormat format, std::uint32_t seed_shift) {
  const std::int32_t n = side() / raster::kTileSize;
  const std::size_t channels = color::sample_count(format);
  const std::size_t sample = format.sample == SampleDepth::U16 ? 2 : 1;
  const auto image = bench::photo_like(static_cast<std::uint32_t>(side()),
                                       static_cast<std::uint32_t>(side()), 3);
  raster::Surface s = raster::surface_new(format);
  std::vector<std::uint8_t> tile(raster::kTilePixels * channels * sample);
  for (std::int32_t ty = 0; ty < n; ++ty) {
    for (std::int32_t tx = 0; tx < n; ++tx) {
      std::size_t at = 0;
      for (std::int32_t y = 0; y < raster::kTileSize; ++y) {
        for (std::int32_t x = 0; x < raster::kTileSize; ++x) {
          const std::size_t px = std::size_t(ty * 256 + y) * side() + std::size_t(tx * 256 + x);
          for (std::size_t c = 0; c < channels; ++c) {
            const std::uint16_t v =
                c < 3 ? static_cast<std::uint16_t>((image[px * 3 + c] << 3) + seed_shift) : 0xffff;
            if (sample == 2) {
              tile[at++] = static_cast<std::uint8_t>(v);
              tile[at++] = static_cast<std::uint8_t>(v >> 8);
            } else {
              tile[at++] = static_cast<std::uint8_t>(v >> 8);
            }
          }
        }
      }
      s.insert_tile(tx, ty, raster::TileBuffer::copy_of(tile));
    }
  }
  return s;
}

raster::Surface flat_surface(PixelFormat format, std::uint8_t value, std::int32_t every) {
  const std::int32_t n = side() / raster::kTileSize;
  raster::Surface s = raster::surface_new(format);
  const raster::TileBuffer tile = raster::TileBuffer::copy_of(
      std::vector<std::uint8_t>(raster::tile_byte_size(format), value));
  for (std::int32_t ty = 0; ty < n; ty += every)
    for (std::int32_t tx = 0; tx < n; tx += every) s.insert_tile(tx, ty, tile);
  return s;
}

const doc::Document& document() {
  static const doc::Document d = [] {
    const PixelFormat rgba{ColorMode::Rgb, SampleDepth::U8, true};
    doc::Document doc = doc::document_new("Bench", side(), side(), ColorMode::Rgb, SampleDepth::U8);
    doc.layers.clear();
    std::vector<raster::Surface> kinds;
    kinds.push_back(photo_surface(rgba, 0));
    kinds.push_back(photo_surface(rgba, 17));
    kinds.push_back(flat_surface(rgba, 200, 1));
    kinds.push_back(flat_surface(rgba, 90, 5));  // sparse
    kinds.push_back(photo_surface(PixelFormat{ColorMode::Rgb, SampleDepth::U16, true}, 3));
    for (int i = 0; i < 20; ++i) {
      doc::Layer layer{doc::LayerContent{kinds[static_cast<std::size_t>(i) % kinds.size()]}};
      layer.name = "Layer " + std::to_string(i);
      if (i % 7 == 3) {
        layer.mask = doc::Mask{};
        layer.mask->surface = flat_surface(PixelFormat{ColorMode::Grayscale, SampleDepth::U8, false},
                                           128, 2);
      }
      doc.layers.push_back(std::move(layer));
    }
    return doc;
  }();
  return d;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string& bundle_file() {
  static const std::string path = [] {
    std::string p = temp_path("doc.qlmr");
    if (!format::save_bundle_path(document(), p).ok()) std::abort();
    return p;
  }();
  return path;
}

// The raw bytes of every distinct tile, and those bytes compressed by zstd.
const std::string& raw_tiles_file() {
  static const std::string path = [] {
    format::BundleStore store;
    auto parts = format::write_bundle(store, document(), {});
    if (!parts.ok()) std::abort();
    std::string p = temp_path("raw.bin");
    std::ofstream out(p, std::ios::binary);
    for (const auto& [name, entry] : parts.value().pending) {
      const auto bytes = entry.bytes();
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return p;
  }();
  return path;
}
const std::string& zst_file() {
  static const std::string path = [] {
    std::string p = temp_path("raw.zst");
    const std::string cmd = "zstd -q -f -1 -T16 --zstd=wlog=17 " + raw_tiles_file() + " -o " + p;
    if (std::system(cmd.c_str()) != 0) std::abort();
    return p;
  }();
  return path;
}

void run_command(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

void BM_Save_Ours(benchmark::State& state) {
  (void)document();
  const std::string path = temp_path("save.qlmr");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = format::save_bundle_path(document(), path);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!r.ok()) state.SkipWithError(r.error().text().c_str());
  }
  std::remove(path.c_str());
}
void BM_Save_ZstdDd(benchmark::State& state) {
  const std::size_t ours = read_file(bundle_file()).size();
  const std::string out = temp_path("ref.zst"), dd = temp_path("dd.bin");
  run_command(state, "zstd -q -f -1 -T16 --zstd=wlog=17 " + raw_tiles_file() + " -o " + out +
                         " && dd if=/dev/zero of=" + dd + " bs=" + std::to_string(ours) +
                         " count=1 conv=fsync status=none");
  std::remove(out.c_str());
  std::remove(dd.c_str());
}
void BM_Open_Ours(benchmark::State& state) {
  (void)bundle_file();
  for (auto _ : state) {
    auto r = format::open_bundle_path(bundle_file());
    if (!r.ok()) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}
void BM_Open_ZstdB3sum(benchmark::State& state) {
  run_command(state, "zstd -q -d -c " + zst_file() + " >/dev/null && b3sum --num-threads 1 " +
                         raw_tiles_file() + " >/dev/null");
}
void BM_SecondSave(benchmark::State& state) {
  format::BundleStore store;
  if (!format::write_bundle_archive(store, document(), {}).ok()) std::abort();
  for (auto _ : state) {
    auto r = format::write_bundle_archive(store, document(), {});
    if (!r.ok() || r.value().second.tiles_written != 0) state.SkipWithError("compressed again");
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_Save_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_Save_ZstdDd)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_Open_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Open_ZstdB3sum)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_SecondSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Prints each pair's ratio: our time over the reference's (the goals: save at
// most 1.5, open at most 2).
class Summary : public bench::PairReporter {
 public:
  void PrintSummary() {
    std::printf("\ntime of ours relative to the reference (below 1: ours faster)\n");
    for (const auto& [name, by] : times()) {
      double ours = 0, reference = 0;
      if (pair_of(by, ours, reference)) std::printf("  %-8s %.2fx\n", name.c_str(), ours / reference);
    }
    for (const char* f : {"doc.qlmr", "raw.bin", "raw.zst"}) std::remove(temp_path(f).c_str());
  }
};

}  // namespace

int main(int argc, char** argv) { return av::bench::run_with_summary<Summary>(argc, argv); }
