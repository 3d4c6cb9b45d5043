// BLAKE3 against the b3sum program on sizes around every block, chunk and
// tree boundary, and the instruction-set paths against each other.

#include "format/blake3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "format/blake3_internal.h"
#include "format/content.h"

namespace av::format {
namespace {

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

bool have_b3sum() { return std::system("b3sum --version >/dev/null 2>&1") == 0; }

// The oracle's hash of the bytes, through a file.
std::string b3sum_of(const std::vector<std::uint8_t>& bytes) {
  const std::string path = testing::TempDir() + "/av_b3_" + std::to_string(::getpid()) + ".bin";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string out;
  if (FILE* p = ::popen(("b3sum --no-names " + path).c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  std::remove(path.c_str());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

constexpr std::size_t kSizes[] = {0,     1,     63,    64,    65,    127,   128,    1023,
                                  1024,  1025,  2047,  2048,  2049,  3072,  3073,   4096,
                                  5121,  8191,  8192,  8193,  16385, 31744, 65536,  65537,
                                  1048575, 1048576, 1048577, 1049601, 3 * 1048576 + 517};

TEST(Blake3, KnownValueOfAbc) {
  const std::string abc = "abc";
  EXPECT_EQ(content_hash_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
            "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  EXPECT_EQ(content_hash_hex({}),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

TEST(Blake3, MatchesB3sumAroundEveryBoundary) {
  if (!have_b3sum()) GTEST_SKIP() << "b3sum is not installed (tools/setup.sh installs it)";
  for (std::size_t n : kSizes) {
    const auto bytes = random_bytes(n, static_cast<std::uint32_t>(n) + 7);
    EXPECT_EQ(content_hash_hex(bytes), b3sum_of(bytes)) << n << " bytes";
  }
}

TEST(Blake3, EveryPathAndTheParallelTreeGiveTheSameBits) {
  using blake3_detail::Path;
  for (std::size_t n : kSizes) {
    const auto bytes = random_bytes(n, static_cast<std::uint32_t>(n) * 3 + 1);
    const Blake3Digest portable = blake3_detail::hash_with(Path::Portable, bytes);
    for (Path p : {Path::Sse41, Path::Avx2, Path::Avx512}) {
      if (!blake3_detail::path_supported(p)) continue;
      EXPECT_EQ(blake3_detail::hash_with(p, bytes), portable)
          << n << " bytes, path " << static_cast<int>(p);
    }
    EXPECT_EQ(blake3(bytes), portable) << n;
    EXPECT_EQ(blake3_parallel(bytes), portable) << n;
  }
}

// The vector paths take many inputs at once, each with its own counter:
// lanes whose counters cross 2^32 within one call, whole chunks and
// single-block parents, and input counts that leave a tail for the
// narrower paths.
TEST(Blake3, EveryPathHashesManyInputsLikeThePortableOne) {
  using namespace blake3_detail;
  const auto bytes = random_bytes(37 * kChunkLen, 11);
  struct Case {
    std::size_t n, blocks;
    std::uint64_t counter;
    bool increment;
    std::uint8_t flags, start, end;
  };
  const Case cases[] = {
      {37, 16, 0xFFFFFFF0u, true, 0, kChunkStart, kChunkEnd},
      {16, 16, 0x1FFFFFFFFull - 7, true, 0, kChunkStart, kChunkEnd},
      {33, 1, 0, false, kParent, 0, 0},
      {5, 3, 42, true, 0, kChunkStart, 0},
  };
  std::vector<const std::uint8_t*> inputs;
  for (const Case& c : cases) {
    inputs.clear();
    for (std::size_t i = 0; i < c.n; ++i) inputs.push_back(bytes.data() + i * c.blocks * kBlockLen);
    std::vector<std::uint8_t> want(c.n * 32), got(c.n * 32);
    hash_many_portable(inputs.data(), c.n, c.blocks, kIv, c.counter, c.increment, c.flags,
                       c.start, c.end, want.data());
    const std::pair<Path, HashManyFn> paths[] = {{Path::Sse41, hash_many_sse41},
                                                 {Path::Avx2, hash_many_avx2},
                                                 {Path::Avx512, hash_many_avx512}};
    for (const auto& [path, fn] : paths) {
      if (!path_supported(path)) continue;
      std::fill(got.begin(), got.end(), 0);
      fn(inputs.data(), c.n, c.blocks, kIv, c.counter, c.increment, c.flags, c.start, c.end,
         got.data());
      EXPECT_EQ(got, want) << "path " << static_cast<int>(path) << ", " << c.n << " inputs of "
                           << c.blocks << " blocks from counter " << c.counter;
    }
  }
}

TEST(Blake3, OneFlippedBitChangesTheHash) {
  auto bytes = random_bytes(5000, 3);
  const auto before = blake3(bytes);
  bytes[4999] ^= 1;
  EXPECT_NE(blake3(bytes), before);
}

}  // namespace
}  // namespace av::format
