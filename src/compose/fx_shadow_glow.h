#pragma once
// The coverage maps of drop and inner shadows, outer and inner glows and
// satin, built from the layer's shape map S over the effect region. Each map
// says how strongly the effect's colour or gradient applies per pixel.

#include <array>
#include <cstdint>

#include "compose/fx_map.h"

namespace av::doc {
struct Shadow;
struct Glow;
struct Satin;
}  // namespace av::doc

namespace av::compose {

// The whole-pixel offset (dx, dy) of a light at `angle_degrees` and the given
// distance: (round(-cos * distance), round(sin * distance)).
std::array<float, 2> effect_offset(float angle_degrees, float distance);

// (x0, y0) is the document position of S's first value (for noise);
// global_angle the document's global light angle in degrees.
Map shadow_map(const Map& shape, std::int32_t x0, std::int32_t y0, float global_angle,
               const doc::Shadow& shadow, bool inner);
Map glow_map(const Map& shape, const doc::Glow& glow, bool inner, std::int32_t x0, std::int32_t y0);
Map satin_map(const Map& shape, const doc::Satin& satin);

}  // namespace av::compose
