#pragma once
// Handlers of the core command rows: documents (new, close, activate, move,
// undo, redo), layers (new, group, duplicate, delete, properties, arrange,
// clipping), layer masks, merge and flatten, fill and adjustment layers,
// in-place adjustments, canvas flips and rotations, clear and the basic
// selections, and the layer reorder and copy commands. Each has the shape of
// a registry handler; core_rows() lists the rows in their fixed order.

#include <vector>

#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

struct Session;
struct CommandRow;

// Documents.
CommandResult<json::Value> cmd_file_new(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_file_close(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_undo(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_redo(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_document_activate(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_document_move(Session& s, const json::Value& params);

// Layers.
CommandResult<json::Value> cmd_layer_new(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_group_new(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_layer_duplicate(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_layer_delete(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_layer_set_props(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_arrange_bring_forward(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_arrange_send_backward(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_arrange_bring_to_front(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_arrange_send_to_back(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_clipping_create(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_clipping_release(Session& s, const json::Value& params);
// Every selected layer at once (the no-"layer" form with several selected).
CommandResult<json::Value> multi_layer_duplicate(Session& s, bool in_place);
CommandResult<json::Value> multi_layer_delete(Session& s);

// Masks, merge, flatten.
CommandResult<json::Value> cmd_mask_reveal_all(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_mask_hide_all(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_mask_reveal_selection(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_mask_delete(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_merge_down(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_flatten_image(Session& s, const json::Value& params);

// Fill and adjustment layers, in-place adjustments.
CommandResult<json::Value> cmd_fill_layer_solid(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_fill_layer_gradient(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_set_adjustment(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_adjustment_layer_new(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_adjust_in_place(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_desaturate(Session& s, const json::Value& params);

// Canvas rotation, clear, selection.
CommandResult<json::Value> cmd_flip_canvas_horizontal(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_flip_canvas_vertical(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_rotate_canvas_180(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_rotate_canvas_90cw(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_rotate_canvas_90ccw(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_edit_clear(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_select_all(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_deselect(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_select_inverse(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_select_rect(Session& s, const json::Value& params);

// Layer reorder and copy.
CommandResult<json::Value> cmd_layer_move_to(Session& s, const json::Value& params);
CommandResult<json::Value> cmd_layer_copy_to_document(Session& s, const json::Value& params);

}  // namespace av::engine
