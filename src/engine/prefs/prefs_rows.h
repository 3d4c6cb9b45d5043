#pragma once
// The preference family's rows, in the table's order: prefs.get, prefs.set,
// prefs.reset, the eighteen edit.preferences.<section> rows, then
// edit.keyboardShortcuts, edit.menus and edit.toolbar.

#include <vector>

#include "engine/registry.h"

namespace av::engine {

std::vector<CommandRow> prefs_command_rows();

}  // namespace av::engine
