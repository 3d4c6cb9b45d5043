#pragma once
// The brush engine's generated textures: the four procedural texture styles,
// each a pure function of its arguments, the same on every run and machine.
// (The built-in brushes' sampled tips live with the brush records, in
// engine/schema/brush_tips.h.)

#include <cstdint>

#include "engine/schema/brush_settings.h"
#include "paint/tips.h"

namespace av::paint {

// A square plane of 8..1024 texels (sizes below 9 give 8).
TexturePlane procedural_texture(engine::ProceduralStyle style, std::uint32_t size,
                                std::uint32_t seed);


}  // namespace av::paint
