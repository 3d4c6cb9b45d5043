#include "doc/blend_mode.h"

#include <string>

#include "core/ascii.h"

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
  return json::entry_of(json::EnumTraits<BlendMode>::names, mode, "?");
}

std::string_view blend_mode_label(BlendMode mode) noexcept {
  return json::entry_of(kLabels, mode, "?");
}

std::optional<BlendMode> blend_mode_from_label(std::string_view text) {
  const std::string wanted = core::normalise_label(text);
  for (int i = 0; i < kBlendModeCount; ++i) {
    const auto mode = static_cast<BlendMode>(i);
    if (core::normalise_label(blend_mode_label(mode)) == wanted ||
        core::normalise_label(blend_mode_name(mode)) == wanted) {
      return mode;
    }
  }
  return std::nullopt;
}

}  // namespace av::doc
