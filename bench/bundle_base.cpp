// The bundle's foundations against their references, on the same bytes in
// the same run: BLAKE3 against the b3sum program (one thread and all
// threads), CRC-32 against zlib, listing and reading a stored archive
// against `unzip -tq`, and the atomic write against `dd conv=fsync`.
// AV_BENCH_MIB sets the data size (default 1024, i.e. 1 GiB).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "core/atomic_file.h"
#include "format/blake3.h"
#include "format/zip.h"

namespace {

using namespace av;

std::size_t data_bytes() {
  const char* mib = std::getenv("AV_BENCH_MIB");
  return static_cast<std::size_t>(mib ? std::atoll(mib) : 1024) << 20;
}

const std::vector<std::uint8_t>& data() {
  static const std::vector<std::uint8_t> d = [] {
    std::vector<std::uint8_t> v(data_bytes());
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < v.size(); i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      for (std::size_t k = 0; k < 8 && i + k < v.size(); ++k) v[i + k] = std::uint8_t(x >> (8 * k));
    }
    return v;
  }();
  return d;
}

std::string temp_path(const char* name) {
  return "/tmp/av_bench_" + std::to_string(::getpid()) + "_" + name;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file with the data, kept in the page cache for the external tools.
const std::string& data_file() {
  static const std::string path = [] {
    std::string p = temp_path("data.bin");
    write_file(p, data());
    return p;
  }();
  return path;
}

// 1024 stored entries holding the data.
const std::vector<std::uint8_t>& archive() {
  static const std::vector<std::uint8_t> a = [] {
    format::ZipWriter w;
    const std::size_t n = 1024, each = data().size() / n;
    for (std::size_t i = 0; i < n; ++i) {
      (void)format::zip_add_stored(w, "tiles/" + std::to_string(i) + ".zst",
                                   std::span(data()).subspan(i * each, each));
    }
    return std::move(format::zip_finish(std::move(w))).value();
  }();
  return a;
}
const std::string& archive_file() {
  static const std::string path = [] {
    std::string p = temp_path("archive.zip");
    write_file(p, archive());
    return p;
  }();
  return path;
}

// Times a shell command as one manual iteration.
void run_command(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}

void BM_Blake3_Ours(benchmark::State& state) {
  (void)data();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(format::blake3(data()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_Blake3_B3sum(benchmark::State& state) {
  run_command(state, "b3sum --num-threads 1 --no-names " + data_file() + " >/dev/null");
}
void BM_Blake3Parallel_Ours(benchmark::State& state) {
  (void)data();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(format::blake3_parallel(data()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_Blake3Parallel_B3sum(benchmark::State& state) {
  run_command(state, "b3sum --no-names " + data_file() + " >/dev/null");
}
void BM_Crc32_Ours(benchmark::State& state) {
  (void)data();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(format::crc32(data()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_Crc32_Zlib(benchmark::State& state) {
  (void)data();  // made before the clock starts
  for (auto _ : state) {
    uLong c = 0;
    for (std::size_t at = 0; at < data().size(); at += 1u << 30) {
      const std::size_t n = std::min<std::size_t>(1u << 30, data().size() - at);
      c = ::crc32(c, data().data() + at, static_cast<uInt>(n));
    }
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_ZipReadAll_Ours(benchmark::State& state) {
  (void)archive_file();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // From the file, as unzip does: read it whole, list, read every entry.
    std::ifstream in(archive_file(), std::ios::binary);
    std::vector<std::uint8_t> bytes(archive().size());
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto parsed = format::zip_parse(bytes);
    for (const auto& e : parsed->entries) {
      auto r = format::zip_read_entry(*parsed, e, UINT32_MAX);
      benchmark::DoNotOptimize(r.ok());
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_ZipReadAll_Unzip(benchmark::State& state) {
  run_command(state, "unzip -tq " + archive_file() + " >/dev/null");
}
void BM_AtomicWrite_Ours(benchmark::State& state) {
  (void)data();  // made before the clock starts
  const std::string path = temp_path("atomic.bin");
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = core::write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(data().data()), data().size()));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!r.ok()) state.SkipWithError(r.error().text().c_str());
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().size()));
}
void BM_AtomicWrite_Dd(benchmark::State& state) {
  const std::string out = temp_path("dd.bin");
  run_command(state, "dd if=" + data_file() + " of=" + out + " bs=16M conv=fsync status=none");
  std::remove(out.c_str());
}

BENCHMARK(BM_Blake3_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Blake3_B3sum)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_Blake3Parallel_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Blake3Parallel_B3sum)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_Crc32_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ZipReadAll_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_ZipReadAll_Unzip)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_AtomicWrite_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_AtomicWrite_Dd)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

// Prints each pair's ratio: reference time over ours (above 1: ours faster).
class Summary : public bench::PairReporter {
 public:
  void PrintSummary() {
    std::printf("\nthroughput of ours relative to the reference (above 1: ours faster)\n");
    for (const auto& [name, by] : times()) {
      double ours = 0, reference = 0;
      if (pair_of(by, ours, reference)) std::printf("  %-16s %.2fx\n", name.c_str(), reference / ours);
    }
    std::remove(temp_path("data.bin").c_str());
    std::remove(temp_path("archive.zip").c_str());
  }
};

}  // namespace

int main(int argc, char** argv) { return av::bench::run_with_summary<Summary>(argc, argv); }
