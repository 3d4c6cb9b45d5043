#pragma once
// The one ordered list of every command row: each family's declarations in
// the table's fixed order. It sits above every command family; the program's
// start-up (and every test program and fuzz target that runs commands)
// installs it as the process-wide table.

#include <vector>

#include "engine/registry.h"

namespace av::engine {

// Every row, in the table's fixed order.
std::vector<CommandRow> command_table_rows();
// Makes command_table_rows the process-wide table (engine::set_command_table).
void install_command_table();

}  // namespace av::engine
