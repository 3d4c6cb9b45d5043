#pragma once
// The text search of find and replace: every non-overlapping occurrence of a
// needle in a text, left to right, optionally ignoring case (full Unicode
// lower-case mapping) and optionally only as a whole word.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace av::text {

// Byte ranges (start, end) of the matches; an empty needle has none. A
// whole-word match has no letter, number or "_" right before or after it.
std::vector<std::pair<std::size_t, std::size_t>> find_text_matches(std::string_view text,
                                                                   std::string_view needle,
                                                                   bool case_sensitive,
                                                                   bool whole_word);

}  // namespace av::text
