#pragma once
// What lies beneath all layers: the spot-channel inks of a Multichannel
// document printed over white paper, and the backdrop a knockout reveals
// when it reaches down to the document itself.

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Document;
}

namespace av::compose {

struct ComposeContext;

// White paper with every ink channel (a spot channel: its colour is the
// ink, its opacity the solidity) applied by its amount; alpha 1.
RgbaRegion spot_ink_preview(const doc::Document& document, color::Rect area);

// Paper for Multichannel documents, else transparency, with the bottom root
// layer composited on it when it is a visible, unclipped pixel layer named
// exactly "Background" with its transparency locked. Transparent without a
// document.
RgbaRegion knockout_backdrop(const ComposeContext& context, color::Rect area);

}  // namespace av::compose
