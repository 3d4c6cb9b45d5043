#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace av::core {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Utf8, EncodesEachLengthAndDecodesBack) {
  for (char32_t cp : {U'\0', U'A', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000',
                      U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, cp);
    const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(s.size(), expected) << std::hex << static_cast<unsigned>(cp);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const Utf8Step step = utf8_step(p, p + s.size());
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, cp);
    EXPECT_EQ(step.length, expected);
  }
}

TEST(Utf8, IllFormedInputGivesOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string in;
    std::u32string decoded;
  };
  const std::vector<Case> cases = {
      {"a\x80"
       "b",
       U"a\uFFFDb"},                                      // lone continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong lead: no subpart
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82"
       "A",
       U"\uFFFDA"},                   // truncated: one U+FFFD
      {"\xF0\x9F\x98", U"\uFFFD"},    // truncated at the end
      {"\xF5\xFF", U"\uFFFD\uFFFD"},  // bytes never in UTF-8
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(bytes_of(c.in)), c.decoded) << c.in;
    std::string encoded;
    for (char32_t cp : c.decoded) append_utf8(encoded, cp);
    EXPECT_EQ(utf8_lossy(bytes_of(c.in)), encoded) << c.in;
  }
}

// White space is exactly Unicode's White_Space set: the edges of each
// range, and the neighbours that are not in it.
TEST(Utf8, UnicodeSpaceIsTheWhiteSpaceSet) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\x85', U'\xA0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F',
                     U'\u3000'})
    EXPECT_TRUE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {U'\0', U'\x08', U'\x0E', U'\x1F', U'!', U'\x84', U'\x86', U'\x9F',
                     U'\xA1', U'\u180E', U'\u200B', U'\u2027', U'\u202A', U'\u2060',
                     U'\uFEFF', U'\uFFFD'})
    EXPECT_FALSE(is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace av::core
