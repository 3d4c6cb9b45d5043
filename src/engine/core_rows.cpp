#include "engine/core_rows.h"

#include <optional>
#include <string>

#include "engine/core_cmds.h"
#include "engine/inspect_cmds.h"
#include "engine/session.h"

namespace av::engine {

namespace {

// Appends the inspection family's row with that id.
void append_inspect_row(std::vector<CommandRow>& rows, std::string_view id) {
  for (CommandRow& r : inspect_command_rows()) {
    if (r.id == id && r.handler) {
      rows.push_back(std::move(r));
      return;
    }
  }
}

constexpr auto kNone = std::nullopt;

Refusal pred_copy_to_document(const Session& s) {
  if (auto refusal = pred_active_layer(s)) return refusal;
  if (s.documents.size() < 2) return std::string("no other document is open");
  return std::nullopt;
}

}  // namespace

std::vector<CommandRow> core_rows() {
  std::vector<CommandRow> rows;
  rows.reserve(50);
  const std::string layer_grammar = R"({"layer":id?})";
  rows.push_back(command_row(
      "file.new", "New\u2026", {"File"},
      R"({"width":u32=1920,"height":u32=1080,"mode":"rgb|gray|cmyk|lab"="rgb","depth":8|16|32=8,"background":"white|black|backgroundColor|transparent|#rrggbb"="white","backgroundColor":[r,g,b]? (0..1; defaults to toolbox colour),"resolution":ppi=72,"name":str})",
      pred_always, cmd_file_new, "Cmd+N", true));
  rows.push_back(command_row("file.close", "Close", {"File"}, R"({"document":index?})",
                             pred_document_open, cmd_file_close, "Cmd+W", true));
  rows.push_back(
      command_row("edit.undo", "Undo", {"Edit"}, "{}", pred_can_undo, cmd_undo, "Cmd+Z", true));
  rows.push_back(command_row("edit.redo", "Redo", {"Edit"}, "{}", pred_can_redo, cmd_redo,
                             "Cmd+Shift+Z", true));
  // edit.fill belongs to the fill commands, which are not built yet.
  rows.push_back(command_row("edit.clear", "Clear", {"Edit"}, "{}", pred_pixel_layer,
                             cmd_edit_clear, "Delete", true));
  rows.push_back(command_row("select.all", "All", {"Select"}, "{}", pred_document_open,
                             cmd_select_all, "Cmd+A", true));
  rows.push_back(command_row("select.deselect", "Deselect", {"Select"}, "{}", pred_selection,
                             cmd_deselect, "Cmd+D", true));
  rows.push_back(command_row("select.inverse", "Inverse", {"Select"}, "{}", pred_selection,
                             cmd_select_inverse, "Cmd+Shift+I", true));
  rows.push_back(command_row(
      "select.rect", "Rectangular Selection", {},
      R"({"x":i32,"y":i32,"width":u32,"height":u32,"mode":"replace|add|subtract|intersect"="replace","ellipse":bool=false,"antiAlias":bool=true,"feather":px=0})",
      pred_document_open, cmd_select_rect, kNone, true));
  rows.push_back(command_row("layer.new.layer", "Layer\u2026", {"Layer", "New"}, R"({"name":str?})",
                             pred_document_open, cmd_layer_new, "Cmd+Shift+N", true));
  rows.push_back(command_row("layer.new.group", "Group\u2026", {"Layer", "New"}, R"({"name":str?})",
                             pred_document_open, cmd_group_new, kNone, true));
  // layer.groupLayers belongs to the layer command family (not built yet).
  rows.push_back(command_row(
      "layer.duplicate", "Duplicate Layer\u2026", {"Layer"},
      R"({"layer":id?,"inPlace":bool=false (artboards: keep the copy on the original instead of beside it)} (no layer: every selected layer))",
      pred_active_layer, cmd_layer_duplicate, kNone, true));
  rows.push_back(command_row("layer.delete", "Delete Layer", {"Layer", "Delete"},
                             R"({"layer":id?} (no layer: every selected layer))", pred_active_layer,
                             cmd_layer_delete, kNone, true));
  // layer.select belongs to the layer command family (not built yet).
  rows.push_back(command_row("layer.setProps", "Layer Properties", {},
                             "{\"layer\":id?,\"name\":str?,\"visible\":bool?,\"opacity\":0..1?,"
                             "\"fill\":0..1?,\"blend\":\"Multiply|\u2026\"?,"
                             "\"clipped\":bool?,\"locked\":bool?,\"locks\":{\"transparency\","
                             "\"pixels\",\"position\",\"artboard\",\"all\":bool}?,"
                             "\"channels\":[bool,\u2026]? (Advanced Blending: which colour "
                             "channels blend, R G B / C M Y K / L a b)}",
                             pred_active_layer, cmd_layer_set_props, kNone, true));
  rows.push_back(command_row("layer.arrange.bringForward", "Bring Forward", {"Layer", "Arrange"},
                             layer_grammar, pred_active_layer, cmd_arrange_bring_forward, "Cmd+]",
                             true));
  rows.push_back(command_row("layer.arrange.sendBackward", "Send Backward", {"Layer", "Arrange"},
                             layer_grammar, pred_active_layer, cmd_arrange_send_backward, "Cmd+[",
                             true));
  rows.push_back(command_row("layer.arrange.bringToFront", "Bring to Front", {"Layer", "Arrange"},
                             layer_grammar, pred_active_layer, cmd_arrange_bring_to_front,
                             "Cmd+Shift+]", true));
  rows.push_back(command_row("layer.arrange.sendToBack", "Send to Back", {"Layer", "Arrange"},
                             layer_grammar, pred_active_layer, cmd_arrange_send_to_back,
                             "Cmd+Shift+[", true));
  rows.push_back(command_row(
      "layer.createClippingMask", "Create Clipping Mask", {"Layer"},
      R"({"layer":id?} (no layer: every selected layer but the lowest clips to the layer below it))",
      pred_active_layer, cmd_clipping_create, "Cmd+Alt+G", true));
  rows.push_back(command_row("layer.releaseClippingMask", "Release Clipping Mask", {"Layer"},
                             R"({"layer":id?} (no layer: every selected layer))", pred_active_layer,
                             cmd_clipping_release, kNone, true));
  rows.push_back(command_row("layer.layerMask.revealAll", "Reveal All", {"Layer", "Layer Mask"},
                             layer_grammar, pred_active_layer, cmd_mask_reveal_all, kNone, true));
  rows.push_back(command_row("layer.layerMask.hideAll", "Hide All", {"Layer", "Layer Mask"},
                             layer_grammar, pred_active_layer, cmd_mask_hide_all, kNone, true));
  rows.push_back(command_row("layer.layerMask.revealSelection", "Reveal Selection",
                             {"Layer", "Layer Mask"}, layer_grammar, pred_selection,
                             cmd_mask_reveal_selection, kNone, true));
  rows.push_back(command_row("layer.layerMask.delete", "Delete", {"Layer", "Layer Mask"},
                             layer_grammar, pred_active_layer, cmd_mask_delete, kNone, true));
  rows.push_back(command_row("layer.mergeDown", "Merge Down", {"Layer"}, layer_grammar,
                             pred_active_layer, cmd_merge_down, kNone, true));
  rows.push_back(command_row("layer.flattenImage", "Flatten Image", {"Layer"}, "{}",
                             pred_document_open, cmd_flatten_image, kNone, true));
  rows.push_back(command_row("layer.newFillLayer.solidColor", "Solid Color\u2026",
                             {"Layer", "New Fill Layer"},
                             "{\"color\":\"#rrggbb\"=foreground,\"path\":\"work\"|saved path "
                             "name|{\u2026path}? (the active path: becomes the "
                             "vector mask, making a shape; else the selection is the layer mask)}",
                             pred_document_open, cmd_fill_layer_solid, kNone, true));
  rows.push_back(command_row("layer.newFillLayer.gradient", "Gradient\u2026",
                             {"Layer", "New Fill Layer"},
                             "{\"from\":\"#rrggbb\",\"to\":\"#rrggbb\",\"angle\":deg=90,\"style\":"
                             "\"linear|radial|angle|reflected|diamond\","
                             "\"reverse\":bool,\"path\":\"work\"|saved path name|{\u2026path}? "
                             "(the active path: becomes the vector mask; else "
                             "the selection is the layer mask)}",
                             pred_document_open, cmd_fill_layer_gradient, kNone, true));
  rows.push_back(command_row("layer.setAdjustment", "Adjustment Properties", {},
                             "{\"layer\":id?, \u2026params of that adjustment kind}",
                             pred_active_layer, cmd_set_adjustment, kNone, true));
  rows.push_back(
      command_row("layer.moveTo", "Reorder Layer", {},
                  "{\"layer\":id?| \"layers\":[id,\u2026]?, "
                  "\"target\":id,\"position\":\"above|below|into\"=\"above\",\"copy\":bool="
                  "false} (layers: one undoable move, document order preserved; copy: place "
                  "duplicates there and leave the "
                  "layers, as \u2325-dragging a Layers panel row)",
                  pred_active_layer, cmd_layer_move_to, kNone, true));
  // layer.translate belongs to the selection and channel commands (not built yet).
  rows.push_back(command_row("image.imageRotation.flipCanvasHorizontal", "Flip Canvas Horizontal",
                             {"Image", "Image Rotation"}, "{}", pred_document_open,
                             cmd_flip_canvas_horizontal, kNone, true));
  rows.push_back(command_row("image.imageRotation.flipCanvasVertical", "Flip Canvas Vertical",
                             {"Image", "Image Rotation"}, "{}", pred_document_open,
                             cmd_flip_canvas_vertical, kNone, true));
  rows.push_back(command_row("image.imageRotation.180", "180\u00b0", {"Image", "Image Rotation"},
                             "{}", pred_document_open, cmd_rotate_canvas_180, kNone, true));
  rows.push_back(command_row("image.imageRotation.90cw", "90\u00b0 Clockwise",
                             {"Image", "Image Rotation"}, "{}", pred_document_open,
                             cmd_rotate_canvas_90cw, kNone, true));
  rows.push_back(command_row("image.imageRotation.90ccw", "90\u00b0 Counter Clockwise",
                             {"Image", "Image Rotation"}, "{}", pred_document_open,
                             cmd_rotate_canvas_90ccw, kNone, true));
  rows.push_back(command_row("image.adjustments.desaturate", "Desaturate", {"Image", "Adjustments"},
                             "{}", pred_pixel_layer, cmd_desaturate, "Cmd+Shift+U", true));
  // paint.stroke belongs to the painting commands (not built yet).
  for (std::string_view id : {"tools.setColors", "tools.swapColors", "tools.defaultColors",
                              "session.inspect", "document.inspect"}) {
    append_inspect_row(rows, id);
  }
  rows.push_back(command_row("document.activate", "Activate Document", {}, R"({"document":index})",
                             pred_document_open, cmd_document_activate, kNone, false));
  rows.push_back(command_row("document.move", "Move Document", {},
                             R"({"document":index?,"to":index})", pred_document_open,
                             cmd_document_move, kNone, false));
  append_inspect_row(rows, "command.list");
  append_inspect_row(rows, "document.pixel");
  return rows;
}

std::vector<CommandRow> wia_support_rows() {
  std::vector<CommandRow> rows;
  append_inspect_row(rows, "file.import.wiaSupport");
  return rows;
}

std::vector<CommandRow> copy_to_document_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("layer.copyToDocument", "Copy Layers to Document", {},
                             "{\"document\":index (destination),\"layers\":[id,\u2026]?=the "
                             "source's selected layers,\"source\":index?=active,"
                             "\"center\":bool=false (centre on the destination's "
                             "canvas),\"at\":[x,y]? (centre the copies on this point),"
                             "\"offset\":[dx,dy]?=[0,0] (from their place in the source)}",
                             pred_copy_to_document, cmd_layer_copy_to_document, kNone, true));
  return rows;
}

}  // namespace av::engine
