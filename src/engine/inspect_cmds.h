#pragma once
// Commands that scripts, agents and the control server use to look at the
// editor without changing documents: the command listing, the composite
// pixel probe, the tool colours, the scanner-import query, and the session
// and document descriptions with the layer description they are built from.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/command_error.h"
#include "engine/registry.h"
#include "json/value.h"

namespace av::doc {
struct Layer;
}

namespace av::engine {

struct Session;
struct OpenDocument;

// ---- handlers (registered in the command table) -------------------------------

// command.list: every row with its grammar and whether it can run now.
CommandResult<json::Value> cmd_command_list(Session& session, const json::Value& params);
// document.pixel: the composited colour at {"x","y"} as [r, g, b, a].
CommandResult<json::Value> cmd_document_pixel(Session& session, const json::Value& params);
// tools.setColors / tools.swapColors / tools.defaultColors: the session's
// foreground and background colours; they answer null.
CommandResult<json::Value> cmd_set_colors(Session& session, const json::Value& params);
CommandResult<json::Value> cmd_swap_colors(Session& session, const json::Value& params);
CommandResult<json::Value> cmd_default_colors(Session& session, const json::Value& params);
// file.import.wiaSupport: scanner and camera import is not available here.
CommandResult<json::Value> cmd_wia_support(Session& session, const json::Value& params);
// session.inspect / document.inspect.
CommandResult<json::Value> cmd_session_inspect(Session& session, const json::Value& params);
CommandResult<json::Value> cmd_document_inspect(Session& session, const json::Value& params);

// The rows of the handlers above with their labels, menus, grammars,
// shortcuts, predicates and undoable flags, in the order command.list,
// document.pixel, tools.setColors, tools.swapColors, tools.defaultColors,
// session.inspect, document.inspect, file.import.wiaSupport. The table
// builder places each where it belongs.
std::vector<CommandRow> inspect_command_rows();

// ---- builders ---------------------------------------------------------------------

// One layer (groups recursively); `selected` is the selected-layer list whose
// membership gives each layer's "selected" flag. Never fails.
json::Value inspect_layer(const doc::Layer& layer, std::span<const LayerId> selected);
json::Value inspect_session(const Session& session);
json::Value inspect_document(const OpenDocument& entry);

// The Channels-panel description of an open document.
json::Value channels_state_json(const OpenDocument& entry);
// {"layer": id, "mode": "gray"|"overlay"} while the mask view shows the active
// layer's raster mask, else null.
json::Value layer_mask_view_json(const OpenDocument& entry);
// The bounds of a selection's selected pixels as [x0, y0, width, height].
// A selection whose default pixel selects (Select All keeps everything in
// the default pixel) is bounded by the canvas.
json::Value selection_bounds_json(const OpenDocument& entry);

}  // namespace av::engine
