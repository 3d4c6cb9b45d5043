#pragma once
// BLAKE3 (unkeyed, 256-bit output): the content hash that names the tiles
// and blobs of a bundle.

#include <array>
#include <cstdint>
#include <span>

namespace av::format {

using Blake3Digest = std::array<std::uint8_t, 32>;

// The hash of `bytes`, on the calling thread (the fastest instruction set
// the processor offers, chosen once at run time; every path gives the same
// bits).
Blake3Digest blake3(std::span<const std::uint8_t> bytes);

// The same hash, its subtrees spread over the data-parallel pool.
Blake3Digest blake3_parallel(std::span<const std::uint8_t> bytes);

}  // namespace av::format
