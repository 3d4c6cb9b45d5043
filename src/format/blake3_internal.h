#pragma once
// The pieces of BLAKE3 the instruction-set paths share, and the choice of a
// path for tests and benchmarks.

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/blake3.h"

namespace av::format::blake3_detail {

inline constexpr std::size_t kBlockLen = 64;
inline constexpr std::size_t kChunkLen = 1024;
inline constexpr std::uint8_t kChunkStart = 1;
inline constexpr std::uint8_t kChunkEnd = 2;
inline constexpr std::uint8_t kParent = 4;
inline constexpr std::uint8_t kRoot = 8;

inline constexpr std::uint32_t kIv[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au,
                                         0x510E527Fu, 0x9B05688Cu, 0x1F83D9ABu, 0x5BE0CD19u};

// Which word of the block each round reads at each message position: the
// fixed permutation applied once per round.
struct Schedule {
  std::uint8_t at[7][16];
};
constexpr Schedule make_schedule() {
  constexpr std::uint8_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  Schedule s{};
  for (std::uint8_t i = 0; i < 16; ++i) s.at[0][i] = i;
  for (int r = 1; r < 7; ++r)
    for (int i = 0; i < 16; ++i) s.at[r][i] = s.at[r - 1][kPermutation[i]];
  return s;
}
inline constexpr Schedule kSchedule = make_schedule();

// Hashes `n` inputs of `blocks` whole 64-byte blocks each, every input from
// the chaining value `key`; input i gets the counter `counter` (+ i when
// `increment`), every block `flags`, its first block also `flags_start` and
// its last also `flags_end`. Writes n chaining values of 32 bytes to `out`.
using HashManyFn = void (*)(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                            const std::uint32_t key[8], std::uint64_t counter, bool increment,
                            std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                            std::uint8_t* out);

void hash_many_portable(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                        const std::uint32_t key[8], std::uint64_t counter, bool increment,
                        std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                        std::uint8_t* out);
void hash_many_sse41(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                     const std::uint32_t key[8], std::uint64_t counter, bool increment,
                     std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                     std::uint8_t* out);
void hash_many_avx2(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                    const std::uint32_t key[8], std::uint64_t counter, bool increment,
                    std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                    std::uint8_t* out);

// The one-block compression: state words 0..15 after the seven rounds,
// folded (out[i] = s[i] ^ s[i + 8], out[i + 8] = s[i + 8] ^ cv[i]).
void compress(const std::uint32_t cv[8], const std::uint8_t block[kBlockLen],
              std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags,
              std::uint32_t out[16]);

void hash_many_avx512(const std::uint8_t* const* inputs, std::size_t n, std::size_t blocks,
                      const std::uint32_t key[8], std::uint64_t counter, bool increment,
                      std::uint8_t flags, std::uint8_t flags_start, std::uint8_t flags_end,
                      std::uint8_t* out);

enum class Path : std::uint8_t { Portable, Sse41, Avx2, Avx512 };
// The best path this processor runs.
Path best_path();
bool path_supported(Path path);
// The hash through one given path (which the processor must run).
Blake3Digest hash_with(Path path, std::span<const std::uint8_t> bytes);

}  // namespace av::format::blake3_detail
