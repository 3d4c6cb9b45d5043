#pragma once
// The painting state a session keeps (the current brush and the brush
// presets) and the area the last stroke changed in a document. The tool
// colours are the session's own foreground and background.

#include <cstdint>
#include <optional>
#include <vector>

#include "color/rect.h"
#include "engine/schema/brush_presets.h"

namespace av::engine {

// The presets start as the built-in list.
struct PaintState {
  BrushSettings brush;
  std::vector<BrushPreset> brush_presets = builtin_brush_presets();
  std::uint64_t brush_preset_revision = 0;  // raised on every change of the presets
};

// Per document: the rectangle the last stroke command changed.
struct StrokeDamageState {
  std::optional<color::Rect> damage;
};

}  // namespace av::engine
