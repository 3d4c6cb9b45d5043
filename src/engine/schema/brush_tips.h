#pragma once
// The sampled tips of the built-in brushes, generated from a size and a seed
// instead of stored: each a pure function of its arguments, so equal inputs
// give bit-identical tiles on every run and machine. Tiles are size x size,
// row by row; a value v is stored as trunc(clamp(v, 0, 1) x 65535 + 0.5).

#include <cstdint>

#include "engine/schema/gray_tile.h"

namespace av::engine {

GrayTile chalk_tip(std::uint32_t size, std::uint64_t seed);
GrayTile charcoal_tip(std::uint32_t size, std::uint64_t seed);
GrayTile bristle_tip(std::uint32_t size, std::uint64_t seed);
// At least one tine.
GrayTile rake_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t tines);
// No dots: an empty (all 0) tile.
GrayTile spatter_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t dots);
GrayTile sponge_tip(std::uint32_t size, std::uint64_t seed);
GrayTile leaf_tip(std::uint32_t size);
// No blades: an empty (all 0) tile.
GrayTile grass_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t blades);
GrayTile sparkle_tip(std::uint32_t size);

}  // namespace av::engine
