#pragma once
// The pixels of a fill layer's paint over an area: a solid colour, a
// gradient or a pattern of the document, laid out in a frame rectangle (the
// canvas narrowed to the layer mask's content, chosen by the caller).

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Fill;
}

namespace av::compose {

class PatternCache;

// Straight RGBA over `rect`. Patterns come from `patterns` (looked up by id,
// then name); an unknown pattern, or no store, renders transparent.
RgbaRegion render_fill(const doc::Fill& fill, color::Rect rect, color::Rect frame,
                       PatternCache* patterns);

}  // namespace av::compose
