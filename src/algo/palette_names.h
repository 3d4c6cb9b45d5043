#pragma once
// The one parser from palette names in parameters (indexed colour, web
// export) to the palette kind, with its aliases.

#include <optional>
#include <string_view>

#include "algo/quantize_palette.h"

namespace av::algo {

// Exact, case-sensitive match over the whole text; none for anything else.
std::optional<PaletteKind> palette_kind_from_name(std::string_view name);

}  // namespace av::algo
