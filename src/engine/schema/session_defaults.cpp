#include "engine/schema/session_defaults.h"

#include <fmt/format.h>

#include "engine/params.h"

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

GradientPreset gradient_preset_from_colors(std::string name, std::span<const std::string> colors) {
  std::vector<std::array<float, 3>> parsed;
  for (const std::string& text : colors) {
    if (auto c = parse_hex_color(text)) parsed.push_back({(*c)[0], (*c)[1], (*c)[2]});
  }
  GradientPreset preset;
  preset.name = std::move(name);
  const std::size_t n = parsed.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float location =
        n >= 3 ? static_cast<float>(i) / static_cast<float>(n - 1) : static_cast<float>(i);
    preset.stops.push_back(GradientPresetStop{location, StopColor{StopColor::Rgb{parsed[i]}}});
  }
  return preset;
}

std::vector<GradientPreset> numbered_gradient_presets(
    std::string_view group, std::size_t k, std::span<const std::vector<std::string>> lists) {
  std::vector<GradientPreset> out;
  out.reserve(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i)
    out.push_back(gradient_preset_from_colors(fmt::format("{} {:02}", group, k + i + 1), lists[i]));
  return out;
}

GradientPreset foreground_to_background_gradient() {
  GradientPreset preset;
  preset.name = "Foreground to Background";
  preset.stops = {GradientPresetStop{0.0f, StopColor{StopColor::Foreground{}}},
                  GradientPresetStop{1.0f, StopColor{StopColor::Background{}}}};
  return preset;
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
