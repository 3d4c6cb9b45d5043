#pragma once
// Changing a brush by naming only the members that change: a JSON object of
// brush keys, nested as deep as needed, merged into the brush's JSON form.

#include <string_view>

#include "engine/command_error.h"
#include "engine/schema/brush_settings.h"
#include "json/value.h"

namespace av::engine {

// Objects merge member by member (a one-member object naming another
// variant replaces the choice); anything else replaces the target.
void json_deep_merge(json::Value& target, const json::Value& patch);

// The base with the patch merged in; the sample grids the patch cannot reach
// are set aside and put back, so they never pass through the JSON text.
// InvalidParams "invalid brush: {reason}" for `id` when the result does not
// read as a brush.
CommandResult<BrushSettings> brush_settings_patch(const BrushSettings& base,
                                                  const json::Value& patch, std::string_view id);

}  // namespace av::engine
