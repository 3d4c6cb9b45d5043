#pragma once
// The painting family's rows. The command table lists them where the
// table's order puts them.

#include <vector>

#include "engine/registry.h"

namespace av::engine {

CommandRow paint_stroke_row();
// The brush commands' rows, from paint.pencil on, in the table's order.
std::vector<CommandRow> brush_command_rows();
// Parts of the list above: brush.presets.list, .save, .delete; brush.get and
// tools.setBrush.
std::vector<CommandRow> brush_preset_command_rows();
std::vector<CommandRow> brush_tool_command_rows();

}  // namespace av::engine
