#pragma once
// Small helpers shared by the format readers.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/utf8.h"

namespace av::codecs {

// Whether the bytes are well-formed UTF-8.
using core::is_valid_utf8;

}  // namespace av::codecs
