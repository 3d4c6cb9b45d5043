#pragma once
// The built-in creative looks, generated as 33-point cubes on each request.

#include <optional>
#include <span>
#include <string_view>

#include "cms/lut_file.h"

namespace av::cms {

// The look with this id ("warm", "cool", "tealOrange", "bleachBypass",
// "fadedFilm", "dayForNight", "monoContrast", "crossProcess"; letter case
// matters), or none.
std::optional<Lut3d> builtin_look(std::string_view id);
// The ids of the built-in looks, in the order above.
std::span<const std::string_view> builtin_look_ids();

}  // namespace av::cms
