#pragma once
// The document family's rows: New, Close, Undo and Redo, and the
// activation and tab order of open documents. The command table lists them
// where the table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow file_new_row();
CommandRow file_close_row();
CommandRow edit_undo_row();
CommandRow edit_redo_row();
CommandRow document_activate_row();
CommandRow document_move_row();
// Document presets: list, get (the file.new parameters of a preset), save and
// delete.
CommandRow document_presets_list_row();
CommandRow document_presets_get_row();
CommandRow document_presets_save_row();
CommandRow document_presets_delete_row();

}  // namespace av::engine
