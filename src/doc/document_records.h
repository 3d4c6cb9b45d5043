#pragma once
// Operations of the document model on its document-level records: artboards,
// layer comps, slices, the measurement scale, patterns and duotones.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"

namespace av::doc {

struct ArtboardEntry {
  std::string_view name;
  LayerId id = 0;
  const Artboard* artboard = nullptr;
};

// The artboards of the root list, bottom-up (nested groups are not visited).
std::vector<ArtboardEntry> document_artboards(const Document& doc);
// The id of the root artboard that holds the layer (itself for a root
// artboard), or none.
std::optional<LayerId> enclosing_artboard_id(const Document& doc, LayerId id);

// The content bounds a comp records a layer's position by: pixel layers'
// non-default pixels, an artboard's rect, the rendered cache of text, shape
// and smart layers; empty otherwise.
Rect layer_content_bounds(const Layer& layer);
// The union of the layers' content bounds: an empty union so far takes the
// next layer's rect, a non-empty rect widens it; no layers give (0, 0, 0, 0).
Rect layers_bounds_union(std::span<const Layer* const> layers);
// One state per layer, in flattening order.
std::vector<CompState> layer_comp_capture(const Document& doc);
// Ids of the comp's states that name no layer of the document.
std::vector<LayerId> layer_comp_missing_layers(const Document& doc, const LayerComp& comp);

// The automatic slices covering what no user rectangle covers.
std::vector<Rect> auto_slices(Rect canvas, const std::vector<Rect>& user);
std::vector<ExportSlice> document_slices_for_export(const Document& doc);
// The document name without extension, non-alphanumeric characters other
// than '-' replaced by '_'; "Untitled" when empty.
std::string document_base_name(const Document& doc);

std::string measurement_scale_text(const MeasurementScale& scale);
bool measurement_scale_is_default(const MeasurementScale& scale);

const Pattern* find_pattern(const std::vector<Pattern>& patterns, std::string_view id,
                            std::string_view name);
// "$$$/key=Default" -> "Default"; trailing NULs removed.
std::string_view strip_localized_key(std::string_view text);

// The display of a duotone as a 33-stop gradient map.
Adjustment duotone_gradient_map(const Duotone& duotone);

}  // namespace av::doc
