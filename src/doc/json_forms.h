#pragma once
// The JSON forms of document records, shared by the native file's manifest,
// the commands and the dialogs: objects keyed by the field names, variants
// with data as single-key objects, variants without data as bare strings,
// absent optional values as null (declared in doc/record_codecs.h). Readers
// take the object or the array form and answer the record or the one error
// of the read (json::Error; its message is the fixed text users see); they
// never fail on hostile numbers (NaN and infinities cannot appear in JSON;
// huge counts are kept as data and checked by their users).

#include <string>
#include <vector>

#include "core/result.h"
#include "doc/adjustment.h"
#include "doc/blend_mode.h"
#include "doc/effects.h"
#include "doc/fill.h"
#include "doc/path.h"
#include "json/error.h"
#include "json/fwd.h"

namespace av::doc {

template <typename T>
using JsonResult = core::Result<T, json::Error>;

// Blend modes by variant name ("PassThrough" ... "Luminosity").
json::Value blend_mode_to_json_value(BlendMode mode);
JsonResult<BlendMode> blend_mode_from_json_value(const json::Value& value);

// A colour read by the command-parameter rules (a mode's one-key object with
// a payload fails with "expected unit").
JsonResult<Color> color_param_from_json_value(const json::Value& value);

json::Value gradient_to_json_value(const Gradient& gradient);
JsonResult<Gradient> gradient_from_json_value(const json::Value& value);
JsonResult<GradientStyle> gradient_style_from_json_value(const json::Value& value);
JsonResult<std::vector<ColorStop>> color_stops_from_json_value(const json::Value& value);
JsonResult<std::vector<OpacityStop>> opacity_stops_from_json_value(const json::Value& value);

json::Value levels_channel_to_json_value(const LevelsChannel& channel);
JsonResult<LevelsChannel> levels_channel_from_json_value(const json::Value& value);
json::Value curve_points_to_json_value(const std::vector<CurvePoint>& points);
JsonResult<std::vector<CurvePoint>> curve_points_from_json_value(const json::Value& value);

json::Value path_to_json_value(const Path& path);
JsonResult<Path> path_from_json_value(const json::Value& value);

json::Value fill_to_json_value(const Fill& fill);
JsonResult<Fill> fill_from_json_value(const json::Value& value);

json::Value adjustment_to_json_value(const Adjustment& adjustment);
JsonResult<Adjustment> adjustment_from_json_value(const json::Value& value);

json::Value effect_to_json_value(const Effect& effect);
JsonResult<Effect> effect_from_json_value(const json::Value& value);
json::Value effects_to_json_value(const Effects& effects);
JsonResult<Effects> effects_from_json_value(const json::Value& value);

}  // namespace av::doc
