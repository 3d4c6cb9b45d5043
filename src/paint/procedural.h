#pragma once
// The brush engine's generated images: the four procedural texture styles
// and the tip shapes of the built-in brushes. Each is a pure function of its
// arguments, the same on every run and machine.

#include <cstdint>

#include "engine/schema/brush_settings.h"
#include "paint/tips.h"

namespace av::paint {

// A square plane of 8..1024 texels (sizes below 9 give 8).
TexturePlane procedural_texture(engine::ProceduralStyle style, std::uint32_t size,
                                std::uint32_t seed);

// Square tips of size × size samples.
GrayTile chalk_tip(std::uint32_t size, std::uint64_t seed);
GrayTile charcoal_tip(std::uint32_t size, std::uint64_t seed);
GrayTile bristle_tip(std::uint32_t size, std::uint64_t seed);
GrayTile rake_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t tines);
GrayTile spatter_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t dots);
GrayTile sponge_tip(std::uint32_t size, std::uint64_t seed);
GrayTile leaf_tip(std::uint32_t size);
GrayTile grass_tip(std::uint32_t size, std::uint64_t seed, std::uint32_t blades);
GrayTile sparkle_tip(std::uint32_t size);

}  // namespace av::paint
