#include "engine/table/command_table.h"

#include <utility>

#include "engine/adjust/adjust_rows.h"
#include "engine/document/document_rows.h"
#include "engine/edit/edit_rows.h"
#include "engine/image/image_rows.h"
#include "engine/inspect/inspect_rows.h"
#include "engine/jobs_rows.h"
#include "engine/layer/layer_rows.h"
#include "engine/paint/paint_rows.h"
#include "engine/prefs/prefs_rows.h"
#include "engine/selection/selection_rows.h"

namespace av::engine {

namespace {

using RowDeclaration = CommandRow (*)();

// The core rows, file.new ... document.pixel. A row whose family is not
// built yet is left out; it takes its place (named in the comments) when its
// family adds it.
constexpr RowDeclaration kCoreRows[] = {
    file_new_row,
    file_close_row,
    edit_undo_row,
    edit_redo_row,
    // edit.fill (painting and fill commands)
    edit_clear_row,
    select_all_row,
    select_deselect_row,
    select_inverse_row,
    select_rect_row,
    layer_new_layer_row,
    layer_new_group_row,
    layer_group_layers_row,
    layer_duplicate_row,
    layer_delete_row,
    layer_select_row,
    layer_set_props_row,
    layer_bring_forward_row,
    layer_send_backward_row,
    layer_bring_to_front_row,
    layer_send_to_back_row,
    layer_create_clipping_mask_row,
    layer_release_clipping_mask_row,
    layer_mask_reveal_all_row,
    layer_mask_hide_all_row,
    layer_mask_reveal_selection_row,
    layer_mask_delete_row,
    layer_merge_down_row,
    layer_flatten_image_row,
    fill_layer_solid_color_row,
    fill_layer_gradient_row,
    set_adjustment_row,
    layer_move_to_row,
    // layer.translate (selection and channel commands)
    flip_canvas_horizontal_row,
    flip_canvas_vertical_row,
    rotate_canvas_180_row,
    rotate_canvas_90cw_row,
    rotate_canvas_90ccw_row,
    desaturate_row,
    paint_stroke_row,
    tools_set_colors_row,
    tools_swap_colors_row,
    tools_default_colors_row,
    session_inspect_row,
    document_inspect_row,
    document_activate_row,
    document_move_row,
    command_list_row,
    document_pixel_row,
};

}  // namespace

std::vector<CommandRow> command_table_rows() {
  std::vector<CommandRow> rows;
  rows.reserve(128);
  for (RowDeclaration row : kCoreRows) rows.push_back(row());
  // The generated adjustment rows follow the core rows. After them the table
  // holds, in this order, the rows of the families built later:
  //   layer_style; filters; filters_ext; filter.other.colorToAlpha;
  //   gallery_cmds; gradient_fill_cmds; type_cmds; edit.transform,
  //   select.float, select.drop; vector_cmds; the four path-editing rows;
  //   smartselect_cmds; layer.removeBackground, paint.symmetryFromPath,
  //   paint.symmetryDisable; edit_cmds; color_cmds; brush_cmds;
  //   brush_preset_cmds; paint.magicEraser, paint.backgroundEraser,
  //   brush.presets.importAbr, gradient.presets.importGrd; swatch_cmds;
  //   retouch_cmds; paint.redEye; image_cmds; selection_cmds;
  //   select.magneticLasso ... paint.gradient; extra_cmds; file_cmds;
  //   type_extra_cmds; type_styles_cmds; edit.checkSpelling ... type.navigate;
  //   smart_cmds; layer_multi_cmds; then layer.copyToDocument and prefs (below);
  //   edit_menu_cmds; fill key rows; brush key rows; layer.stampVisible ...
  //   file.automate.cropAndStraightenPhotos; lens_cmds;
  //   filter.vanishingPoint; channel_cmds; adjust_cmds; layer_menu_cmds;
  //   layer.setLabelColor; mode_cmds; image.mode.multichannel; pattern_cmds;
  //   warp_cmds; comps_cmds; artboard_cmds; distort_cmds; analysis_cmds;
  //   notes_cmds; proof_sim; the six preset families; document_preset_cmds
  //   (below);
  //   filter.render.flame, .pictureFrame, .tree; slice_cmds; web_cmds;
  //   automate_cmds; print_cmds; layer.pickAt; layer_nav_cmds; then the run
  //   layer.new.frameFromLayers ... variables.list, which holds the job rows
  //   (below) between file.export.renderVideo and file.import.wiaSupport;
  //   plugin_cmds; layer.setExpanded ... view.layerMask; actions_cmds.
  for (CommandRow& row : adjustment_rows()) rows.push_back(std::move(row));
  for (CommandRow& row : brush_command_rows()) rows.push_back(std::move(row));
  // The first rows of layer_multi_cmds; the others follow them when built.
  rows.push_back(select_all_layers_row());
  rows.push_back(select_deselect_layers_row());
  rows.push_back(select_find_layers_row());
  rows.push_back(layer_select_linked_layers_row());
  for (CommandRow& row : layer_align_distribute_rows()) rows.push_back(std::move(row));
  rows.push_back(layer_link_layers_row());
  rows.push_back(layer_merge_layers_row());
  rows.push_back(layer_new_group_from_layers_row());
  rows.push_back(layer_arrange_reverse_row());
  rows.push_back(layer_lock_layers_row());
  rows.push_back(layer_rename_layer_row());
  rows.push_back(layer_copy_to_document_row());
  for (CommandRow& row : prefs_command_rows()) rows.push_back(std::move(row));
  rows.push_back(layer_set_label_color_row());
  rows.push_back(document_presets_list_row());
  rows.push_back(document_presets_get_row());
  rows.push_back(document_presets_save_row());
  rows.push_back(document_presets_delete_row());
  for (CommandRow& row : layer_nav_rows()) rows.push_back(std::move(row));
  rows.push_back(layer_new_frame_from_layers_row());
  rows.push_back(jobs_list_row());
  rows.push_back(jobs_cancel_row());
  rows.push_back(wia_support_row());
  // plugin_cmds and layer.setExpanded ... come before it when built.
  rows.push_back(view_layer_mask_row());
  return rows;
}

void install_command_table() {
  set_command_table(command_table_rows);
}

}  // namespace av::engine
