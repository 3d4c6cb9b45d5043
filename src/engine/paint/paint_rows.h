#pragma once
// The painting family's rows. The command table lists them where the
// table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow paint_stroke_row();

}  // namespace av::engine
