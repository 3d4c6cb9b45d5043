#pragma once
// The adjustment family's rows: Adjustment Properties, Desaturate, and the
// two generated rows (new adjustment layer, adjust in place) of each of the
// sixteen editable adjustment kinds. The command table lists them where the
// table's order puts them.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/registry.h"

namespace av::engine {

// One adjustment kind of the generated rows.
struct AdjustmentKindRow {
  std::string_view key;
  std::string_view label;
  std::string_view grammar;
  std::optional<std::string_view> shortcut;  // of the in-place row
};
// The 16 kinds, in table order.
std::span<const AdjustmentKindRow> adjustment_kind_rows();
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
