#pragma once
// UTF-8 coding shared by every text reader: one encoder, one decoder step
// with the well-formedness rules of Unicode (no overlong forms, no
// surrogates, nothing above U+10FFFF), and the lossy decoding that replaces
// each maximal ill-formed subpart by U+FFFD; and the one white-space test.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace av::core {

// The White_Space code points of Unicode: what separates words and numbers
// in the text formats read here.
constexpr bool is_unicode_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text without the Unicode white space at both ends.
std::string_view trim_unicode_space(std::string_view text) noexcept;

// The number of code points of well-formed UTF-8 (bytes that are no
// continuation byte).
std::size_t utf8_scalar_count(std::string_view text) noexcept;

// Appends the UTF-8 form of a code point (at most U+10FFFF).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One step of decoding at p (p < end). A well-formed sequence gives its code
// point and length; an ill-formed one gives valid = false, U+FFFD and the
// length of its maximal subpart (the lead byte and the continuation bytes
// that could still have belonged to it; at least 1).
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

inline Utf8Step utf8_step(const unsigned char* p, const unsigned char* end) noexcept {
  const unsigned char c = p[0];
  if (c < 0x80) return {c, 1, true};
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return {U'\uFFFD', 1, false};
  }
  const std::size_t avail = static_cast<std::size_t>(end - p);
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= avail) return {U'\uFFFD', k, false};
    const unsigned char d = p[k];
    if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) return {U'\uFFFD', k, false};
    cp = (cp << 6) | (d & 0x3F);
  }
  return {cp, need + 1, true};
}

// Whether the bytes are well-formed UTF-8 throughout.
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

// Bytes decoded to code points, each maximal ill-formed subpart as U+FFFD.
std::u32string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Bytes as valid UTF-8: well-formed sequences kept, each maximal ill-formed
// subpart replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace av::core
