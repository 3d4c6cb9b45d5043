#pragma once
// The layer family's own operations: the Background layer rules, the three
// helpers that run a whole command transaction (arrange, clipping, layer
// mask), and the edits on a layer record that the caller holds (duplicate
// copy, whole-pixel translation, layer via copy or cut).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/rect.h"
#include "doc/document.h"
#include "engine/command_error.h"
#include "engine/layer_helpers.h"
#include "json/fwd.h"

namespace av::engine {

struct Session;

// The Background layer as the core helpers recognise it: the bottom root
// layer, named exactly "Background", with its transparency lock set.
bool is_background_layer(const doc::Document& document, LayerId layer);
// When the layer is the locked Background layer (is_locked_background),
// renames it "Layer 0" and clears its transparency and position locks;
// otherwise nothing.
void background_to_layer0(doc::Document& document, LayerId layer);

// The four Arrange commands: moves the target among its siblings (+1 up,
// -1 down, INT32_MAX to the top, INT32_MIN to the bottom). Undo label
// "Arrange"; result null.
CommandResult<json::Value> arrange_layer(Session& session, const TargetLayer& layer,
                                         std::int32_t steps);
// Create / Release Clipping Mask on the layer given, else on every selected
// layer (create: all but the lowest), else on the active one; result
// {"layers": [ids changed]}.
CommandResult<json::Value> set_clipping(Session& session, const TargetLayer& layer, bool create);
// Replaces the target layer's raster mask (none removes it) under `label`;
// a Background layer given a mask becomes "Layer 0" first. Result null.
CommandResult<json::Value> set_layer_mask(Session& session, const TargetLayer& layer,
                                          std::string_view label, std::optional<doc::Mask> mask);

// The copy "Duplicate Layer" inserts: deep copy, fresh ids throughout, named
// "{name} copy" (numbered when taken); a copy of the Background layer has no
// locks. NoSuchLayer for an unknown id.
CommandResult<doc::Layer> duplicate_layer_copy(const doc::Document& document, LayerId layer);

// Moves a layer and what it owns by whole pixels: pixels, a linked raster
// mask, artboard rectangles and group children, type placement and smart
// object placement (with their rendered caches). An unlinked mask and the
// vector mask stay where they are.
void translate_layer_content(doc::Layer& layer, std::int32_t dx, std::int32_t dy);
// Moves the vector data translate_layer_content leaves: a linked vector mask
// and a shape layer's path (its rendering shifted with it), in the layer and
// every layer inside it.
void translate_layer_vector_data(doc::Layer& layer, std::int32_t dx, std::int32_t dy);

// Layer Via Copy / Layer Via Cut on a document copy: with `cut`, the area is
// first cleared from the source (weighted by the selection; the Background
// takes the background colour); then a new pixel layer holding `pixels`,
// named "Layer" (numbered when taken), goes directly above the source, the
// selection is dropped and the new layer's id is returned.
CommandResult<LayerId> layer_via_copy_edit(doc::Document& document, bool cut, LayerId source,
                                           const color::Rect& area, raster::Surface pixels,
                                           const std::array<float, 4>& background);
// "base" when no layer of the document bears it, else "base n" with the
// first free n from 1.
std::string layer_name_from_base(const doc::Document& document, std::string_view base);

// The operations behind Delete, Duplicate, Show and Hide when several layers
// are selected, each one undo step over the outermost selected layers (Show
// and Hide: over each selected layer itself). Delete answers {"deleted": n}
// and makes the nearest unselected layer before the first deleted one active
// (else the top root layer); Duplicate answers {"layers": [copies]} and
// selects the copies; Show and Hide answer null.
CommandResult<json::Value> delete_selected_layers(Session& session);
CommandResult<json::Value> duplicate_selected_layers(Session& session, bool in_place);
CommandResult<json::Value> set_selected_layers_visible(Session& session, bool visible);

// The listed layers that exist and lie in no other listed group, in tree
// order.
std::vector<LayerId> outermost_layers_in_tree_order(const doc::Document& d,
                                                    const std::vector<LayerId>& ids);

}  // namespace av::engine
