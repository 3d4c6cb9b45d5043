#pragma once
// Small helpers shared by the format readers.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/utf8.h"

namespace av::codecs {

inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  const unsigned char* p = bytes.data();
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    const auto step = core::utf8_step(p, end);
    if (!step.valid) return false;
    p += step.length;
  }
  return true;
}

inline bool is_valid_utf8(std::string_view text) {
  return is_valid_utf8(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace av::codecs
