#pragma once
// The image family's rows: the canvas flips and rotations of Image > Image
// Rotation. The command table lists them where the table's order puts them.

#include "engine/registry.h"

namespace av::engine {

CommandRow flip_canvas_horizontal_row();
CommandRow flip_canvas_vertical_row();
CommandRow rotate_canvas_180_row();
CommandRow rotate_canvas_90cw_row();
CommandRow rotate_canvas_90ccw_row();

}  // namespace av::engine
