#pragma once
// The inspection family's rows: what scripts, agents and the control server
// use to look at the editor without changing documents (the command listing,
// the composite pixel probe, the session and document descriptions, the
// scanner-import query) and the tool colours. The command table lists them
// where the table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow command_list_row();
CommandRow document_pixel_row();
CommandRow tools_set_colors_row();
CommandRow tools_swap_colors_row();
CommandRow tools_default_colors_row();
CommandRow session_inspect_row();
CommandRow document_inspect_row();
CommandRow wia_support_row();

}  // namespace av::engine
