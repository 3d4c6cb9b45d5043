#pragma once
// The shaper's reusable state and the optical kerning caches, kept in the
// `FontSystem` behind the global font lock.

#include <memory>
#include <vector>

#include <unicode/brkiter.h>

#include "text/fonts.h"
#include "text/optical.h"

namespace av::text {

struct LayoutContext {
  std::vector<char16_t> utf16;  // scratch: the paragraph for bidi analysis and breaking
  // The line break finder, made on first use (making one costs more than
  // finding the breaks of a paragraph); given each paragraph's text anew.
  std::unique_ptr<icu::BreakIterator> line_breaks;
};

std::unique_ptr<LayoutContext> make_layout_context();

}  // namespace av::text
