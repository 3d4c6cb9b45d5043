#pragma once
// The edit family's rows: Clear. The command table lists them where the
// table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow edit_clear_row();

}  // namespace av::engine
