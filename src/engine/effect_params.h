#pragma once
// Layer effects from flat parameter objects (camelCase keys; percentages
// 0..100, pixels, degrees, "#rrggbb" colours, contour, gradient-style and
// pattern names): the base effect of each of the ten kinds, and the edit of
// an effect by such an object. Keys that are missing, of another JSON type or
// an unknown name leave their field as it is; nothing here fails.

#include <optional>
#include <string_view>

#include "doc/effects.h"
#include "json/fwd.h"

namespace av::engine {

// A colour under `key`: a text of at least six characters after any leading
// "#" (three hexadecimal pairs / 255; a pair that is not hexadecimal reads
// 0), or an array of at least three elements taken as they are. An Rgb
// colour with alpha 1; none for anything else.
std::optional<doc::Color> effect_param_color(const json::Value& params, std::string_view key);
// "radial", "angle", "reflected", "diamond" in any ASCII case; Linear else.
doc::GradientStyle gradient_style_from_name(std::string_view name);

// The kind's base effect ("dropShadow" ... "bevelEmboss", exactly) edited by
// the parameters; none for any other kind. Parameters that are not an object
// leave the base as it is.
std::optional<doc::Effect> effect_from_params(std::string_view kind, const json::Value& params);
void effect_apply_params(doc::Effect& effect, const json::Value& params);

}  // namespace av::engine
