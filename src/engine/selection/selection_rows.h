#pragma once
// The selection family's rows: Select All, Deselect, Inverse and the
// rectangle or ellipse marquee. The command table lists them where the
// table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow select_all_row();
CommandRow select_deselect_row();
CommandRow select_inverse_row();
CommandRow select_rect_row();

}  // namespace av::engine
