#pragma once
// Picking a preset: its settings become the current brush under the
// current section locks, and presets are found by name.

#include <span>
#include <string_view>

#include "engine/schema/brush_presets.h"

namespace av::paint {

using engine::BrushPreset;
using engine::BrushSettings;

// The preset's settings with the current smoothing, locked sections and
// locks (and the current texture pattern and scale when both protect it).
BrushSettings brush_settings_apply_preset(BrushSettings preset, const BrushSettings& current);

// The first preset whose name equals `name` with ASCII letters folded.
const BrushPreset* brush_preset_find_by_name(std::span<const BrushPreset> presets,
                                             std::string_view name);

}  // namespace av::paint
