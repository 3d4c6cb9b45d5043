#pragma once
// Shared by the files of the adjustment parameters: the kinds declared in
// their own files (Levels, Curves, Color Lookup), the writers of rounded
// values, and the step that turns a kind's record into its table entry.

#include <utility>
#include <variant>

#include "engine/adjust/adjustment_params.h"

namespace av::engine::adjustment_params_detail {

AdjustmentKindParams levels_kind();
AdjustmentKindParams curves_kind();
AdjustmentKindParams color_lookup_kind();

// ---- writers of rounded values -------------------------------------------------------

// round(v * 1000) / 10: a fraction written as a percentage with one decimal.
json::Value tenths_of_percent(float fraction);
// round(v * 1000) / 1000.
json::Value thousandths(float v);
// round(v * 100) / 100: a level in 0..255 units with two decimals.
json::Value level_hundredths(float level);
// round(v * 255) as an integer; null when not finite.
json::Value whole_level(float fraction);

// ---- records as table entries --------------------------------------------------------

// The record's value of the variant, over the base when it is of the variant.
template <typename Variant, typename Record>
CommandResult<doc::Adjustment> read_variant(const Record& record, std::string_view id_text,
                                            const json::Value& params,
                                            const doc::Adjustment* base) {
  const Variant* of_kind = base ? std::get_if<Variant>(&base->params) : nullptr;
  auto value = record.read(id_text, params, of_kind);
  if (!value.ok()) return core::Err{std::move(value).error()};
  return doc::Adjustment{std::move(value).value()};
}

template <typename Variant, typename Record>
json::Value write_variant(const Record& record, const doc::Adjustment& adjustment) {
  const Variant* value = std::get_if<Variant>(&adjustment.params);
  return value ? record.write(*value) : json::Value::object();
}

}  // namespace av::engine::adjustment_params_detail
