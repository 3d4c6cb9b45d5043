#pragma once
// Passes over a whole layer tree that the geometry commands run on the copy
// of the document they edit: re-rendering the cached pixels of live layers
// (shapes always; text and smart objects on request), moving every stored
// surface as the canvas is flipped or rotated, and a sampler that composites
// any region of a document for the commands that pull composite pixels.

#include <cstdint>
#include <functional>
#include <vector>

#include "color/rect.h"
#include "engine/history.h"

namespace av::compose {
struct RgbaRegion;
}
namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::engine {

// Canvas operations: 0 flip horizontal, 1 flip vertical, 2 rotate 180°,
// 3 rotate 90° clockwise, 4 rotate 90° counter-clockwise (other values act
// as 1).
struct CanvasOp {
  std::uint8_t kind = 0;
  std::int32_t width = 0;  // canvas size before the operation
  std::int32_t height = 0;
};

// A new surface of the same format and default pixel with every pixel of
// the old one's content moved as the operation moves canvas pixels.
raster::Surface surface_canvas_transform(const raster::Surface& surface, const CanvasOp& op);

// Replaces every surface stored in the layers (masks, pixels, the rendered
// pixels of text, shape and smart-object layers, smart-filter masks, video
// frames), children included, with its copy moved by the operation. A fill
// cache is dropped: it belongs to the canvas it was rendered for.
void layer_tree_reorient_surfaces(std::vector<doc::Layer>& layers, const CanvasOp& op);

// Renders the cached pixels of the live layers in `layers` (children
// included) again for `document`'s canvas: every shape layer over the whole
// canvas in the document's working pixel format; with `text_and_smart`, text
// layers are laid out again and smart objects rendered again (one that cannot
// be rendered keeps its pixels). Nothing fails.
void doc_rerender_live_layers(const doc::Document& document, std::vector<doc::Layer>& layers,
                              bool text_and_smart);

// Composites any rectangle of the document (bands of 256 rows); it holds the
// document, so later edits of the session do not reach it.
using CompositeSampler = std::function<compose::RgbaRegion(const color::Rect&)>;
CompositeSampler document_composite_sampler(DocumentPtr document);

}  // namespace av::engine
