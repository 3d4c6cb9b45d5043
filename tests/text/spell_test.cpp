#include "text/spell.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

const SpellDictionary& small() {
  static const SpellDictionary d = build_spell_dictionary(
      "#10\nthe\nhello\nEnglish\nJohn\n  tis  \r\n\n#20\nbrown\nBrown\nten\ntea\n#x\nthee\n#300\nteeth\n"
      "#+35\nNASA\n");
  return d;
}

TEST(SpellDictionary, BuildsLevelsFormsAndLengthSlots) {
  const SpellDictionary& d = small();
  EXPECT_EQ(d.words.at("the"), 10);
  EXPECT_EQ(d.words.at("tis"), 10);     // trimmed
  EXPECT_EQ(d.words.at("thee"), 20);    // "#x" leaves the level alone
  EXPECT_EQ(d.words.at("teeth"), 20);   // so does a level above 255
  EXPECT_EQ(d.words.at("NASA"), 35);
  EXPECT_EQ(d.lower_forms.at("brown"), (std::vector<std::string>{"brown", "Brown"}));
  ASSERT_EQ(d.by_length.size(), 8u);
  EXPECT_TRUE(d.by_length[0].empty());
  ASSERT_EQ(d.by_length[3].size(), 4u);  // the, tis, ten, tea
  EXPECT_EQ(d.by_length[3][0].lower, "tea");
  EXPECT_EQ(d.by_length[3][3].lower, "tis");
  EXPECT_TRUE(build_spell_dictionary("").by_length.empty());
}

TEST(WordRanges, Segmentation) {
  const std::pair<std::string, Ranges> cases[] = {
      {"don't stop", {{0, 5}, {6, 10}}},
      {"rock'n'roll", {{0, 11}}},
      {"'quoted'", {{1, 7}}},
      {"it'9 x'", {{0, 2}, {3, 4}, {5, 6}}},
      {"... -- !!", {}},
      {"caf\xC3\xA9 3D", {{0, 5}, {6, 8}}},
      {"John\xE2\x80\x99s \xE2\x80\x98x", {{0, 8}, {12, 13}}},  // U+2018 is no apostrophe
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(word_ranges(text), want) << text;
}

TEST(IsWordCorrect, CaseAndTokenRules) {
  const TextSet none;
  const std::pair<const char*, bool> cases[] = {
      {"hello", true},  {"Hello", true},   {"HELLO", true},    {"ENGLISH", true},
      {"English", true}, {"english", false}, {"eNGLISH", false}, {"John's", true},
      {"John\xE2\x80\x99s", true}, {"'tis", true}, {"3D", true}, {"2nd", true}, {"--", true},
      {"helo", false},  {"nasa", false},   {"Nasa", false},    {"NASA", true}, {"'", true},
  };
  for (const auto& [w, ok] : cases) EXPECT_EQ(is_word_correct(small(), w, none), ok) << w;
  TextSet accepted{"helo"};
  EXPECT_TRUE(is_word_correct(small(), "HeLo", accepted));
  EXPECT_EQ(misspelled_words(small(), "hello helo, John's Jhon", none),
            (std::vector<Misspelling>{{"helo", 6, 10}, {"Jhon", 19, 23}}));
}

TEST(SuggestWords, OrderAndCase) {
  // teh: the anagram first, then the others at distance 1 by level.
  EXPECT_EQ(suggest_words(small(), "teh", 10), (std::vector<std::string>{"the", "tea", "ten"}));
  EXPECT_EQ(suggest_words(small(), "Teh", 2), (std::vector<std::string>{"The", "Tea"}));
  EXPECT_EQ(suggest_words(small(), "TEH", 1), (std::vector<std::string>{"THE"}));
  EXPECT_EQ(suggest_words(small(), "Brwn", 5), (std::vector<std::string>{"Brown"}));
  EXPECT_EQ(suggest_words(small(), "tea", 5), (std::vector<std::string>{"ten"}));  // never itself
  EXPECT_TRUE(suggest_words(small(), "teh", 0).empty());
  // Four characters allow one edit only; five allow two.
  EXPECT_TRUE(suggest_words(small(), "hxlx", 5).empty());
  EXPECT_EQ(suggest_words(small(), "hxllx", 5), (std::vector<std::string>{"hello"}));
}

TEST(SpellHelpers, ApostrophesAndCapitals) {
  EXPECT_EQ(normalize_apostrophes("a\xE2\x80\x98" "b\xE2\x80\x99" "c\xCA\xBC"), "a'b'c'");
  EXPECT_EQ(capitalize_first("\xC3\x9F" "ab"), "SSab");
  EXPECT_EQ(capitalize_first(""), "");
  EXPECT_EQ(capitalize_first("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

TEST(SpellDictionary, EmbeddedEnglishList) {
  const SpellDictionary& d = spell_dictionary();
  EXPECT_GT(d.words.size(), 70000u);
  const TextSet none;
  for (const char* w : {"the", "The", "don't", "English", "café", "NASA", "receive"}) {
    EXPECT_TRUE(is_word_correct(d, w, none)) << w;
  }
  for (const char* w : {"recieve", "teh", "english"}) EXPECT_FALSE(is_word_correct(d, w, none)) << w;
  const auto s = suggest_words(d, "recieve", 5);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0], "receive");
  EXPECT_EQ(suggest_words(d, "teh", 1), std::vector<std::string>{"the"});
}

}  // namespace
}  // namespace av::text
