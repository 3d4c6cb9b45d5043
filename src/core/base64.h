#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding), as brush tiles
// travel in JSON text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace av::core {

// Four characters per three bytes, the last group padded with "=" or "==";
// no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The bytes of text; ASCII whitespace anywhere is ignored. None when a
// character is outside the alphabet, the padding is misplaced or the length
// (without whitespace) is not a multiple of four.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace av::core
