#pragma once
// Chinese, Japanese and Korean helpers: the script of a character, the
// system font files the interface draws CJK text with, and the face of a
// font collection file that carries a family.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/fonts.h"

namespace av::text {

enum class CjkScript : std::uint8_t { Han = 0, Kana = 1, Hangul = 2, Bopomofo = 3 };

std::optional<CjkScript> cjk_script_of(char32_t ch);

struct FontFileCandidate {
  std::string path;
  std::string family;  // the face to take from the file; empty: the first
  friend bool operator==(const FontFileCandidate&, const FontFileCandidate&) = default;
};

std::vector<FontFileCandidate> cjk_font_files(CjkVariant variant);
std::vector<FontFileCandidate> unicode_fallback_font_files();

// The face of a collection file whose typographic family (else family) name
// is exactly `family`; 0 when none is, or the file is no collection.
std::uint32_t ttc_face_index_for_family(std::span<const std::uint8_t> data, std::string_view family);

}  // namespace av::text
