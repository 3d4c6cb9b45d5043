#include "io/svg_import.h"

#include <algorithm>

namespace av::io {

namespace {

// The length of the byte-order mark or Unicode white space at the start of
// `s`, or 0.
std::size_t skippable_prefix(std::string_view s) {
  if (s.empty()) return 0;
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) return 1;
  if (s.size() >= 2 && c0 == 0xC2) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c1 == 0x85 || c1 == 0xA0) return 2;
  }
  if (s.size() >= 3) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    const auto c2 = static_cast<unsigned char>(s[2]);
    if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
    if (c0 == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
      return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

}  // namespace

bool sniff_svg(std::span<const std::uint8_t> bytes) {
  const std::size_t window = std::min<std::size_t>(bytes.size(), 4096);
  std::string_view s(reinterpret_cast<const char*>(bytes.data()), window);
  // Byte-order marks first, then white space.
  while (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  for (std::size_t n = 0; (n = skippable_prefix(s)) != 0;) s.remove_prefix(n);
  if (s.size() < 4) return false;
  if (s.starts_with("<svg")) return true;
  if ((s.size() >= 5 && s.starts_with("<?xml")) || (s.size() >= 9 && s.starts_with("<!DOCTYPE")) ||
      s.starts_with("<!--")) {
    return s.find("<svg") != std::string_view::npos;
  }
  return false;
}

IoResult<ImportedDocument> import_svg(std::string_view, std::span<const std::uint8_t>) {
  return core::Err{not_available_yet("SVG import")};
}

}  // namespace av::io
