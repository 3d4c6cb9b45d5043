#include "text/font_names.h"

#include <cmath>

#include <unicode/uchar.h>

#include "core/ascii.h"
#include "core/saturate.h"
#include "core/utf8.h"
#include "text/fonts_internal.h"

namespace av::text {

namespace {

std::u32string decode(std::string_view s) {
  return core::decode_utf8_lossy(
      {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

bool is_upper(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool is_lower(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

std::string_view strip_suffix_repeatedly(std::string_view s, std::string_view suffix) {
  while (s.ends_with(suffix)) s.remove_suffix(suffix.size());
  return s;
}

std::string without_spaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

}  // namespace

ResolvedFont parse_font_name(std::string_view name) {
  const std::size_t dash = name.find('-');
  const std::string_view family_part = name.substr(0, dash);
  const std::string_view style_part =
      dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);

  std::string_view stem = family_part;
  for (std::string_view suffix : {"MT", "PS", "Std", "Pro"}) stem = strip_suffix_repeatedly(stem, suffix);

  const std::u32string chars = decode(stem);
  std::string family;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (i > 0 && is_upper(c)) {
      const char32_t prev = chars[i - 1];
      const bool next_lower = i + 1 < chars.size() && is_lower(chars[i + 1]);
      if (is_lower(prev) || (is_upper(prev) && next_lower)) family.push_back(' ');
    }
    core::append_utf8(family, c);
  }
  if (family_part.size() >= 3 && family_part.ends_with("Pro")) {
    family += " Pro";
  } else if (family_part.ends_with("Std")) {
    family += " Std";
  }

  ResolvedFont out;
  out.family = std::string(core::trim_unicode_space(family));
  const std::string style = unicode_lower(style_part);
  auto has = [&style](std::string_view k) { return style.find(k) != std::string::npos; };
  if (has("thin") || has("hairline")) out.weight = 100;
  else if (has("extralight") || has("ultralight")) out.weight = 200;
  else if (has("light")) out.weight = 300;
  else if (has("medium")) out.weight = 500;
  else if (has("semibold") || has("demibold")) out.weight = 600;
  else if (has("demi")) out.weight = 600;
  else if (has("extrabold") || has("ultrabold") || has("heavy")) out.weight = 800;
  else if (has("black")) out.weight = 900;
  else if (has("bold")) out.weight = 700;
  else out.weight = 400;
  out.italic = has("italic") || (style.size() >= 2 && style.ends_with("it")) || has("oblique");
  return out;
}

namespace {

// The face's data holds the face: a single font at index 0, or a collection
// with that many faces.
bool face_header_ok(std::span<const std::uint8_t> d, std::uint32_t index) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) |
                            (std::uint32_t{d[2]} << 8) | d[3];
  if (tag == 0x00010000u || tag == 0x4F54544Fu /*OTTO*/ || tag == 0x74727565u /*true*/) {
    return index == 0;
  }
  if (tag == 0x74746366u /*ttcf*/) {
    const std::uint32_t count = (std::uint32_t{d[8]} << 24) | (std::uint32_t{d[9]} << 16) |
                                (std::uint32_t{d[10]} << 8) | d[11];
    return index < count;
  }
  return false;
}

}  // namespace

ResolvedFont resolve_font_name(FontCollection& collection, std::string_view name) {
  auto& cache = collection.resolve_cache();
  const std::string key(name);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  ResolvedFont parsed = parse_font_name(name);
  std::string first_word = parsed.family.substr(0, parsed.family.find(' '));
  first_word = unicode_lower(first_word);

  ResolvedFont result = parsed;
  bool found = false;
  const std::vector<std::string> families = list_font_families(collection);
  for (const auto& fam : families) {
    if (found) break;
    if (!without_spaces(unicode_lower(fam)).starts_with(first_word)) continue;
    const FontFamily* family = collection.find_family(fam);
    if (!family) continue;
    for (const auto& face : family->faces) {
      if (!face.data || !face_header_ok(face.data->bytes(), face.index)) continue;
      const OpenFace* of = collection.loaded_faces().open(face);
      if (!of || of->postscript_name() != name) continue;
      result.family = family->name;
      result.weight = core::saturating_cast<std::uint16_t>(std::round(face.weight));
      result.italic = face.style != FaceStyle::Normal;
      result.exact = true;
      found = true;
      break;
    }
  }
  if (!found && !collection.find_family(parsed.family)) {
    const std::string wanted = without_spaces(parsed.family);
    for (const auto& fam : families) {
      if (core::ascii_iequals(without_spaces(fam), wanted)) {
        result.family = fam;
        break;
      }
    }
  }
  cache[key] = result;
  return result;
}

}  // namespace av::text
