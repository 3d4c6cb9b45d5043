#include "engine/schema/session_defaults.h"

namespace av::engine {

CloneSourceOverlay clone_source_overlay_default() {
  return CloneSourceOverlay{.show = true,
                            .opacity = 100.0f,
                            .clipped = true,
                            .auto_hide = true,
                            .invert = false,
                            .blend = "normal"};
}

CloneSourceState clone_source_state_default() {
  CloneSourceState state;
  state.overlay = clone_source_overlay_default();
  return state;
}

DataPointChoice data_point_choice_default() {
  const std::vector<std::string> common = {"label", "dateTime", "document", "source",
                                           "scale", "scaleUnits", "scaleFactor"};
  auto with = [&](std::initializer_list<const char*> more) {
    std::vector<std::string> keys = common;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  return DataPointChoice{
      with({"count", "area", "perimeter", "circularity", "height", "width", "grayMin", "grayMax",
            "grayMean", "grayMedian", "integratedDensity", "histogram"}),
      with({"length", "angle"}),
      with({"count"}),
  };
}

std::vector<BrushPreset> exportable_presets(std::span<const BrushPreset> presets,
                                            const json::Value& params) {
  const json::Value* include = params.is_object() ? params.find("includeBuiltins") : nullptr;
  const bool builtins = include && include->is_bool() && include->as_bool();
  std::vector<BrushPreset> out;
  for (const BrushPreset& p : presets) {
    if (!p.builtin || builtins) out.push_back(p);
  }
  return out;
}

}  // namespace av::engine
