#pragma once
// The glyphs panel's services: one character drawn on a square tile as 8-bit
// coverage, and the panel's character categories.

#include <cstdint>
#include <string_view>
#include <vector>

#include "doc/text_style.h"
#include "text/fonts.h"

namespace av::text {

struct GlyphMask {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> alpha;  // size × size, row-major
};

GlyphMask glyph_preview_mask(FontSystem& system, const doc::CharStyle& style, char32_t ch,
                             std::uint32_t size);

// Whether a code point belongs to the category of that display name; a name
// the panel does not list ("Entire Font") accepts everything.
bool glyph_in_category(char32_t ch, std::string_view category);

}  // namespace av::text
