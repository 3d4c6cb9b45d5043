#pragma once
// Layer edits that several command families share: the target-layer reader,
// the steps every new fill and adjustment layer takes (with the mask it
// starts with), clearing the selected pixels of a layer, and the "visible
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

// The "layer" parameter of the commands on one layer (engine/layer_param.h
// declares it as a field). Whether the key is present matters apart from its
// value: a command on every selected layer acts so only when the key is
// absent.
struct TargetLayer {
  // The member when it is an unsigned integer (not checked against the
  // document).
  std::optional<LayerId> id;
  // The key is present, whatever its value (null included).
  bool given = false;
};
TargetLayer read_target_layer(const json::Value& params, std::string_view key);
// The id given, else the active layer of the active document; Failed "no
// active layer" when there is none (also without a document).
CommandResult<LayerId> target_layer_id(const Session& session, const TargetLayer& layer);

// The "path" parameter of the new fill and adjustment layer rows as given,
// null when not given (declared by param::new_layer_path, command_params.h).
struct NewLayerPath {
  json::Value path;
};

// The mask a new fill or adjustment layer starts with, from its "path"
// parameter: none (or null) gives the selection as a raster mask; a path (the
// work path, a saved path by name, or a path object) becomes the vector mask.
// Errors are InvalidParams under `command_id`.
CommandResult<Done> apply_fill_layer_shape_or_mask(const doc::Document& document, doc::Layer& layer,
                                                   const json::Value* path,
                                                   std::string_view command_id);
// A copy of the selection (default pixel and tiles) as a layer mask, or none.
std::optional<doc::Mask> mask_from_selection(const doc::Document& document);

// Whether the layer is the locked Background layer: the bottom root layer,
// named exactly "Background", holding pixels, with its transparency and
// position locks set.
bool is_locked_background(const doc::Document& document, LayerId layer);

// Clears the area of a layer, weighted by the selection: the Background
// layer takes the background colour, a layer with alpha becomes transparent,
// a layer without alpha is left as it is.
CommandResult<Done> edit_clear_layer_pixels(doc::Document& document, LayerId layer,
                                            const color::Rect& area,
                                            const raster::Surface* selection,
                                            const std::array<float, 4>& background);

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

// The content bounds of the layer with the id, as x0, y0, x1, y1: a pixel
// layer's non-default pixels, the rendered cache of a text, shape or smart
// layer, else (or when that is empty) the mask's non-default pixels, cut to
// the selection's bounds when there is a selection. None for an unknown id,
// a group, an adjustment layer without a mask, or empty bounds.
std::optional<std::array<double, 4>> layer_content_bounds_by_id(const doc::Document& document,
                                                                LayerId id);

// The steps every new fill and adjustment layer shares: one undo step under
// `label` that inserts a layer of `content` named after `base_name` above the
// active layer with its starting mask (from `path`, the "path" parameter as given,
// null when not given, for command `id`), and makes it active. Gives {"layer": id}.
CommandResult<json::Value> insert_new_content_layer(Session& s, const json::Value& path,
                                                    std::string_view id, std::string_view label,
                                                    std::string_view base_name,
                                                    doc::LayerContent content);

}  // namespace av::engine
