#pragma once
// Adjustment parameters: the JSON parameter objects of the adjustment
// commands turned into the document model's adjustments, and back.
//
// Each kind's keys are declared once, in a parameter record (command_params.h)
// from which its reader, its writer and the schema of its rows come; the
// grammar texts of the rows are checked against these declarations by test.
//
// The reader forgives in one direction and is strict in the other: a missing
// or null key takes its default (the base adjustment's value when a base of
// the same kind is given), a number outside its range is clamped, and only a
// value of the wrong JSON type, a malformed array or an unknown name is an
// error. Every error is an invalid-parameters CommandError whose id is an
// "id text" such as "adjustment `levels`".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/pixel_format.h"
#include "doc/adjustment.h"
#include "engine/command_error.h"
#include "engine/command_params.h"
#include "engine/layer_helpers.h"
#include "json/value.h"

namespace av::engine {

// ---- kinds and presets ----------------------------------------------------------

// The variant that adjustment_from_params builds for one of the sixteen kind
// ids of the command table, or none.
std::optional<doc::Adjustment::Kind> adjustment_variant_of_kind(std::string_view kind);

// Hue/Saturation as the dialog starts: no change, the six colour ranges at
// their standard hue bounds.
doc::Adjustment::HueSaturation hue_saturation_defaults();

struct PhotoFilterPreset {
  std::string_view id;
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};
// The twenty Photo Filter presets, "warming85" first.
std::span<const PhotoFilterPreset> photo_filter_presets();
// Exact, case-sensitive look-up.
const PhotoFilterPreset* find_photo_filter_preset(std::string_view id);

// ---- the reader -----------------------------------------------------------------

// Builds the adjustment of `kind` from `params` (an object, or null for an
// empty one). `base` stands in for missing keys when it is of the variant
// being built. `mode` is the target document's colour mode (Levels and
// Curves choose their channels by it).
CommandResult<doc::Adjustment> adjustment_from_params(std::string_view kind,
                                                      const json::Value& params,
                                                      const doc::Adjustment* base,
                                                      color::ColorMode mode);


// Whether the parameters make an adjustment of `kind` (read for an RGB
// document), and the kind's defaults too: Ok, or the reader's error. The
// adjustment editors check a parameter object with it before running the
// command.
CommandResult<Done> check_adjustment_params(std::string_view kind, const json::Value& params);

// ---- the declarations ---------------------------------------------------------------

// The parameters of one kind, declared once: the schema its rows carry, the
// reader and the writer, all from one record of fields.
// The kind's key, its rows' label and shortcut, and its grammar text (the
// parameters as the rows show them, checked against the schema by test) sit
// beside the declaration.
struct AdjustmentKindParams {
  std::string_view key;
  doc::Adjustment::Kind variant;
  std::string_view label;
  std::string_view grammar;
  std::optional<std::string_view> shortcut;  // of the in-place row
  const ParamSchema* schema;
  // `base` is a base of this kind or null; `mode` picks the channels of Levels
  // and Curves.
  CommandResult<doc::Adjustment> (*read)(std::string_view id_text, const json::Value& params,
                                         const doc::Adjustment* base, color::ColorMode mode);
  json::Value (*write)(const doc::Adjustment& adjustment);
};
// The sixteen kinds, in table order.
std::span<const AdjustmentKindParams> adjustment_kind_params();
const AdjustmentKindParams* find_adjustment_kind_params(std::string_view kind);
// The parameters of "layer.newAdjustmentLayer.<kind>": the kind's, and
// "path" (the active path or a named one becomes the vector mask), which the
// shared new-layer step reads. Null for a key that is not a kind.
const ParamSchema* adjustment_layer_params_schema(std::string_view kind);
// The "path" of a new adjustment layer row, as declared there.
CommandResult<NewLayerPath> adjustment_layer_path_from_params(std::string_view id_text,
                                                              const json::Value& params);

// 2..64 entries [location, colour] or {"location", "color"}, sorted by
// location (stable).
CommandResult<std::vector<doc::GradientMapStop>> gradient_map_stops_from_json(
    std::string_view id_text, const json::Value& value);

// ---- Levels and Curves ----------------------------------------------------------

// The parameter keys of the channels of a channel space, in channel order
// ("red", "green", "blue"; "cyan" ... "black"; "lightness", "a", "b"), with
// empty names past the space's channel count.
std::array<std::string_view, 4> adjustment_channel_names(doc::ChannelSpace space);

doc::ChannelSpace adjustment_space_from_params(const json::Value& params,
                                               std::optional<doc::ChannelSpace> start,
                                               color::ColorMode mode);
// One channel's five keys read over its current values.
CommandResult<doc::LevelsChannel> levels_channel_from_params(std::string_view id_text,
                                                             const json::Value& object,
                                                             const doc::LevelsChannel& current);
CommandResult<doc::Adjustment::Levels> levels_from_params(std::string_view id_text,
                                                          const json::Value& params,
                                                          const doc::Adjustment::Levels* base,
                                                          color::ColorMode mode);
CommandResult<doc::Adjustment::Curves> curves_from_params(std::string_view id_text,
                                                          const json::Value& params,
                                                          const doc::Adjustment::Curves* base,
                                                          color::ColorMode mode);
// [[input, output], ...] in level units: 2..64 entries, clamped, sorted,
// near-duplicate inputs merged, 2..19 points left.
CommandResult<std::vector<doc::CurvePoint>> curve_points_from_json(std::string_view id_text,
                                                                   std::string_view key,
                                                                   const json::Value& value);

// Inputs closer than this count as one input.
inline constexpr float kCurveInputTolerance = 0.5f / 255.0f;
inline constexpr std::size_t kMaxCurvePoints = 19;

// ---- Color Lookup ---------------------------------------------------------------

CommandResult<doc::Adjustment::ColorLookup> color_lookup_from_params(
    const json::Value& params, const doc::Adjustment::ColorLookup* base);
// The part after the last '/' or '\'.
std::string_view file_name_of_path(std::string_view path);

// ---- writing back ---------------------------------------------------------------

// A parameter object that adjustment_from_params reads back (no base, same
// mode) to the same adjustment, up to the documented rounding.
json::Value adjustment_to_params(const doc::Adjustment& adjustment);
json::Value levels_channel_to_json(const doc::LevelsChannel& channel);
json::Value curve_points_to_json(std::span<const doc::CurvePoint> points);

}  // namespace av::engine
