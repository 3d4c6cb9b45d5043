#pragma once
// The shaper's reusable state and the optical kerning caches, kept in the
// `FontSystem` behind the global font lock.

#include <memory>
#include <vector>

#include "text/fonts.h"
#include "text/optical.h"

namespace av::text {

struct LayoutContext {
  std::vector<char16_t> utf16;  // scratch: the paragraph for bidi analysis and breaking
};

std::unique_ptr<LayoutContext> make_layout_context();

}  // namespace av::text
