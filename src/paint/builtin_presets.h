#pragma once
// The 36 brush presets the editor ships, built in code (their sampled tips
// generated from seeds) in four groups.

#include <string>
#include <vector>

#include "engine/schema/brush_presets.h"

namespace av::paint {

// In their fixed order; every call builds equal values.
std::vector<engine::BrushPreset> builtin_brush_presets();

engine::BrushPreset brush_preset_new_builtin(std::string name, std::string group,
                                             engine::BrushSettings settings);

}  // namespace av::paint
