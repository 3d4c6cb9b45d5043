#pragma once
// The adjustment family's rows: Adjustment Properties, Desaturate, and the
// two generated rows (new adjustment layer, adjust in place) of each of the
// sixteen editable adjustment kinds, whose label, shortcut, grammar and
// parameters each kind declares once (adjustment_kind_params). The command
// table lists them where the table's order puts them.

#include <string_view>
#include <vector>

#include "engine/registry.h"

namespace av::engine {

// Whether the text names one of the 16 kinds.
bool is_adjustment_kind(std::string_view kind);

// The two rows of each kind, the layer row first: "layer.newAdjustmentLayer.<key>"
// then "image.adjustments.<key>".
std::vector<CommandRow> adjustment_rows();
// layer.setAdjustment.
CommandRow set_adjustment_row();
// image.adjustments.desaturate.
CommandRow desaturate_row();

}  // namespace av::engine
