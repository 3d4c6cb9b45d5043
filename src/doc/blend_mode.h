#pragma once
// Names and labels of the 28 layer blend modes. Stored forms use the
// variant names; menus and the JSON description of a layer use the labels.

#include <optional>
#include <string_view>

#include "color/blend.h"

namespace av::doc {

using color::BlendMode;
inline constexpr int kBlendModeCount = color::kBlendModeCount;

// "PassThrough" ... "Luminosity".
std::string_view blend_mode_name(BlendMode mode) noexcept;
// "Pass Through", "Linear Dodge (Add)" ...
std::string_view blend_mode_label(BlendMode mode) noexcept;
// Exact variant name to mode.
std::optional<BlendMode> blend_mode_from_name(std::string_view name) noexcept;
// Exact label to mode.
std::optional<BlendMode> blend_mode_from_label(std::string_view label) noexcept;

}  // namespace av::doc
