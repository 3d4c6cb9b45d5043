#include "text/run_style.h"

#include <charconv>
#include <cmath>

#include <unicode/uloc.h>

#include "core/float_text.h"

namespace av::text {

namespace {

bool ascii_tag(std::string_view tag) {
  if (tag.size() != 4) return false;
  for (char c : tag) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The shortest decimal that reads back as the value, without a ".0" tail.
std::string shortest_number(float v) {
  std::string t = core::float_debug_text(v);
  if (t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

std::optional<std::string> language_tag(const std::optional<std::string>& language) {
  if (!language || language->empty()) return std::nullopt;
  char buf[ULOC_FULLNAME_CAPACITY];
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  uloc_forLanguageTag(language->c_str(), buf, sizeof buf, &parsed, &status);
  if (U_FAILURE(status) || parsed != static_cast<int32_t>(language->size())) return std::nullopt;
  return *language;
}

}  // namespace

std::string quote_family_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c != '"' && c != '\\') out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::vector<std::string> run_font_features(const doc::CharStyle& run, bool small_caps) {
  std::vector<std::string> items;
  if (run.kerning != doc::Kerning::Metrics || !(run.kern == 0.0f)) items.emplace_back("\"kern\" 0");
  if (!run.ligatures) {
    items.emplace_back("\"liga\" 0");
    items.emplace_back("\"clig\" 0");
  }
  if (run.discretionary_ligatures) items.emplace_back("\"dlig\" 1");
  if (small_caps) items.emplace_back("\"smcp\" 1");
  for (const auto& f : run.features) {
    if (ascii_tag(f.tag)) items.push_back("\"" + f.tag + "\" " + std::to_string(f.value));
  }
  return items;
}

RunStyleProperties run_style_properties(const doc::CharStyle& run, float scale,
                                        const std::vector<std::string>& fallback_families,
                                        std::uint32_t brush, bool small_caps) {
  RunStyleProperties p;
  std::string stack;
  auto add = [&stack](const std::string& item) {
    if (!stack.empty()) stack += ", ";
    stack += item;
  };
  if (!run.font_family.empty()) add(quote_family_name(run.font_family));
  for (const auto& f : fallback_families) add(quote_family_name(f));
  add("sans-serif");
  p.font_stack = std::move(stack);
  const float size = scale * run.size_pt;
  p.font_size = size > 0.01f ? size : 0.01f;  // NaN too becomes the minimum
  p.font_weight = run.weight == 0 ? 1.0f : run.weight >= 1000 ? 1000.0f : static_cast<float>(run.weight);
  p.italic = run.italic;
  std::string features;
  for (const auto& item : run_font_features(run, small_caps)) {
    if (!features.empty()) features += ", ";
    features += item;
  }
  p.font_features = std::move(features);
  std::string variations;
  for (const auto& v : run.variations) {
    if (!ascii_tag(v.axis)) continue;
    if (!variations.empty()) variations += ", ";
    variations += "\"" + v.axis + "\" " + shortest_number(v.value);
  }
  p.font_variations = std::move(variations);
  p.letter_spacing = p.font_size * run.tracking / 1000.0f;
  p.underline = run.underline;
  p.strikethrough = run.strikethrough;
  p.brush = brush;
  p.locale = language_tag(run.language);
  return p;
}

std::vector<FamilyItem> parse_font_stack(std::string_view stack) {
  std::vector<FamilyItem> out;
  std::size_t i = 0;
  while (i < stack.size()) {
    while (i < stack.size() && (stack[i] == ' ' || stack[i] == ',')) ++i;
    if (i >= stack.size()) break;
    if (stack[i] == '"') {
      const std::size_t end = stack.find('"', i + 1);
      out.push_back({std::string(stack.substr(i + 1, end - i - 1)), false});
      i = end == std::string_view::npos ? stack.size() : end + 1;
    } else {
      const std::size_t end = std::min(stack.find(',', i), stack.size());
      std::string_view word = stack.substr(i, end - i);
      while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
      out.push_back({std::string(word), true});
      i = end;
    }
  }
  return out;
}

std::vector<SettingItem> parse_settings(std::string_view list) {
  std::vector<SettingItem> out;
  std::size_t i = 0;
  while (i < list.size()) {
    const std::size_t open = list.find('"', i);
    if (open == std::string_view::npos || open + 5 >= list.size() || list[open + 5] != '"') break;
    SettingItem item;
    for (std::size_t k = 1; k <= 4; ++k) {
      item.tag = (item.tag << 8) | static_cast<unsigned char>(list[open + k]);
    }
    std::size_t p = open + 6;
    while (p < list.size() && list[p] == ' ') ++p;
    const std::size_t end = std::min(list.find(',', p), list.size());
    const std::string number(list.substr(p, end - p));
    std::from_chars(number.data(), number.data() + number.size(), item.value);
    out.push_back(item);
    i = end;
  }
  return out;
}

}  // namespace av::text
