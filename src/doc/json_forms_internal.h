#pragma once
// Readers and writers of records nested in several JSON forms (module
// internal).

#include <string_view>

#include "doc/fill.h"
#include "doc/json_read.h"

namespace av::doc::jr {

using color::kColorModeNames;

// A colour; unit_expect is the expectation for a mode whose one-key object
// carries a payload ("unit variant" in style attributes, "unit" in command
// parameters).
Status read_color(const Value& v, std::string_view unit_expect, Color& out);
Value write_color(const Color& c);

}  // namespace av::doc::jr
