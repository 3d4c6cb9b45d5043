#pragma once
// What a change to a document touched: the canvas rectangle that must be
// composited again after one version of a document replaces another (undo,
// redo, layer properties). "No bound" (none) asks for the whole canvas and is
// always a safe answer; an empty rectangle means no pixel changed.

#include <cstdint>
#include <optional>
#include <span>

#include "color/rect.h"

namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc

namespace av::engine {

// Whether every attribute of the layer that shows on the canvas is equal
// (visibility, blending, opacities, masks, effects, blend-if, advanced
// blending, content and fill cache); names, locks and labels are ignored.
// Children of groups are not compared (only a group's artboard is).
bool layer_visuals_equal(const doc::Layer& a, const doc::Layer& b);

// Joins into `region` the canvas area in which two versions of a layer list
// differ (the old list laid out on the old canvas, the new one on the new).
// False when the difference cannot be bounded (layers added, removed,
// reordered, clipped or unclipped, re-kinded between group and not, an
// adjustment or a pass-through group over one changed...): `region` is then
// meaningless.
bool layer_trees_changed_region(std::span<const doc::Layer> old_layers,
                                std::span<const doc::Layer> new_layers, std::int32_t old_width,
                                std::int32_t old_height, std::int32_t new_width,
                                std::int32_t new_height, color::Rect& region);

// The canvas region in which the layer trees of two versions differ: none
// when it cannot be bounded.
std::optional<color::Rect> layer_change_region(const doc::Document& old_doc,
                                               const doc::Document& new_doc);

// The region in which two versions of a document differ: none when anything
// beside the layers differs (size, mode, depth, profile, resolution, channels,
// selection and the other document-level records), else the layers' region.
std::optional<color::Rect> doc_changed_region(const doc::Document& old_doc,
                                              const doc::Document& new_doc);

}  // namespace av::engine
