#pragma once
// Commands that scripts, agents and the control server use to look at the
// editor without changing documents: the command listing, the composite
// pixel probe, the tool colours, the scanner-import query, and the session
// and document descriptions with the layer description they are built from.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::raster {
class ContentBoundsCache;
}

namespace av::doc {
struct Layer;
}

namespace av::engine {

struct Session;
struct OpenDocument;

// ---- builders ---------------------------------------------------------------------

// One layer (groups recursively); `selected` is the selected-layer list whose
// membership gives each layer's "selected" flag. `depth` is the group level
// of the layer's list (0 for the root list): a tree nested deeper than the
// commands allow (only code builds one) is listed down to that limit, its
// deeper groups with no children. Never fails.
// With a bounds cache, layer and selection bounds come from it (a caller that
// inspects again and again: the answer does not grow with the pixel count).
json::Value inspect_layer(const doc::Layer& layer, std::span<const LayerId> selected,
                          std::size_t depth = 0, raster::ContentBoundsCache* bounds = nullptr);
json::Value inspect_session(const Session& session);
json::Value inspect_document(const OpenDocument& entry,
                             raster::ContentBoundsCache* bounds = nullptr);

// The Channels-panel description of an open document.
json::Value channels_state_json(const OpenDocument& entry);
// {"layer": id, "mode": "gray"|"overlay"} while the mask view shows the active
// layer's raster mask, else null.
json::Value layer_mask_view_json(const OpenDocument& entry);
// The bounds of a selection's selected pixels as [x0, y0, width, height].
// A selection whose default pixel selects (Select All keeps everything in
// the default pixel) is bounded by the canvas.
json::Value selection_bounds_json(const OpenDocument& entry,
                                  raster::ContentBoundsCache* bounds = nullptr);

}  // namespace av::engine
