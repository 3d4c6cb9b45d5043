#pragma once
// PostScript font names (Arial-BoldMT, MyriadPro-Regular) turned into a
// family of the collection, a weight and an italic flag.

#include <string_view>

#include "text/fonts.h"

namespace av::text {

// The guess from the name alone; `exact` is false.
ResolvedFont parse_font_name(std::string_view name);

// A face whose PostScript name is exactly `name`, else the guess matched to
// a family of the collection; each answer is kept per name.
ResolvedFont resolve_font_name(FontCollection& collection, std::string_view name);

}  // namespace av::text
