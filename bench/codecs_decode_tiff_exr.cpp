// TIFF and deep OpenEXR decoding side by side with their reference
// libraries in the same process, on deterministic photo-like images (noise,
// blur and a gradient):
//   - 8000x6000 TIFF, LZW with the horizontal predictor in strips (RGB8 and
//     RGBA16) and Deflate in 256x256 tiles (RGB8), decoded by the program at
//     1 and 16 threads and by a plain single-threaded libtiff strip or tile
//     loop;
//   - a deep scan-line OpenEXR file (ZIPS, RGBA half + Z float, 0 to 3
//     samples a pixel), read by the program (samples gathered and
//     flattened) and by OpenEXR's deep reader followed by the same
//     flattening.
// Before any timing counts, the decoded bytes must equal the reference's:
// the TIFF pixels byte for byte, and for deep data the program's flat image
// equal to the same flattening applied to the samples OpenEXR read.
// The summary prints each time as a multiple of the reference's.

#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineInputFile.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfPartType.h>
#include <benchmark/benchmark.h>

#include "bench_summary.h"
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/codecs/exr/exr_internal.h"
#include "codecs/codecs/tiff/tiff.h"
#include "core/parallel.h"

using namespace av::codecs;

namespace {

constexpr std::uint32_t kW = 8000, kH = 6000;
constexpr DecodeLimits kLimits = kDefaultDecodeLimits;

std::vector<std::uint8_t> file_bytes(const std::function<void(const char*)>& write) {
  char path[] = "/tmp/av_bench_codecs_XXXXXX";
  close(mkstemp(path));
  write(path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

// Photo-like samples in 0..1: a diagonal gradient plus noise blurred over a
// few pixels (so that predictors and compressors see realistic data).
std::vector<float> photo(std::uint32_t w, std::uint32_t h, int channels) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
  std::vector<float> n(std::size_t(w) * h);
  for (float& v : n) v = noise(rng);
  std::vector<float> blurred(n.size());
  for (std::uint32_t y = 0; y < h; ++y) {  // horizontal box of 5
    float acc = 0;
    for (std::uint32_t x = 0; x < w + 2; ++x) {
      if (x < w) acc += n[y * w + x];
      if (x >= 5) acc -= n[y * w + x - 5];
      if (x >= 2) blurred[y * w + x - 2] = acc / 5;
    }
  }
  std::vector<float> out(std::size_t(w) * h * channels);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float g = 0.5f * (float(x) / w + float(y) / h);
      for (int c = 0; c < channels; ++c) {
        const float v = g * (0.6f + 0.2f * c) + blurred[y * w + (x + 37 * c) % w];
        out[(std::size_t(y) * w + x) * channels + c] = std::clamp(v, 0.0f, 1.0f);
      }
    }
  }
  return out;
}

struct TiffCase {
  const char* name;
  int channels;
  int bits;
  bool tiled;
  std::vector<std::uint8_t> pixels;  // as written
  std::vector<std::uint8_t> file;
};

TiffCase make_tiff(const char* name, int channels, int bits, bool tiled) {
  TiffCase c{name, channels, bits, tiled, {}, {}};
  const auto values = photo(kW, kH, channels);
  const std::size_t bps = bits / 8;
  c.pixels.resize(values.size() * bps);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (bits == 8) {
      c.pixels[i] = static_cast<std::uint8_t>(std::lround(values[i] * 255));
    } else {
      const auto v = static_cast<std::uint16_t>(std::lround(values[i] * 65535));
      std::memcpy(&c.pixels[i * 2], &v, 2);
    }
  }
  c.file = file_bytes([&](const char* path) {
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (channels == 4) {
      std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const std::size_t row = std::size_t(kW) * channels * bps;
    if (tiled) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
      const std::size_t px = channels * bps;
      std::vector<std::uint8_t> tile(TIFFTileSize(tif));
      for (std::uint32_t y = 0; y < kH; y += 256) {
        for (std::uint32_t x = 0; x < kW; x += 256) {
          std::fill(tile.begin(), tile.end(), 0);
          for (std::uint32_t r = 0; r < 256 && y + r < kH; ++r) {
            std::memcpy(tile.data() + r * 256 * px, c.pixels.data() + (y + r) * row + x * px,
                        std::min<std::size_t>(256, kW - x) * px);
          }
          TIFFWriteTile(tif, tile.data(), x, y, 0, 0);
        }
      }
    } else {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
      std::vector<std::uint8_t> copy(row);
      for (std::uint32_t y = 0; y < kH; ++y) {
        std::memcpy(copy.data(), c.pixels.data() + y * row, row);
        TIFFWriteScanline(tif, copy.data(), y, 0);
      }
    }
    TIFFClose(tif);
  });
  return c;
}

// ---- The reference: libtiff on the file in memory, one thread ------------------

struct MemFile {
  const std::vector<std::uint8_t>* bytes;
  std::uint64_t pos = 0;
};
tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  const std::uint64_t left = m->pos < m->bytes->size() ? m->bytes->size() - m->pos : 0;
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(n)));
  std::memcpy(buf, m->bytes->data() + m->pos, k);
  m->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t mem_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  m->pos = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes->size()) + off;
  return m->pos;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile*>(h)->bytes->size(); }
int mem_map(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemFile*>(h);
  *base = const_cast<std::uint8_t*>(m->bytes->data());
  *size = m->bytes->size();
  return 1;
}
void mem_unmap(thandle_t, void*, toff_t) {}

std::vector<std::uint8_t> libtiff_loop(const TiffCase& c) {
  MemFile m{&c.file};
  TIFF* tif = TIFFClientOpen("bench", "r", &m, mem_read, mem_write, mem_seek, mem_close, mem_size,
                             mem_map, mem_unmap);
  const std::size_t px = c.channels * c.bits / 8;
  std::vector<std::uint8_t> out(std::size_t(kW) * kH * px);
  if (c.tiled) {
    std::vector<std::uint8_t> tile(TIFFTileSize(tif));
    const std::size_t row = std::size_t(kW) * px;
    for (std::uint32_t y = 0; y < kH; y += 256) {
      for (std::uint32_t x = 0; x < kW; x += 256) {
        TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), -1);
        for (std::uint32_t r = 0; r < 256 && y + r < kH; ++r) {
          std::memcpy(out.data() + (y + r) * row + x * px, tile.data() + r * 256 * px,
                      std::min<std::size_t>(256, kW - x) * px);
        }
      }
    }
  } else {
    const tmsize_t strip = TIFFStripSize(tif);
    for (std::uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
      TIFFReadEncodedStrip(tif, s, out.data() + s * strip, -1);
    }
  }
  TIFFClose(tif);
  return out;
}

std::vector<TiffCase>& tiff_cases() {
  static std::vector<TiffCase> cases = [] {
    std::vector<TiffCase> v;
    v.push_back(make_tiff("lzw_strips_rgb8", 3, 8, false));
    v.push_back(make_tiff("lzw_strips_rgba16", 4, 16, false));
    v.push_back(make_tiff("deflate_tiles_rgb8", 3, 8, true));
    return v;
  }();
  return cases;
}

// The gate: the program's pixels equal libtiff's (and the written ones).
bool tiff_gate(const TiffCase& c) {
  static std::map<std::string, bool> checked;
  if (auto it = checked.find(c.name); it != checked.end()) return it->second;
  auto r = read_tiff_pages(c.file, std::nullopt, kLimits);
  const bool ok = r.ok() && r->pixels == libtiff_loop(c) && r->pixels == c.pixels;
  checked[c.name] = ok;
  return ok;
}

void BM_TiffLibtiff(benchmark::State& state) {
  const TiffCase& c = tiff_cases()[state.range(0)];
  state.SetLabel(c.name);
  if (!tiff_gate(c)) return state.SkipWithError("decoded pixels differ from libtiff's");
  for (auto _ : state) benchmark::DoNotOptimize(libtiff_loop(c));
}

void BM_TiffOurs(benchmark::State& state) {
  const TiffCase& c = tiff_cases()[state.range(0)];
  state.SetLabel(c.name);
  if (!tiff_gate(c)) return state.SkipWithError("decoded pixels differ from libtiff's");
  av::core::PoolLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(read_tiff_pages(c.file, std::nullopt, kLimits));
}

// ---- Deep OpenEXR --------------------------------------------------------------

constexpr int kDeepW = 2000, kDeepH = 1500;

struct DeepCase {
  std::vector<std::uint8_t> file;
};

const DeepCase& deep_case() {
  static DeepCase c = [] {
    DeepCase d;
    const auto base = photo(kDeepW, kDeepH, 1);
    d.file = file_bytes([&](const char* path) {
      Imf::Header header(kDeepW, kDeepH);
      header.compression() = Imf::ZIPS_COMPRESSION;
      for (const char* n : {"A", "B", "G", "R"}) header.channels().insert(n, Imf::Channel(Imf::HALF));
      header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
      header.setType(Imf::DEEPSCANLINE);
      const std::size_t px = std::size_t(kDeepW) * kDeepH;
      std::vector<unsigned> counts(px);
      std::vector<Imath::half> halfs;
      std::vector<float> zs;
      std::vector<std::size_t> first(px);
      for (std::size_t i = 0; i < px; ++i) {
        counts[i] = static_cast<unsigned>(base[i] * 4) % 4;
        first[i] = zs.size();
        for (unsigned j = 0; j < counts[i]; ++j) {
          zs.push_back(base[(i * 7 + j) % px] * 10);
          halfs.push_back(Imath::half(base[(i + j * 13) % px]));
        }
      }
      std::vector<void*> hp(px), zp(px);
      for (std::size_t i = 0; i < px; ++i) {
        hp[i] = halfs.data() + first[i];
        zp[i] = zs.data() + first[i];
      }
      Imf::DeepFrameBuffer fb;
      fb.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), 4, 4 * kDeepW));
      for (const char* n : {"A", "B", "G", "R"}) {
        fb.insert(n, Imf::DeepSlice(Imf::HALF, reinterpret_cast<char*>(hp.data()), sizeof(void*),
                                    sizeof(void*) * kDeepW, 2));
      }
      fb.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(zp.data()), sizeof(void*),
                                    sizeof(void*) * kDeepW, 4));
      Imf::DeepScanLineOutputFile out(path, header);
      out.setFrameBuffer(fb);
      out.writePixels(kDeepH);
    });
    return d;
  }();
  return c;
}

class MemStream final : public Imf::IStream {
 public:
  explicit MemStream(const std::vector<std::uint8_t>& b) : Imf::IStream("bench"), b_(b) {}
  bool read(char c[], int n) override {
    std::memcpy(c, b_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::uint64_t>(n);
    return pos_ < b_.size();
  }
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t p) override { pos_ = p; }

 private:
  const std::vector<std::uint8_t>& b_;
  std::uint64_t pos_ = 0;
};

// OpenEXR's deep reader: counts, then every sample of every channel as
// float, in per-channel arrays laid out pixel by pixel.
std::vector<exr::DeepChannelSamples> openexr_deep(const std::vector<std::uint8_t>& file,
                                                  std::vector<std::uint64_t>& offsets) {
  MemStream stream(file);
  Imf::DeepScanLineInputFile in(stream, 1);
  const std::size_t px = std::size_t(kDeepW) * kDeepH;
  std::vector<unsigned> counts(px);
  const char* names[] = {"A", "B", "G", "R", "Z"};
  std::vector<std::vector<float*>> ptrs(5, std::vector<float*>(px));
  Imf::DeepFrameBuffer fb;
  fb.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts.data()), 4, 4 * kDeepW));
  for (int c = 0; c < 5; ++c) {
    fb.insert(names[c], Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(ptrs[c].data()),
                                       sizeof(float*), sizeof(float*) * kDeepW, 4));
  }
  in.setFrameBuffer(fb);
  in.readPixelSampleCounts(0, kDeepH - 1);
  offsets.assign(px + 1, 0);
  for (std::size_t i = 0; i < px; ++i) offsets[i + 1] = offsets[i] + counts[i];
  std::vector<exr::DeepChannelSamples> channels;
  for (int c = 0; c < 5; ++c) {
    channels.push_back({names[c], std::vector<float>(offsets.back()), exr::ExrSampleType::Float});
    for (std::size_t i = 0; i < px; ++i) ptrs[c][i] = channels.back().samples.data() + offsets[i];
  }
  in.readPixels(0, kDeepH - 1);
  return channels;
}

bool deep_gate() {
  static const bool ok = [] {
    const DeepCase& c = deep_case();
    auto ours = read_exr(c.file, kLimits);
    std::vector<std::uint64_t> offsets;
    auto samples = openexr_deep(c.file, offsets);
    auto ref = exr::flatten_deep_samples(kDeepW, kDeepH, offsets, samples);
    return ours.ok() && ref.ok() && ours->pixels == ref->pixels;
  }();
  return ok;
}

// The reference does the work our reader does: OpenEXR reads the deep
// samples, then the same flattening composites them.
void BM_ExrDeepOpenExr(benchmark::State& state) {
  if (!deep_gate()) return state.SkipWithError("deep samples differ from OpenEXR's");
  for (auto _ : state) {
    std::vector<std::uint64_t> offsets;
    auto samples = openexr_deep(deep_case().file, offsets);
    benchmark::DoNotOptimize(exr::flatten_deep_samples(kDeepW, kDeepH, offsets, samples));
  }
}

void BM_ExrDeepOurs(benchmark::State& state) {
  if (!deep_gate()) return state.SkipWithError("deep samples differ from OpenEXR's");
  for (auto _ : state) benchmark::DoNotOptimize(read_exr(deep_case().file, kLimits));
}

BENCHMARK(BM_TiffLibtiff)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOurs)->ArgsProduct({{0, 1, 2}, {1, 16}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrDeepOpenExr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrDeepOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintSummary() const {
    std::printf("\nSpeed-up over the single-threaded libtiff loop (goal at 16 threads: >= 6x)\n");
    for (int c = 0; c < 3; ++c) {
      auto ref = seconds_.find("BM_TiffLibtiff/" + std::to_string(c) + "/real_time");
      if (ref == seconds_.end()) continue;
      for (int t : {1, 16}) {
        auto ours = seconds_.find("BM_TiffOurs/" + std::to_string(c) + "/" + std::to_string(t) + "/real_time");
        if (ours == seconds_.end()) continue;
        std::printf("  %-20s %2d threads  %6.2fx\n", tiff_cases()[c].name, t, ref->second / ours->second);
      }
    }
    auto ref = seconds_.find("BM_ExrDeepOpenExr/real_time");
    auto ours = seconds_.find("BM_ExrDeepOurs/real_time");
    if (ref != seconds_.end() && ours != seconds_.end()) {
      std::printf("Deep OpenEXR read and flatten, time as a multiple of OpenEXR's deep read + the same flattening: %.2fx\n",
                  ours->second / ref->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  return av::bench::run_with_summary<SummaryReporter>(argc, argv);
}
