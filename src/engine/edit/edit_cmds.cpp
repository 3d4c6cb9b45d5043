// Edit > Clear: the selected pixels of a layer cleared (the Background layer
// takes the background colour).

#include <array>
#include <optional>

#include "engine/command_params.h"
#include "engine/edit/edit_rows.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

// "layer": the layer to clear when it is an id, else the active layer.
CommandResult<json::Value> cmd_edit_clear(Session& s, const LayerParams& p) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
  const std::array<float, 4> background = s.background;
  AV_TRY(edit_active_document(
      s, "Clear", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const color::Rect canvas{0, 0, d.size.width, d.size.height};
        const std::optional<raster::Surface> selection = d.selection;
        // A selection whose default pixel is selected (Select All) covers the
        // canvas, not only its stored tiles.
        const color::Rect area = selection ? selection_extent(*selection, canvas) : canvas;
        return edit_clear_layer_pixels(d, id, area, selection ? &*selection : nullptr, background);
      }));
  return json::Value();
}

}  // namespace

CommandRow edit_clear_row() {
  return command_row(CommandSpec{.id = "edit.clear",
                                 .label = "Clear",
                                 .menu_path = {"Edit"},
                                 .grammar = "{}",
                                 .predicate = pred_pixel_layer,
                                 .shortcut = "Delete",
                                 .undoable = true},
                     kLayerParams, cmd_edit_clear);
}

}  // namespace av::engine
