#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace av::core {

// 4 * ceil(n / 3) characters for n bytes.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Decodes standard Base64, skipping ASCII whitespace anywhere. The digits
// must come in groups of four, padding only at the end of the last group;
// false for anything else.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& out);

}  // namespace av::core
