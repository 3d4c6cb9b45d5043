#pragma once
// Bevel and Emboss: the layer's shape as a lit height field, giving where the
// highlight colour and where the shadow colour apply, and where those maps
// are painted relative to the layer.

#include <array>
#include <cstdint>

#include "compose/fx_map.h"

namespace av::doc {
struct Bevel;
struct Contour;
}  // namespace av::doc

namespace av::compose {

class PatternCache;

// Where the bevel maps are painted.
enum class BevelPlacement : std::uint8_t {
  Interior = 0,  // on the layer's pixels (inner bevel, stroke emboss)
  Beneath = 1,   // under the layer (outer bevel)
  Over = 2,      // over the finished layer (emboss, pillow emboss)
};

// A height counts as raised above this.
inline constexpr float BEVEL_H_EPS = 1e-5f;

struct BevelMaps {
  Map highlight;
  Map shadow;
  BevelPlacement placement = BevelPlacement::Interior;
};

// (x0, y0): document position of S's first value; the texture reference
// point anchors linked textures; `patterns` may be null (no texture).
BevelMaps bevel_maps(const Map& shape, std::int32_t x0, std::int32_t y0, float global_angle,
                     float global_altitude, const doc::Bevel& bevel, double ref_x, double ref_y,
                     PatternCache* patterns);

struct ShadeMaps {
  Map highlight;
  Map shadow;
};
// Lights the height field H (0 outside it) scaled by -k with the light vector
// L and the altitude's sine se. Inside: the region is S; outside: 1 where S
// is not full and the height (with `emboss`, or a 4-neighbour's) is raised.
// Both maps go through the gloss contour.
ShadeMaps shade_into(const Map& height, const Map& shape, const std::array<float, 3>& light,
                     float se, float k, bool outside, bool emboss, const doc::Contour& gloss);

// (S > INSIDE_EPS ? inner : 0) + (1 - min(S, 1)) * outer, per pixel.
Map emboss_merge(const Map& shape, const Map& inner, const Map& outer);

}  // namespace av::compose
