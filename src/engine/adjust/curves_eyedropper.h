#pragma once
// The Curves dialog's black-, gray- and white-point pickers as an operation:
// a sampled colour becomes black, neutral grey or white by changing the
// curves that the rest of the parameters describe. Commands reach it through
// the "eyedropper" member of the Curves parameters; the dialog calls the
// applying step with its own sample. RGB and Grayscale documents only.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "color/pixel_format.h"
#include "doc/adjustment.h"
#include "engine/command_error.h"
#include "json/value.h"

namespace av::engine {

struct Session;

enum class EyedropperPoint : std::uint8_t { Black = 0, Gray = 1, White = 2 };

// None when params has no "eyedropper" member (the caller then reads the
// params as usual); else the Curves adjustment with the picker applied, the
// sample taken from "color" or from the active document's composite at "at".
CommandResult<std::optional<doc::Adjustment>> curves_eyedropper_from_params(
    const Session& session, const json::Value& params);
// Builds the curves from params (without "eyedropper") and applies the point
// for the sample in a document of the mode.
CommandResult<doc::Adjustment> curves_eyedropper_apply(const json::Value& params,
                                                       EyedropperPoint point,
                                                       std::array<float, 3> sample,
                                                       color::ColorMode mode);

// Moves one end of a curve to the level (black: input `level` gives 0;
// white: input `level` gives 1), falling back to flattening the curve's far
// end when the remapped curve collapses.
void curve_set_end_point(std::vector<doc::CurvePoint>& curve, float level, bool black);
// The level the master curve maps to the luminance.
float curve_gray_target(std::span<const doc::CurvePoint> master, float luminance);
// Whether the points survive being written as parameters and read back with
// their count and with a point at (a, b) as that rounding gives it.
bool curve_round_trip_has_point(std::span<const doc::CurvePoint> points, float a, float b);

}  // namespace av::engine
