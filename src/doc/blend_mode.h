#pragma once
// Names and labels of the 28 layer blend modes. Stored forms use the
// variant names; menus and the JSON description of a layer use the labels.

#include <array>
#include <optional>
#include <string_view>

#include "color/blend.h"
#include "json/enum_traits.h"

namespace av::doc {

using color::BlendMode;
inline constexpr int kBlendModeCount = color::kBlendModeCount;

// "PassThrough" ... "Luminosity"; "?" outside the enumeration.
std::string_view blend_mode_name(BlendMode mode) noexcept;
// "Pass Through", "Linear Dodge (Add)" ...
std::string_view blend_mode_label(BlendMode mode) noexcept;
// The mode whose display label or variant name matches the text once both
// are compared loosely (core::normalise_label): "Pass Through",
// "pass_through" and "PassThrough" alike.
std::optional<BlendMode> blend_mode_from_label(std::string_view text);

}  // namespace av::doc

// The variant names, in the order of the stored numbers.
template <>
struct av::json::EnumTraits<av::color::BlendMode> {
  static constexpr std::array<std::string_view, 28> names = {
      "PassThrough",  "Normal",      "Dissolve",   "Darken",    "Multiply",   "ColorBurn",
      "LinearBurn",   "DarkerColor", "Lighten",    "Screen",    "ColorDodge", "LinearDodge",
      "LighterColor", "Overlay",     "SoftLight",  "HardLight", "VividLight", "LinearLight",
      "PinLight",     "HardMix",     "Difference", "Exclusion", "Subtract",   "Divide",
      "Hue",          "Saturation",  "Color",      "Luminosity"};
};
