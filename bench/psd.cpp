// The PSD container against python3-psd-tools and ImageMagick on the same
// file in the same run: a layered RGBA8 file (16 layers of 4096 x 4096, the
// upper half of each noise and the lower half flat) written by our writer
// with RLE channels. Measured: parsing, decoding every channel (1 thread
// and 16 threads; psd-tools single-threaded, ImageMagick's `convert in.psd
// null:` at the same thread count), and encoding every channel and writing
// the file with RLE, ZIP and ZIP with prediction (ImageMagick writes RLE
// only). The references time their own work (psd-tools inside Python,
// without the interpreter's start; ImageMagick as a whole process).
// AV_BENCH_PSD_SIDE and AV_BENCH_PSD_LAYERS change the size. Debian's
// ImageMagick policy caps its pixel cache (256 MiB of memory, 1 GiB of
// disk), too little for the full file: its runs then report the failure,
// and AV_BENCH_PSD_SIDE=2048 AV_BENCH_PSD_LAYERS=4 compares with it.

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
#include "core/parallel.h"
#include "core/whole_file.h"
#include "psd/compression.h"
#include "psd/file.h"
#include "psd/pixels.h"

namespace {

using namespace av;
using namespace av::psd;

std::uint32_t env_number(const char* name, std::uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? static_cast<std::uint32_t>(std::atol(v)) : fallback;
}
std::uint32_t side() {
  static const std::uint32_t s = env_number("AV_BENCH_PSD_SIDE", 4096);
  return s;
}
std::uint32_t layer_count() {
  static const std::uint32_t n = env_number("AV_BENCH_PSD_LAYERS", 16);
  return n;
}

std::string temp_path(const char* name) {
  return "/tmp/av_bench_psd_" + std::to_string(::getpid()) + "_" + name;
}

constexpr std::int16_t kChannelIds[] = {-1, 0, 1, 2};

// The decoded planes of layer i, channel k: noise above, a flat value below.
Bytes layer_plane(std::uint32_t layer, std::size_t k) {
  const std::size_t n = std::size_t(side()) * side();
  Bytes p(n, std::uint8_t(40 * k + 13 * layer));
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ (layer * 4 + k + 1);
  for (std::size_t i = 0; i < n / 2; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    for (std::size_t b = 0; b < 8 && i + b < n / 2; ++b) p[i + b] = std::uint8_t(x >> (8 * b));
  }
  return p;
}

const std::vector<Bytes>& planes() {
  static const std::vector<Bytes> all = [] {
    std::vector<Bytes> v;
    for (std::uint32_t l = 0; l < layer_count(); ++l)
      for (std::size_t k = 0; k < 4; ++k) v.push_back(layer_plane(l, k));
    return v;
  }();
  return all;
}

std::uint64_t decoded_bytes() { return std::uint64_t(planes().size()) * side() * side(); }

// Every channel compressed with `code` on the pool (slots fixed by index, so
// the bytes do not depend on the thread count), then the file written.
Bytes encode_file(const std::vector<Bytes>& planes, std::uint16_t code) {
  const PlaneLayout one{1, side(), side(), 8, false};
  std::vector<Bytes> stored(planes.size());
  core::parallel_for(planes.size(), [&](std::size_t i) {
    stored[i] = *psd_compress_channel(compression_from_code(code), code, planes[i], one);
  });
  PsdFile f;
  f.header = {PsdColorMode::Rgb, 3, side(), side(), {}, 4, 8, false};
  LayerInfo info;
  info.merged_alpha = true;
  for (std::uint32_t l = 0; l < layer_count(); ++l) {
    LayerRecord r;
    r.bounds = {0, 0, std::int32_t(side()), std::int32_t(side())};
    for (std::size_t k = 0; k < 4; ++k) r.channels.push_back({kChannelIds[k], code, std::move(stored[4 * l + k])});
    r.name = {'L', std::uint8_t('A' + l % 26)};
    info.records.push_back(std::move(r));
  }
  (void)pad_layer_info(info, false, 4);
  f.layer_info = std::move(info);
  f.global_layer_mask = Bytes{};
  // The merged image: the first layer's channels, in R, G, B, A order.
  Bytes merged;
  for (std::size_t k : {1, 2, 3, 0}) merged.insert(merged.end(), planes[k].begin(), planes[k].end());
  f.image_data = {code, *psd_compress_channel(compression_from_code(code), code, merged,
                                              {4, side(), side(), 8, false})};
  return *write_psd(f);
}

const std::string& input_file() {
  static const std::string path = [] {
    const Bytes bytes = encode_file(planes(), 1);
    std::string p = temp_path("in.psd");
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

std::uint64_t input_size() {
  static const std::uint64_t n = core::read_file_bytes(input_file())->bytes().size();
  return n;
}

// Runs a command that prints its own measured seconds on its last line.
void run_timed_command(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    std::FILE* p = ::popen(command.c_str(), "r");
    double seconds = -1;
    char line[256];
    while (p && std::fgets(line, sizeof line, p)) seconds = std::atof(line);
    if (!p || ::pclose(p) != 0 || seconds <= 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// Times a whole process as one iteration.
void run_command(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

std::string python(const std::string& body) {
  return "/usr/bin/python3 - " + input_file() + " <<'EOF' 2>/dev/null\n"
         "import io, sys, time\n"
         "from psd_tools.psd import PSD\n"
         "from psd_tools.compression import compress, decompress\n"
         "from psd_tools.constants import Compression\n"
         "data = open(sys.argv[1], 'rb').read()\n" +
         body + "EOF";
}

// ---- parsing

void BM_Parse_Ours(benchmark::State& state) {
  const core::FileBytes file = std::move(core::read_file_bytes(input_file())).value();
  for (auto _ : state) {
    auto f = read_psd(file.bytes());
    if (!f.ok()) state.SkipWithError(f.error().text().c_str());
    benchmark::DoNotOptimize(f);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * input_size()));
}
void BM_Parse_PsdTools(benchmark::State& state) {
  run_timed_command(state, python("t = time.perf_counter()\n"
                                  "PSD.read(io.BytesIO(data))\n"
                                  "print(time.perf_counter() - t)\n"));
  state.SetBytesProcessed(std::int64_t(state.iterations() * input_size()));
}

// ---- decoding every channel

std::vector<Bytes> decode_all(std::size_t threads) {
  const core::PoolLimit limit(threads);
  const core::FileBytes file = std::move(core::read_file_bytes(input_file())).value();
  auto f = read_psd(file.bytes());
  const std::vector<LayerRecord>& records = f->layer_info->records;
  DecodeBudget budget;
  std::vector<Bytes> out(records.size() * 4);
  core::parallel_for(out.size(), [&](std::size_t i) {
    out[i] = *layer_channel_pixels(records[i / 4], kChannelIds[i % 4], 8, false, &budget);
  });
  return out;
}

void BM_Decode1T_Ours(benchmark::State& state) {
  (void)input_file();
  for (auto _ : state) benchmark::DoNotOptimize(decode_all(1));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_Decode1T_PsdTools(benchmark::State& state) {
  run_timed_command(
      state, python("t = time.perf_counter()\n"
                    "p = PSD.read(io.BytesIO(data))\n"
                    "li = p.layer_and_mask_information.layer_info\n"
                    "for rec, chans in zip(li.layer_records, li.channel_image_data):\n"
                    "  for info, ch in zip(rec.channel_info, chans):\n"
                    "    decompress(ch.data, ch.compression, rec.width, rec.height, 8, 1)\n"
                    "print(time.perf_counter() - t)\n"));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_Decode1T_Magick(benchmark::State& state) {
  run_command(state, "MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + input_file() + " null:");
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_Decode16T_Ours(benchmark::State& state) {
  (void)input_file();
  for (auto _ : state) benchmark::DoNotOptimize(decode_all(16));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_Decode16T_Magick(benchmark::State& state) {
  run_command(state, "MAGICK_THREAD_LIMIT=16 /usr/bin/convert " + input_file() + " null:");
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}

// ---- encoding every channel and writing the file

void encode_and_write(benchmark::State& state, std::uint16_t code, std::size_t threads) {
  (void)planes();
  const core::PoolLimit limit(threads);
  const Bytes reference = [&] {
    const core::PoolLimit one(1);
    return encode_file(planes(), code);
  }();
  for (auto _ : state) {
    Bytes out = encode_file(planes(), code);
    if (out != reference) state.SkipWithError("the bytes depend on the thread count");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}

std::string psd_tools_encode(const char* method) {
  return python(std::string("p = PSD.read(io.BytesIO(data))\n"
                            "li = p.layer_and_mask_information.layer_info\n"
                            "planes = []\n"
                            "for rec, chans in zip(li.layer_records, li.channel_image_data):\n"
                            "  for info, ch in zip(rec.channel_info, chans):\n"
                            "    planes.append((rec, ch, decompress(ch.data, ch.compression, "
                            "rec.width, rec.height, 8, 1)))\n"
                            "w, h = li.layer_records[0].width, li.layer_records[0].height\n"
                            "t = time.perf_counter()\n"
                            "for rec, ch, d in planes:\n"
                            "  ch.data = compress(d, Compression.") +
                method +
                ", rec.width, rec.height, 8, 1)\n"
                "  ch.compression = Compression." +
                method +
                "\n"
                // The merged image, as ours writes it: the first layer's
                // R, G, B and A planes as one block.
                "merged = b''.join(planes[k][2] for k in (1, 2, 3, 0))\n"
                "compress(merged, Compression." +
                method +
                ", w, h * 4, 8, 1)\n"
                "p.write(io.BytesIO())\n"
                "print(time.perf_counter() - t)\n");
}

void BM_EncodeRle1T_Ours(benchmark::State& state) { encode_and_write(state, 1, 1); }
void BM_EncodeRle1T_PsdTools(benchmark::State& state) {
  run_timed_command(state, psd_tools_encode("RLE"));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_EncodeZip1T_Ours(benchmark::State& state) { encode_and_write(state, 2, 1); }
void BM_EncodeZip1T_PsdTools(benchmark::State& state) {
  run_timed_command(state, psd_tools_encode("ZIP"));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_EncodeZipPrediction1T_Ours(benchmark::State& state) { encode_and_write(state, 3, 1); }
void BM_EncodeZipPrediction1T_PsdTools(benchmark::State& state) {
  run_timed_command(state, psd_tools_encode("ZIP_WITH_PREDICTION"));
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_EncodeRle16T_Ours(benchmark::State& state) { encode_and_write(state, 1, 16); }
void BM_EncodeZip16T_Ours(benchmark::State& state) { encode_and_write(state, 2, 16); }
void BM_EncodeZipPrediction16T_Ours(benchmark::State& state) { encode_and_write(state, 3, 16); }

// Reading, decoding, encoding with RLE and writing, as `convert in.psd
// out.psd` does.
void read_decode_write_rle(std::size_t threads) {
  const std::vector<Bytes> decoded = decode_all(threads);
  const core::PoolLimit limit(threads);
  Bytes out = encode_file(decoded, 1);
  std::ofstream(temp_path("out.psd"), std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}
void BM_RewriteRle1T_Ours(benchmark::State& state) {
  (void)input_file();
  for (auto _ : state) read_decode_write_rle(1);
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_RewriteRle1T_Magick(benchmark::State& state) {
  const std::string out = temp_path("magick_out.psd");
  run_command(state, "MAGICK_THREAD_LIMIT=1 /usr/bin/convert " + input_file() + " -compress RLE " + out);
  std::remove(out.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_RewriteRle16T_Ours(benchmark::State& state) {
  (void)input_file();
  for (auto _ : state) read_decode_write_rle(16);
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}
void BM_RewriteRle16T_Magick(benchmark::State& state) {
  const std::string out = temp_path("magick_out.psd");
  run_command(state, "MAGICK_THREAD_LIMIT=16 /usr/bin/convert " + input_file() + " -compress RLE " + out);
  std::remove(out.c_str());
  state.SetBytesProcessed(std::int64_t(state.iterations() * decoded_bytes()));
}

#define AV_OURS(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
#define AV_REF(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
AV_OURS(BM_Parse_Ours);
AV_REF(BM_Parse_PsdTools);
AV_OURS(BM_Decode1T_Ours);
AV_REF(BM_Decode1T_PsdTools);
AV_REF(BM_Decode1T_Magick);
AV_OURS(BM_Decode16T_Ours);
AV_REF(BM_Decode16T_Magick);
AV_OURS(BM_EncodeRle1T_Ours);
AV_REF(BM_EncodeRle1T_PsdTools);
AV_OURS(BM_EncodeZip1T_Ours);
AV_REF(BM_EncodeZip1T_PsdTools);
AV_OURS(BM_EncodeZipPrediction1T_Ours);
AV_REF(BM_EncodeZipPrediction1T_PsdTools);
AV_OURS(BM_EncodeRle16T_Ours);
AV_OURS(BM_EncodeZip16T_Ours);
AV_OURS(BM_EncodeZipPrediction16T_Ours);
AV_OURS(BM_RewriteRle1T_Ours);
AV_REF(BM_RewriteRle1T_Magick);
AV_OURS(BM_RewriteRle16T_Ours);
AV_REF(BM_RewriteRle16T_Magick);

// Prints each reference's time over ours for the same work (above 1: ours
// faster), and the parse throughput.
class Summary : public bench::PairReporter {
 public:
  void PrintSummary() {
    std::printf("\n%u layers of %u x %u RGBA8, file %llu bytes\n", layer_count(), side(), side(),
                static_cast<unsigned long long>(input_size()));
    std::printf("reference time over ours (above 1: ours faster)\n");
    for (const auto& [work, by] : times()) {
      const auto ours = by.find("Ours");
      if (ours == by.end() || ours->second <= 0) continue;
      for (const auto& [who, t] : by)
        if (who != "Ours") std::printf("  %-22s vs %-9s %.2fx\n", work.c_str(), who.c_str(), t / ours->second);
      if (work == "BM_Parse")
        std::printf("  %-22s %.2f GB/s\n", "parse throughput", input_size() / (ours->second / 1e3) / 1e9);
    }
    std::remove(temp_path("in.psd").c_str());
    std::remove(temp_path("out.psd").c_str());
  }
};

}  // namespace

int main(int argc, char** argv) { return av::bench::run_with_summary<Summary>(argc, argv); }
