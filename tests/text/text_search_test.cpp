#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/text_search.h"

namespace av::text {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(FindTextMatches, CaseWholeWordAndFolding) {
  struct Case {
    const char* text;
    const char* needle;
    bool case_sensitive;
    bool whole_word;
    Ranges want;
  };
  const std::vector<Case> cases = {
      {"Cat cat CAT", "cat", false, false, {{0, 3}, {4, 7}, {8, 11}}},
      {"Cat cat CAT", "cat", true, false, {{4, 7}}},
      {"Cat cat CAT", "", false, false, {}},
      // Non-overlapping, left to right.
      {"aaaa", "aa", true, false, {{0, 2}, {2, 4}}},
      {"aaa", "aa", true, false, {{0, 2}}},
      // Whole words: letters, numbers and "_" join words; edges do not.
      {"cat concat cat_ cat1 (cat)", "cat", true, true, {{0, 3}, {22, 25}}},
      {"cat", "cat", true, true, {{0, 3}}},
      // Non-ASCII folding: "É" lowers to "é" (two bytes each).
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\x89", false, false, {{0, 5}}},
      // Full mappings: U+0130 lowers to "i" + U+0307, which an "i" followed by
      // the combining dot matches; the range covers the one original character.
      {"x\xC4\xB0y", "i\xCC\x87", false, false, {{1, 3}}},
      // A character is taken whole: its folded form overshooting the needle
      // is no match.
      {"\xC4\xB0x", "i", false, false, {}},
      // A whole-word test reads characters, not bytes: "é" is a letter.
      {"caf\xC3\xA9 caf", "caf", true, true, {{6, 9}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text_matches(c.text, c.needle, c.case_sensitive, c.whole_word), c.want)
        << c.text << " / " << c.needle;
  }
}

TEST(FindTextMatches, IllFormedTextDoesNotMatchItsReplacement) {
  // An ill-formed byte is never the replacement character the needle spells.
  for (const bool case_sensitive : {true, false})
    EXPECT_EQ(find_text_matches("a\xFF"
                                "b",
                                "a\xEF\xBF\xBD", case_sensitive, false),
              Ranges{});
  EXPECT_EQ(find_text_matches("a\xFF"
                              "b",
                              "b", false, false),
            (Ranges{{2, 3}}));
}

}  // namespace
}  // namespace av::text
