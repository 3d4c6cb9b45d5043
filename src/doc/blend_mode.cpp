#include "doc/blend_mode.h"

#include <cstdint>

namespace av::doc {

namespace {
constexpr std::string_view kLabels[kBlendModeCount] = {
    "Pass Through",  "Normal",       "Dissolve",    "Darken",
    "Multiply",      "Color Burn",   "Linear Burn", "Darker Color",
    "Lighten",       "Screen",       "Color Dodge", "Linear Dodge (Add)",
    "Lighter Color", "Overlay",      "Soft Light",  "Hard Light",
    "Vivid Light",   "Linear Light", "Pin Light",   "Hard Mix",
    "Difference",    "Exclusion",    "Subtract",    "Divide",
    "Hue",           "Saturation",   "Color",       "Luminosity"};
static_assert(json::EnumTraits<BlendMode>::names.size() == kBlendModeCount);
}  // namespace

std::string_view blend_mode_name(BlendMode mode) noexcept {
  const std::string_view name = json::enum_name(mode);
  return name.empty() ? std::string_view("?") : name;
}

std::string_view blend_mode_label(BlendMode mode) noexcept {
  const auto i = static_cast<std::uint8_t>(mode);
  return i < kBlendModeCount ? kLabels[i] : std::string_view("?");
}

std::optional<BlendMode> blend_mode_from_label(std::string_view label) noexcept {
  for (int i = 0; i < kBlendModeCount; ++i) {
    if (kLabels[i] == label) return static_cast<BlendMode>(i);
  }
  return std::nullopt;
}

}  // namespace av::doc
