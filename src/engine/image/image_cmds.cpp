// Image > Image Rotation: the canvas flips and rotations.

#include "engine/command_params.h"
#include "engine/image/canvas_ops.h"
#include "engine/image/image_rows.h"
#include "json/value.h"

namespace av::engine {

namespace {

// The row of one canvas operation; every one takes no parameters.
CommandRow canvas_op_row(std::string_view id, std::string_view label, std::string_view undo_label,
                         std::uint8_t kind) {
  return command_row(CommandSpec{.id = id,
                                 .label = label,
                                 .menu_path = {"Image", "Image Rotation"},
                                 .grammar = "{}",
                                 .predicate = pred_document_open,
                                 .undoable = true},
                     kNoParams, [undo_label, kind](Session& s, const NoParams&) {
                       return transform_canvas(s, undo_label, kind);
                     });
}

}  // namespace

CommandRow flip_canvas_horizontal_row() {
  return canvas_op_row("image.imageRotation.flipCanvasHorizontal", "Flip Canvas Horizontal",
                       "Flip Canvas Horizontal", 0);
}
CommandRow flip_canvas_vertical_row() {
  return canvas_op_row("image.imageRotation.flipCanvasVertical", "Flip Canvas Vertical",
                       "Flip Canvas Vertical", 1);
}
CommandRow rotate_canvas_180_row() {
  return canvas_op_row("image.imageRotation.180", "180\u00b0", "Rotate Canvas", 2);
}
CommandRow rotate_canvas_90cw_row() {
  return canvas_op_row("image.imageRotation.90cw", "90\u00b0 Clockwise", "Rotate Canvas", 3);
}
CommandRow rotate_canvas_90ccw_row() {
  return canvas_op_row("image.imageRotation.90ccw", "90\u00b0 Counter Clockwise", "Rotate Canvas",
                       4);
}

}  // namespace av::engine
