#include "doc/text.h"

#include <limits>

#include "doc/text_style_json.h"

namespace av::doc {

// ---- Run normalisation -----------------------------------------------------

namespace {

template <typename Run, typename Style>
std::vector<Run> normalize_runs(const std::string& text, const std::vector<Run>& stored,
                                const Style& fallback) {
  std::vector<Run> out;
  const std::uint64_t text_len = text.size();
  if (text_len == 0) {
    out.push_back(Run{0, stored.empty() ? fallback : stored.front().style});
    return out;
  }
  std::uint64_t covered = 0;
  for (const Run& run : stored) {
    if (covered >= text_len) break;
    std::uint64_t sum;
    if (__builtin_add_overflow(covered, run.len, &sum))
      sum = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t end = sum < text_len ? sum : text_len;
    if (sum != 0) {
      // Never end inside a character: move past UTF-8 continuation bytes.
      while (end < text_len && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    if (end > covered) {
      out.push_back(Run{end - covered, run.style});
      covered = end;
    }
  }
  if (covered < text_len) {
    if (out.empty()) {
      out.push_back(Run{text_len, fallback});
    } else {
      out.back().len += text_len - covered;
    }
  }
  return out;
}

}  // namespace

std::vector<TextRun> text_runs_normalized(const TextContent& content) {
  CharStyle fallback;
  fallback.font_family = content.font_family;
  fallback.size_pt = content.size_pt;
  fallback.color = content.color;
  return normalize_runs(content.text, content.runs, fallback);
}

std::vector<ParagraphRun> paragraph_runs_normalized(const TextContent& content) {
  return normalize_runs(content.text, content.paragraphs, ParagraphStyle{});
}

// ---- Style sheets ----------------------------------------------------------

namespace {

const ParagraphStyleDef* find_paragraph_sheet(const TextStyles& styles, std::uint32_t id) {
  if (id == 0) return &styles.basic;
  for (const auto& def : styles.paragraph) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

const CharacterStyleDef* find_character_sheet(const TextStyles& styles, std::uint32_t id) {
  for (const auto& def : styles.character) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

bool paragraph_sheet_listed(const TextStyles& styles, std::uint32_t id) {
  if (id == 0) return false;
  for (const auto& def : styles.paragraph) {
    if (def.id == id) return true;
  }
  return false;
}

// Patches in place; a failed patch leaves the style as it was.
void try_patch(CharStyle& style, const json::Object& attrs) {
  auto r = patch_char_style(style, attrs);
  if (r.ok()) style = std::move(r).value();
}
void try_patch(ParagraphStyle& style, const json::Object& attrs) {
  auto r = patch_paragraph_style(style, attrs);
  if (r.ok()) style = std::move(r).value();
}

}  // namespace

json::Object style_attrs_difference(const json::Object& attrs, const json::Object& base) {
  json::Object out;
  for (const auto& m : attrs) {
    const json::Value* r = base.find(m.key);
    if (!r || !(*r == m.value)) out.push_back_sorted(m.key, m.value);
  }
  return out;
}

CharStyle resolve_char_style(const TextStyles& styles, std::optional<std::uint32_t> paragraph_sheet,
                             std::optional<std::uint32_t> character_sheet,
                             std::string_view base_family) {
  CharStyle style;
  style.font_family = std::string(base_family);
  try_patch(style, styles.basic.char_attrs);
  if (paragraph_sheet) {
    if (const auto* def = find_paragraph_sheet(styles, *paragraph_sheet))
      try_patch(style, def->char_attrs);
  }
  style.style_sheet.reset();
  if (character_sheet) {
    if (const auto* def = find_character_sheet(styles, *character_sheet)) {
      try_patch(style, def->attrs);
      style.style_sheet = *character_sheet;
    }
  }
  return style;
}

ParagraphStyle resolve_paragraph_style(const TextStyles& styles,
                                       std::optional<std::uint32_t> paragraph_sheet) {
  ParagraphStyle style;
  try_patch(style, styles.basic.para_attrs);
  if (paragraph_sheet) {
    if (const auto* def = find_paragraph_sheet(styles, *paragraph_sheet))
      try_patch(style, def->para_attrs);
  }
  style.style_sheet.reset();
  if (paragraph_sheet && paragraph_sheet_listed(styles, *paragraph_sheet))
    style.style_sheet = *paragraph_sheet;
  return style;
}

json::Object char_style_attrs(const CharStyle& style) {
  json::Value v = char_style_to_json_value(style);
  json::Object* obj = v.object_if();
  if (!obj) return {};
  obj->erase("style_sheet");
  return std::move(*obj);
}

json::Object paragraph_style_attrs(const ParagraphStyle& style) {
  json::Value v = paragraph_style_to_json_value(style);
  json::Object* obj = v.object_if();
  if (!obj) return {};
  obj->erase("style_sheet");
  return std::move(*obj);
}

json::Object char_style_overrides(const TextStyles& styles, const CharStyle& style,
                                  std::optional<std::uint32_t> paragraph_sheet,
                                  std::string_view base_family) {
  const CharStyle resolved =
      resolve_char_style(styles, paragraph_sheet, style.style_sheet, base_family);
  return style_attrs_difference(char_style_attrs(style), char_style_attrs(resolved));
}

json::Object paragraph_style_overrides(const TextStyles& styles, const ParagraphStyle& style) {
  const ParagraphStyle resolved = resolve_paragraph_style(styles, style.style_sheet);
  return style_attrs_difference(paragraph_style_attrs(style), paragraph_style_attrs(resolved));
}

CharStyle rebase_char_style(const TextStyles& new_styles, const TextStyles& old_styles,
                            const CharStyle& style,
                            std::optional<std::uint32_t> old_paragraph_sheet,
                            std::optional<std::uint32_t> new_paragraph_sheet,
                            std::optional<std::uint32_t> new_character_sheet,
                            std::string_view base_family) {
  const json::Object overrides =
      char_style_overrides(old_styles, style, old_paragraph_sheet, base_family);
  CharStyle resolved =
      resolve_char_style(new_styles, new_paragraph_sheet, new_character_sheet, base_family);
  auto patched = patch_char_style(resolved, overrides);
  if (!patched.ok()) return resolved;
  CharStyle out = std::move(patched).value();
  out.style_sheet = resolved.style_sheet;
  return out;
}

ParagraphStyle rebase_paragraph_style(const TextStyles& new_styles, const TextStyles& old_styles,
                                      const ParagraphStyle& style,
                                      std::optional<std::uint32_t> new_paragraph_sheet) {
  const json::Object overrides = paragraph_style_overrides(old_styles, style);
  ParagraphStyle resolved = resolve_paragraph_style(new_styles, new_paragraph_sheet);
  auto patched = patch_paragraph_style(resolved, overrides);
  ParagraphStyle out = patched.ok() ? std::move(patched).value() : resolved;
  out.style_sheet.reset();
  if (new_paragraph_sheet && paragraph_sheet_listed(new_styles, *new_paragraph_sheet)) {
    out.style_sheet = *new_paragraph_sheet;
  }
  return out;
}

TextStyles text_styles_default() {
  return TextStyles{};
}

std::string unique_style_name(const TextStyles& styles, StyleKind kind, std::string_view base) {
  auto taken = [&](const std::string& name) {
    if (kind == StyleKind::Character) {
      for (const auto& d : styles.character) {
        if (d.name == name) return true;
      }
    } else {
      for (const auto& d : styles.paragraph) {
        if (d.name == name) return true;
      }
    }
    return false;
  };
  const std::size_t count =
      kind == StyleKind::Character ? styles.character.size() : styles.paragraph.size();
  // One of the first count + 1 numbers is free.
  for (std::size_t n = 1; n <= count + 1; ++n) {
    std::string candidate(base);
    candidate += ' ';
    candidate += std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
  return std::string(base);
}

void text_defaults_from_first_run(TextContent& content) {
  if (content.runs.empty()) return;
  const CharStyle& first = content.runs.front().style;
  content.font_family = first.font_family;
  content.size_pt = first.size_pt;
  content.color = first.color;
}

}  // namespace av::doc
