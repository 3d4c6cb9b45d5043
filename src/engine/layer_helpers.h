#pragma once
// Shared pieces of the core layer commands: the target-layer reader, the
// Background layer rules, the three helpers that run a whole command
// transaction (arrange, clipping, layer mask), and the edits on a layer
// record that the caller holds (duplicate copy, whole-pixel translation, the
// mask a new fill or adjustment layer starts with). Also the "visible
// extent" of a surface: content held in a surface's default pixel counts as
// content over the canvas.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/rect.h"
#include "doc/document.h"
#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

struct Session;

// The "layer" member when it is an unsigned integer (not checked against the
// document), else the active layer of the active document; Failed "no active
// layer" when there is none (also without a document).
CommandResult<LayerId> param_target_layer_id(const Session& session, const json::Value& params);

// The Background layer as the core helpers recognise it: the bottom root
// layer, named exactly "Background", with its transparency lock set.
bool is_background_layer(const doc::Document& document, LayerId layer);
// When the bottom layer of the root list has that id and is the Background
// layer (name, transparency and position locks, pixel content), renames it
// "Layer 0" and clears those two locks; otherwise nothing.
void background_to_layer0(std::vector<doc::Layer>& root, LayerId layer);

// The four Arrange commands: moves the target among its siblings (+1 up,
// -1 down, INT32_MAX to the top, INT32_MIN to the bottom). Undo label
// "Arrange"; result null.
CommandResult<json::Value> arrange_layer(Session& session, const json::Value& params,
                                         std::int32_t steps);
// Create / Release Clipping Mask; result {"layers": [ids changed]}.
CommandResult<json::Value> set_clipping(Session& session, const json::Value& params, bool create);
// Replaces the target layer's raster mask (none removes it) under `label`;
// a Background layer given a mask becomes "Layer 0" first. Result null.
CommandResult<json::Value> set_layer_mask(Session& session, const json::Value& params,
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

// The mask a new fill or adjustment layer starts with, from "path": absent or
// null gives the selection as a raster mask; a path (the work path, a saved
// path by name, or a path object) becomes the vector mask. Errors are
// InvalidParams under `command_id`.
CommandResult<Done> apply_fill_layer_shape_or_mask(const doc::Document& document, doc::Layer& layer,
                                                   const json::Value& params,
                                                   std::string_view command_id);
// A copy of the selection (default pixel and tiles) as a layer mask, or none.
std::optional<doc::Mask> mask_from_selection(const doc::Document& document);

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

// ---- Surfaces whose default pixel is content ------------------------------------

// Whether a layer surface's default pixel shows something: alpha above zero
// when the format has alpha, any surface without alpha.
bool surface_default_is_visible(const raster::Surface& surface);
// Whether a one-channel mask or selection surface's default pixel is not 0.
bool surface_default_is_nonzero(const raster::Surface& surface);
// The pixel bounds of a layer surface's content: its content bounds, joined
// with the canvas when the default pixel is visible.
color::Rect layer_surface_extent(const raster::Surface& surface, const color::Rect& canvas);
// The bounds of a selection's selected pixels: its content bounds, or the
// canvas (joined with them) when its default pixel is selected.
color::Rect selection_extent(const raster::Surface& selection, const color::Rect& canvas);
// Smallest rectangle holding both; an empty rectangle does not count.
color::Rect rect_union(const color::Rect& a, const color::Rect& b);

// The steps every new fill and adjustment layer shares: one undo step under
// `label` that inserts a layer of `content` named after `base_name` above the
// active layer with its starting mask (from `params`, command `id`), and
// makes it active. Gives {"layer": id}.
CommandResult<json::Value> insert_new_content_layer(Session& s, const json::Value& params,
                                                    std::string_view id, std::string_view label,
                                                    std::string_view base_name,
                                                    doc::LayerContent content);

// The listed layers that exist and lie in no other listed group, in tree
// order.
std::vector<LayerId> outermost_layers_in_tree_order(const doc::Document& d,
                                                    const std::vector<LayerId>& ids);
color::Rect rect_intersection(const color::Rect& a, const color::Rect& b);
bool rect_is_empty(const color::Rect& r);

}  // namespace av::engine
