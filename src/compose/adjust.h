#pragma once
// Evaluation of an adjustment (the settings of an adjustment layer or of a
// destructive image adjustment) on straight-alpha RGBA pixels, in place.
// Masks, opacity, blend mode and clipping of an adjustment layer are the
// caller's business: this only maps colours.

#include <cstdint>
#include <span>

#include "color/rect.h"
#include "compose/blend_pixel.h"

namespace av::doc {
struct Adjustment;
}

namespace av::compose {

struct RgbaRegion;

// The sample-depth argument: the document's depth, or none.
inline constexpr std::uint8_t kDepthU8 = 0;
inline constexpr std::uint8_t kDepthU16 = 1;
inline constexpr std::uint8_t kDepthF32 = 2;
inline constexpr std::uint8_t kDepthNone = 255;

// Maps every pixel with alpha > 0 through the adjustment; alpha is never
// changed. `transfer` and `gamma` choose how Exposure, Vibrance and Photo
// Filter reach linear light (false: sRGB curves, Exposure a 2.2 power; true:
// a plain power of `gamma`). `depth` selects Levels quantisation, the
// Vibrance saturation ceiling and where Photo Filter keeps luminosity.
// Settings that cannot be applied leave the pixels unchanged.
void apply_adjustment(const doc::Adjustment& adjustment, RgbaRegion& region, bool transfer,
                      float gamma, std::uint8_t depth);

// The same on pixels held elsewhere; `rect` gives their document positions
// (for the ordered dither): pixel i lies at x0 + i mod w, y0 + i div w.
void apply_adjustment(const doc::Adjustment& adjustment, std::span<Rgba> pixels, color::Rect rect,
                      bool transfer, float gamma, std::uint8_t depth);

}  // namespace av::compose
