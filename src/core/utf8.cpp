#include "core/utf8.h"

namespace av::core {

std::string_view trim_unicode_space(std::string_view text) noexcept {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  while (begin < end) {
    const Utf8Step st = utf8_step(begin, end);
    if (!st.valid || !is_unicode_space(st.code_point)) break;
    begin += st.length;
  }
  while (end > begin) {
    const unsigned char* at = end - 1;
    while (at > begin && (*at & 0xC0) == 0x80) --at;
    const Utf8Step st = utf8_step(at, end);
    if (!st.valid || at + st.length != end || !is_unicode_space(st.code_point)) break;
    end = at;
  }
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

std::size_t utf8_scalar_count(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::u32string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  const unsigned char* p = bytes.data();
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    const Utf8Step s = utf8_step(p, end);
    out.push_back(s.code_point);
    p += s.length;
  }
  return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const unsigned char* p = bytes.data();
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    const Utf8Step s = utf8_step(p, end);
    if (s.valid) {
      out.append(reinterpret_cast<const char*>(p), s.length);
    } else {
      out.append(kReplacement);
    }
    p += s.length;
  }
  return out;
}

}  // namespace av::core
