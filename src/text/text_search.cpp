#include "text/text_search.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/utf8.h"
#include "text/spell.h"

namespace av::text {

namespace {

struct Char {
  std::size_t at = 0;
  std::size_t length = 0;
  char32_t cp = 0;
  bool valid = true;
};

std::vector<Char> chars_of(std::string_view text) {
  std::vector<Char> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  for (std::size_t i = 0; i < text.size();) {
    const auto st = core::utf8_step(p + i, end);
    out.push_back({i, st.length, st.code_point, st.valid});
    i += st.length;
  }
  return out;
}

// The bytes one character compares as: itself, or its full lower-case
// mapping (one to three characters). Ill-formed bytes stay as they are, so
// they never match the replacement character.
void append_folded(std::string& out, std::string_view text, const Char& c, bool case_sensitive) {
  if (case_sensitive || !c.valid) {
    out.append(text.substr(c.at, c.length));
    return;
  }
  if (c.cp < 0x80) {
    const char b = static_cast<char>(c.cp);
    out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    return;
  }
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c.cp));
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = u_strToLower(dst, 8, src, n, "", &err);
  if (U_FAILURE(err) || m > 8) {
    core::append_utf8(out, c.cp);
    return;
  }
  for (int32_t i = 0; i < m;) {
    UChar32 cp;
    U16_NEXT(dst, i, m, cp);
    core::append_utf8(out, static_cast<char32_t>(cp));
  }
}

bool is_word_char(char32_t c) {
  return c == U'_' || is_word_character(c);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> find_text_matches(std::string_view text,
                                                                   std::string_view needle,
                                                                   bool case_sensitive,
                                                                   bool whole_word) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (needle.empty()) return out;
  std::string folded_needle;
  for (const Char& c : chars_of(needle)) append_folded(folded_needle, needle, c, case_sensitive);
  const std::vector<Char> cs = chars_of(text);
  // Each character's folded form, once.
  std::vector<std::string> folded(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) append_folded(folded[i], text, cs[i], case_sensitive);

  std::string buffer;
  for (std::size_t p = 0; p < cs.size();) {
    buffer.clear();
    std::size_t q = p;
    while (q < cs.size() && buffer.size() < folded_needle.size()) buffer += folded[q++];
    const bool matched =
        buffer == folded_needle && (!whole_word || ((p == 0 || !is_word_char(cs[p - 1].cp)) &&
                                                    (q == cs.size() || !is_word_char(cs[q].cp))));
    if (matched) {
      const std::size_t end = q == cs.size() ? text.size() : cs[q].at;
      out.emplace_back(cs[p].at, end);
      p = q;
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace av::text
