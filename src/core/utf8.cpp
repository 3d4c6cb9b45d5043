#include "core/utf8.h"

namespace av::core {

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
