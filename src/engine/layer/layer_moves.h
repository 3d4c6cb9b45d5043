#pragma once
// Moving layers by whole pixels: the bounds the moves are planned from, the
// reduction of a list of moves to the outermost layers, and applying them with
// the layers' position locks respected.

#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "doc/document.h"
#include "engine/command_error.h"
#include "engine/iteration_helpers.h"

namespace av::engine {

// The pixels of a layer that differ from its surface's default pixel: a pixel
// layer's surface, the rendering of a type, shape or smart-object layer, the
// union over a group's children (hidden ones too). Adjustment and fill layers,
// and layers without such pixels, have none. Masks and effects do not count.
std::optional<color::Rect> layer_pixel_bounds(const doc::Layer& layer);
// The bounds of each outermost listed layer that has some, in tree order.
std::vector<LayerBounds> layer_bounds_entries(const doc::Document& document,
                                              std::span<const LayerId> layers);
// The first move of each layer, then only those of layers that lie inside no
// other moved group; the order of the moves kept.
std::vector<LayerMove> outermost_layer_entries(const doc::Document& document,
                                               std::span<const LayerMove> moves);
// Applies the moves in order on a document being edited; a zero move is
// skipped. A layer locked for position (or fully), itself or through a group
// holding it, fails with "layer \"{name}\" is position-locked".
CommandResult<Done> translate_layers(doc::Document& document, std::span<const LayerMove> moves);

}  // namespace av::engine
