#pragma once
// The English spell checker: the embedded word list as a dictionary, word
// segmentation, the word check and replacement suggestions.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace av::text {

// Hash of texts with a per-process random key, so that hostile texts cannot
// pick colliding words.
struct SeededTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
using TextSet = std::unordered_set<std::string, SeededTextHash, std::equal_to<>>;

struct LengthEntry {
  std::string lower;
  std::u32string chars;
  std::uint8_t level = 50;
};

struct SpellDictionary {
  std::unordered_map<std::string, std::uint8_t, SeededTextHash, std::equal_to<>> words;
  std::unordered_map<std::string, std::vector<std::string>, SeededTextHash, std::equal_to<>> lower_forms;
  std::vector<std::vector<LengthEntry>> by_length;
};

struct Misspelling {
  std::string word;
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Misspelling&, const Misspelling&) = default;
};

// The process-wide dictionary from the embedded list, built on first use.
const SpellDictionary& spell_dictionary();
SpellDictionary build_spell_dictionary(std::string_view list);

// Letters and numbers of Unicode (alphabetic, or a decimal, letter or other
// number): what words are made of.
bool is_word_character(char32_t c);
std::vector<std::pair<std::size_t, std::size_t>> word_ranges(std::string_view text);
bool is_word_correct(const SpellDictionary& dict, std::string_view word, const TextSet& accepted);
std::vector<Misspelling> misspelled_words(const SpellDictionary& dict, std::string_view text,
                                          const TextSet& accepted);
std::vector<std::string> suggest_words(const SpellDictionary& dict, std::string_view word,
                                       std::size_t limit);

std::string normalize_apostrophes(std::string_view text);
std::string capitalize_first(std::string_view text);

}  // namespace av::text
