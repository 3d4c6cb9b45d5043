#include "format/blake3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <tbb/parallel_for.h>

#include "format/blake3_internal.h"

namespace av::format {

namespace blake3_detail {

namespace {

inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

inline void g(std::uint32_t* s, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
  s[a] = s[a] + s[b] + x;
  s[d] = rotr(s[d] ^ s[a], 16);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 12);
  s[a] = s[a] + s[b] + y;
  s[d] = rotr(s[d] ^ s[a], 8);
  s[c] = s[c] + s[d];
  s[b] = rotr(s[b] ^ s[c], 7);
}

void rounds(std::uint32_t s[16], const std::uint32_t m[16]) {
#pragma GCC unroll 7
  for (int r = 0; r < 7; ++r) {
    const std::uint8_t* w = kSchedule.at[r];
    g(s, 0, 4, 8, 12, m[w[0]], m[w[1]]);
    g(s, 1, 5, 9, 13, m[w[2]], m[w[3]]);
    g(s, 2, 6, 10, 14, m[w[4]], m[w[5]]);
    g(s, 3, 7, 11, 15, m[w[6]], m[w[7]]);
    g(s, 0, 5, 10, 15, m[w[8]], m[w[9]]);
    g(s, 1, 6, 11, 12, m[w[10]], m[w[11]]);
    g(s, 2, 7, 8, 13, m[w[12]], m[w[13]]);
    g(s, 3, 4, 9, 14, m[w[14]], m[w[15]]);
  }
}

// Compresses one block into the chaining value in place (the non-root use).
void compress_cv(std::uint32_t cv[8], const std::uint8_t* block, std::uint8_t block_len,
                 std::uint64_t counter, std::uint8_t flags) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load32(block + 4 * i);
  std::uint32_t s[16] = {cv[0],  cv[1],  cv[2],  cv[3],
                         cv[4],  cv[5],  cv[6],  cv[7],
                         kIv[0], kIv[1], kIv[2], kIv[3],
                         std::uint32_t(counter), std::uint32_t(counter >> 32), block_len, flags};
  rounds(s, m);
  for (int i = 0; i < 8; ++i) cv[i] = s[i] ^ s[i + 8];
}

// The last compression of a node, kept so the root flag can be added.
struct Output {
  std::uint32_t cv[8];
  std::uint8_t block[kBlockLen];
  std::uint8_t block_len;
  std::uint64_t counter;
  std::uint8_t flags;

  void chaining_value(std::uint8_t out[32]) const {
    std::uint32_t v[8];
    std::memcpy(v, cv, sizeof v);
    compress_cv(v, block, block_len, counter, flags);
    for (int i = 0; i < 8; ++i) store32(out + 4 * i, v[i]);
  }
  Blake3Digest root() const {
    std::uint32_t v[8];
    std::memcpy(v, cv, sizeof v);
    compress_cv(v, block, block_len, 0, flags | kRoot);
    Blake3Digest d{};
    for (int i = 0; i < 8; ++i) store32(d.data() + 4 * i, v[i]);
    return d;
  }
};

// A chunk of at most 1024 bytes (possibly empty or partial).
Output chunk_output(const std::uint8_t* input, std::size_t len, std::uint64_t counter) {
  Output o{};
  std::memcpy(o.cv, kIv, sizeof o.cv);
  const std::size_t blocks = len == 0 ? 1 : (len + kBlockLen - 1) / kBlockLen;
  for (std::size_t b = 0; b + 1 < blocks; ++b) {
    compress_cv(o.cv, input + b * kBlockLen, kBlockLen, counter, b == 0 ? kChunkStart : 0);
  }
  const std::size_t last = (blocks - 1) * kBlockLen;
  o.block_len = static_cast<std::uint8_t>(len - last);
  // An empty input may come as a null pointer, which memcpy must not get.
  if (len > last) std::memcpy(o.block, input + last, len - last);
  o.counter = counter;
  o.flags = static_cast<std::uint8_t>((blocks == 1 ? kChunkStart : 0) | kChunkEnd);
  return o;
}

Output parent_output(const std::uint8_t pair[64]) {
  Output o{};
  std::memcpy(o.cv, kIv, sizeof o.cv);
  std::memcpy(o.block, pair, kBlockLen);
  o.block_len = kBlockLen;
  o.counter = 0;
  o.flags = kParent;
  return o;
}

HashManyFn hash_many_for(Path path) {
  switch (path) {
    case Path::Avx512:
      return hash_many_avx512;
    case Path::Avx2:
      return hash_many_avx2;
    case Path::Sse41:
      return hash_many_sse41;
    case Path::Portable:
      break;
  }
  return hash_many_portable;
}

// How many inputs one call hands to a path at once.
constexpr std::size_t kBatch = 128;

// Chaining values of `n` whole chunks starting at chunk number `counter`.
void full_chunk_cvs(HashManyFn hash_many, const std::uint8_t* input, std::size_t n,
                    std::uint64_t counter, std::uint8_t* out) {
  const std::uint8_t* inputs[kBatch];
  for (std::size_t i = 0; i < n; i += kBatch) {
    const std::size_t k = std::min(kBatch, n - i);
    for (std::size_t j = 0; j < k; ++j) inputs[j] = input + (i + j) * kChunkLen;
    hash_many(inputs, k, kChunkLen / kBlockLen, kIv, counter + i, true, 0, kChunkStart, kChunkEnd,
              out + i * 32);
  }
}

// One level of the tree: adjacent pairs become parents, an odd last value
// is carried up unchanged. Returns the new count.
std::size_t reduce_level(HashManyFn hash_many, const std::uint8_t* in, std::size_t count,
                         std::uint8_t* out) {
  const std::size_t pairs = count / 2;
  const std::uint8_t* inputs[kBatch];
  for (std::size_t i = 0; i < pairs; i += kBatch) {
    const std::size_t k = std::min(kBatch, pairs - i);
    for (std::size_t j = 0; j < k; ++j) inputs[j] = in + (i + j) * 64;
    hash_many(inputs, k, 1, kIv, 0, false, kParent, 0, 0, out + i * 32);
  }
  if (count % 2) std::memcpy(out + pairs * 32, in + (count - 1) * 32, 32);
  return pairs + count % 2;
}

// A run of chunks (at least two) reduced to two chaining values, the
// children of the node that covers them: with the left-complete shape of
// the tree, pairing level by level (an odd last value carried up) gives
// exactly the subtrees of the tree. `a` holds the values at first; returns
// the buffer (`a` or `b`) that holds the two at the end.
std::uint8_t* reduce_to_children(HashManyFn hash_many, std::uint8_t* a, std::uint8_t* b,
                                 std::size_t count) {
  while (count > 2) {
    count = reduce_level(hash_many, a, count, b);
    std::swap(a, b);
  }
  return a;
}

// Chaining values of the chunks of one span (counter = its first chunk).
std::size_t chunk_cvs(HashManyFn hash_many, std::span<const std::uint8_t> bytes,
                      std::uint64_t counter, std::uint8_t* out) {
  const std::size_t full = bytes.size() / kChunkLen;
  const std::size_t rest = bytes.size() % kChunkLen;
  full_chunk_cvs(hash_many, bytes.data(), full, counter, out);
  if (rest == 0) return full;
  chunk_output(bytes.data() + full * kChunkLen, rest, counter + full).chaining_value(out + full * 32);
  return full + 1;
}

// Chunks per group of the parallel hash: a group is an aligned subtree.
constexpr std::size_t kGroupChunks = 1024;

// The chaining value of one whole aligned group of chunks (never the root).
void group_cv(HashManyFn hash_many, std::span<const std::uint8_t> bytes, std::uint64_t counter,
              std::uint8_t out[32]) {
  // Left uninitialised: only what the chunks write is read.
  alignas(64) std::uint8_t a[kGroupChunks * 32];
  alignas(64) std::uint8_t b[kGroupChunks * 32];
  const std::size_t count = chunk_cvs(hash_many, bytes, counter, a);
  if (count == 1) {
    std::memcpy(out, a, 32);
    return;
  }
  parent_output(reduce_to_children(hash_many, a, b, count)).chaining_value(out);
}

Blake3Digest hash_tree(HashManyFn hash_many, std::span<const std::uint8_t> bytes, bool parallel) {
  if (bytes.size() <= kChunkLen) return chunk_output(bytes.data(), bytes.size(), 0).root();
  const std::size_t chunks = (bytes.size() + kChunkLen - 1) / kChunkLen;
  const std::size_t groups = (chunks + kGroupChunks - 1) / kGroupChunks;
  std::vector<std::uint8_t> a(groups * 32), b(groups * 32);
  if (groups == 1) {
    a.resize(chunks * 32);
    b.resize(chunks * 32);
    chunk_cvs(hash_many, bytes, 0, a.data());
    return parent_output(reduce_to_children(hash_many, a.data(), b.data(), chunks)).root();
  }
  const std::size_t group_bytes = kGroupChunks * kChunkLen;
  auto one = [&](std::size_t g) {
    const std::size_t at = g * group_bytes;
    const std::size_t len = std::min(group_bytes, bytes.size() - at);
    group_cv(hash_many, bytes.subspan(at, len), std::uint64_t(g) * kGroupChunks, a.data() + g * 32);
  };
  if (parallel) {
    tbb::parallel_for(std::size_t{0}, groups, one);
  } else {
    for (std::size_t g = 0; g < groups; ++g) one(g);
  }
  return parent_output(reduce_to_children(hash_many, a.data(), b.data(), groups)).root();
}

bool cpu_has(const char* feature) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (std::strcmp(feature, "avx512f") == 0) return __builtin_cpu_supports("avx512f");
  if (std::strcmp(feature, "avx2") == 0) return __builtin_cpu_supports("avx2");
  if (std::strcmp(feature, "sse4.1") == 0) return __builtin_cpu_supports("sse4.1");
#else
  (void)feature;
#endif
  return false;
}

}  // namespace

void compress(const std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
              std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags,
              std::uint32_t out[16]) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load32(block + 4 * i);
  std::uint32_t s[16] = {cv[0],  cv[1],  cv[2],  cv[3],
                         cv[4],  cv[5],  cv[6],  cv[7],
                         kIv[0], kIv[1], kIv[2], kIv[3],
                         std::uint32_t(counter), std::uint32_t(counter >> 32), block_len, flags};
  rounds(s, m);
  for (int i = 0; i < 8; ++i) {
    out[i] = s[i] ^ s[i + 8];
    out[i + 8] = s[i + 8] ^ cv[i];
  }
}

void hash_many_portable(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                        const std::uint32_t key[8], std::uint64_t counter, bool increment,
                        std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                        std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cv[8];
    std::memcpy(cv, key, sizeof cv);
    const std::uint64_t c = counter + (increment ? i : 0);
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint8_t f = flags;
      if (b == 0) f |= flags_start;
      if (b + 1 == blocks) f |= flags_end;
      compress_cv(cv, inputs[i] + b * kBlockLen, kBlockLen, c, f);
    }
    for (int w = 0; w < 8; ++w) store32(out + i * 32 + 4 * w, cv[w]);
  }
}

bool path_supported(Path path) {
  switch (path) {
    case Path::Avx512:
      return cpu_has("avx512f");
    case Path::Avx2:
      return cpu_has("avx2");
    case Path::Sse41:
      return cpu_has("sse4.1");
    case Path::Portable:
      return true;
  }
  return false;
}

Path best_path() {
  static const Path best = path_supported(Path::Avx512) ? Path::Avx512
                           : path_supported(Path::Avx2)  ? Path::Avx2
                           : path_supported(Path::Sse41) ? Path::Sse41
                                                         : Path::Portable;
  return best;
}

Blake3Digest hash_with(Path path, std::span<const std::uint8_t> bytes) {
  return hash_tree(hash_many_for(path), bytes, false);
}

}  // namespace blake3_detail

Blake3Digest blake3(std::span<const std::uint8_t> bytes) {
  using namespace blake3_detail;
  return hash_tree(hash_many_for(best_path()), bytes, false);
}

Blake3Digest blake3_parallel(std::span<const std::uint8_t> bytes) {
  using namespace blake3_detail;
  return hash_tree(hash_many_for(best_path()), bytes, true);
}

}  // namespace av::format
