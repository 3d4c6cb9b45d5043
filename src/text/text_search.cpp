#include "text/text_search.h"

#include <algorithm>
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

  // The folded text in one buffer: character i starts at byte at[i] of the
  // text and byte folded_at[i] of the folded form (one past the end closes
  // both lists).
  std::string folded;
  std::vector<std::size_t> at, folded_at;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const auto st = core::utf8_step(bytes + i, bytes + text.size());
    at.push_back(i);
    folded_at.push_back(folded.size());
    append_folded(folded, text, {i, st.length, st.code_point, st.valid}, case_sensitive);
    i += st.length;
  }
  const std::size_t n = at.size();
  at.push_back(text.size());
  folded_at.push_back(folded.size());

  const auto code_point = [&](std::size_t i) {
    return core::utf8_step(bytes + at[i], bytes + text.size()).code_point;
  };
  // q: the fewest whole characters from p whose folded bytes reach the
  // needle's length; it only moves forward as p does.
  std::size_t q = 0;
  for (std::size_t p = 0; p < n;) {
    q = std::max(q, p);
    while (q < n && folded_at[q] - folded_at[p] < folded_needle.size()) ++q;
    const std::string_view candidate =
        std::string_view(folded).substr(folded_at[p], folded_at[q] - folded_at[p]);
    const bool matched = candidate == folded_needle &&
                         (!whole_word || ((p == 0 || !is_word_char(code_point(p - 1))) &&
                                          (q == n || !is_word_char(code_point(q)))));
    if (matched) {
      out.emplace_back(at[p], at[q]);
      p = q;
    } else {
      ++p;
    }
  }
  return out;
}

}  // namespace av::text
