#pragma once
// Whole-document flips and rotations: every surface, vector and position of
// the document moved as the canvas turns, as one command transaction on the
// active document.

#include <cstdint>
#include <optional>
#include <string_view>

#include "color/rect.h"
#include "doc/affine.h"
#include "engine/command_error.h"
#include "engine/layer_passes.h"
#include "json/fwd.h"

namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::engine {

struct Session;

// The map the operation applies to vector and position data.
doc::Affine canvas_op_affine(const CanvasOp& op);
// Applies an affine map to a layer's vector and position data (vector mask,
// shape path and live shape, type and smart-object placement, artboard
// rectangle), children included.
void layers_transform_vectors(doc::Layer& layer, const doc::Affine& map, const CanvasOp& op);
// Applies it to the document's own vector and position data: saved and work
// paths, guides, notes, count marks, the ruler and slices.
void document_transform_vectors(doc::Document& document, const doc::Affine& map,
                                const CanvasOp& op);

// Flips or rotates the active document under `label`. Result null.
CommandResult<json::Value> transform_canvas(Session& session, std::string_view label,
                                            std::uint8_t kind);

}  // namespace av::engine
