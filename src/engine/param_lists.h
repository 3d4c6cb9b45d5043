#pragma once
// Readers of the JSON array parameters of commands, element by element.
// Lenient readers skip the elements of another form and never fail; strict
// readers stop at the first bad element with InvalidParams under a fixed
// command id, so nothing of a failed read reaches the document.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/effects.h"
#include "doc/records.h"
#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

struct Session;

// One sample of a painting stroke as the retouch commands take it.
struct StrokePoint {
  double x = 0.0;
  double y = 0.0;
  std::uint64_t time_ms = 0;
  float pressure = 1.0f;
  float tilt_x = 0.0f;
  float tilt_y = 0.0f;
  float rotation = 0.0f;
  float wheel = 1.0f;

  friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

// ---- lenient --------------------------------------------------------------------

// The unsigned integers (negative and floating values are skipped).
std::vector<std::uint64_t> json_collect_u64s(std::span<const json::Value> items);
std::vector<std::string> json_collect_strings(std::span<const json::Value> items);
// Every number, of any stored form.
std::vector<double> json_collect_f64s(std::span<const json::Value> items);
// Colour-mode names lower-cased, every "gray" read as "grayscale".
std::vector<std::string> param_mode_names(std::span<const json::Value> items);
// [x, y] or [x, y, pressure]: numbers; pressure 1 when absent.
std::vector<StrokePoint> param_retouch_points(std::span<const json::Value> items);
// [position, colour, ...]: a number, then a colour the shape commands read
// (a hex text or an array of numbers); the position is not clamped.
std::vector<std::pair<float, std::array<float, 4>>> param_gradient_stops(
    std::span<const json::Value> items);

// ---- strict ---------------------------------------------------------------------

// [x, y] pairs of finite numbers, floored to whole pixels ("paint.redEye").
CommandResult<std::vector<std::pair<std::int32_t, std::int32_t>>> param_red_eye_points(
    std::span<const json::Value> items);
// [x, y] pairs of finite numbers, kept as they are ("select.magneticLasso").
CommandResult<std::vector<std::pair<double, double>>> param_lasso_points(
    std::span<const json::Value> items);
// [subpath, knot, ...] with two unsigned integers first ("path.moveAnchors").
CommandResult<std::vector<std::pair<std::uint64_t, std::uint64_t>>> param_anchor_refs(
    std::span<const json::Value> items);
// "+" (true) or "-" (false) each ("select.colorRange").
CommandResult<std::vector<bool>> param_color_range_order(std::span<const json::Value> items);
// [kind, params, ...]: each built by effect_from_params, params null when
// absent ("style.presets.new").
CommandResult<std::vector<doc::Effect>> param_style_effects(std::span<const json::Value> items);
// The patterns the strings name (resolve_pattern: the active document's,
// then the library's); other elements are skipped. A name no pattern
// answers fails under the running command's id.
CommandResult<std::vector<doc::Pattern>> param_pattern_list(const Session& session,
                                                            std::string_view command_id,
                                                            std::span<const json::Value> items);

}  // namespace av::engine
