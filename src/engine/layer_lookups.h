#pragma once
// Walks that turn lists of layer ids into layers, pixels or result rows, and
// two walks over the layer tree. The strict lookups fail with NoSuchLayer for
// the first id that names no layer (or, where pixels are needed, a layer
// without pixels); the lenient ones skip it. Results keep the order of the
// ids given, or of the tree.

#include <span>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

// Full copies of the layers, ids kept.
CommandResult<std::vector<doc::Layer>> layers_cloned_by_ids(const doc::Document& document,
                                                            std::span<const LayerId> ids);
// The pixels each layer shows (a pixel layer's, or the rendered pixels of a
// text, shape or smart-object layer).
CommandResult<std::vector<const raster::Surface*>> layer_surfaces_by_ids(
    const doc::Document& document, std::span<const LayerId> ids);
// Copies of those pixels (tiles shared until written).
CommandResult<std::vector<raster::Surface>> layer_surface_copies_by_ids(
    const doc::Document& document, std::span<const LayerId> ids);
// {"layer": id, "name": name} of each layer found.
std::vector<json::Value> layer_rows_by_ids(const doc::Document& document,
                                           std::span<const LayerId> ids);

// (path, id) of every layer of the flattened tree that lies under one of the
// roots (the roots included), in tree order. Sets `changed` when one of them
// has another label colour than `label`; never clears it.
std::vector<std::pair<doc::LayerPath, LayerId>> layers_under_roots(
    std::span<const doc::FlatLayer> flat, std::span<const doc::LayerPath> roots,
    doc::LabelColor label, bool& changed);

// The ids given (in their order, repeats and unknown ids kept), then every
// other layer, in tree order, that shares a link group with one of them.
std::vector<LayerId> expand_with_linked_layers(const doc::Document& document,
                                               std::span<const LayerId> ids);

// The ids of the rows of the Layers panel, top to bottom: each layer, then
// the children of an expanded group; collapsed groups hide theirs.
std::vector<LayerId> visible_layer_ids_top_down(std::span<const doc::Layer> layers);

}  // namespace av::engine
