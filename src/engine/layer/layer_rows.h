#pragma once
// The layer family's rows: new layers and groups, duplicate, delete and
// properties, arrange, clipping masks, layer masks, merge and flatten, fill
// layers, reorder and copy to another document; selecting layers and stepping
// through the Layers panel's rows. The command table lists them
// where the table's order puts them.

#include <vector>

#include "engine/registry.h"

namespace av::engine {

CommandRow layer_new_layer_row();
CommandRow layer_new_group_row();
CommandRow layer_duplicate_row();
CommandRow layer_delete_row();
CommandRow layer_set_props_row();
CommandRow layer_bring_forward_row();
CommandRow layer_send_backward_row();
CommandRow layer_bring_to_front_row();
CommandRow layer_send_to_back_row();
CommandRow layer_create_clipping_mask_row();
CommandRow layer_release_clipping_mask_row();

CommandRow layer_mask_reveal_all_row();
CommandRow layer_mask_hide_all_row();
CommandRow layer_mask_reveal_selection_row();
CommandRow layer_mask_delete_row();
CommandRow layer_merge_down_row();
CommandRow layer_flatten_image_row();

CommandRow fill_layer_solid_color_row();
CommandRow fill_layer_gradient_row();

CommandRow layer_move_to_row();
CommandRow layer_copy_to_document_row();

CommandRow layer_select_row();
CommandRow select_all_layers_row();
CommandRow select_deselect_layers_row();
CommandRow select_find_layers_row();
CommandRow layer_select_linked_layers_row();
CommandRow layer_group_layers_row();
CommandRow layer_new_group_from_layers_row();
CommandRow layer_arrange_reverse_row();
CommandRow layer_new_frame_from_layers_row();
CommandRow view_layer_mask_row();
// The six align rows, then the eight distribute rows.
std::vector<CommandRow> layer_align_distribute_rows();
CommandRow layer_link_layers_row();
CommandRow layer_merge_layers_row();
CommandRow layer_lock_layers_row();
CommandRow layer_rename_layer_row();
CommandRow layer_set_label_color_row();

// The six rows that walk the Layers panel, in the table's order.
std::vector<CommandRow> layer_nav_rows();

}  // namespace av::engine
