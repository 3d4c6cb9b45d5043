#pragma once
// What a text layer holds, the document's style sheets, and the operations
// every reader of text formatting goes through (run normalisation, sheet
// resolution, overrides and re-basing).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/affine.h"
#include "doc/shared.h"
#include "doc/text_style.h"
#include "json/value.h"
#include "raster/surface.h"

namespace av::doc {

// Point text, or paragraph text inside a frame.
struct TextShape {
  struct Point {
    friend bool operator==(const Point&, const Point&) = default;
  };
  struct Box {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const Box&, const Box&) = default;
  };
  std::variant<Point, Box> frame;

  friend bool operator==(const TextShape&, const TextShape&) = default;
};

struct TextWarp {
  std::string style = "arc";
  float value = 50.0f;  // bend, percent
  float horizontal_distortion = 0.0f;
  float vertical_distortion = 0.0f;
  bool horizontal = true;

  friend bool operator==(const TextWarp&, const TextWarp&) = default;
};

// The payload of a text layer. Lengths and positions are UTF-8 byte counts.
struct TextContent {
  std::string text;
  std::string font_family;  // layer defaults, refreshed from the first run
  float size_pt = 12.0f;
  Color color{ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  Affine transform;
  std::optional<raster::Surface> cache;  // rendered pixels; none draws nothing
  SharedBytes psd_raw;
  std::vector<TextRun> runs;             // as stored, not necessarily normalised
  std::vector<ParagraphRun> paragraphs;  // as stored
  TextShape shape;
  TextOrientation orientation = TextOrientation::Horizontal;
  TextAntialias antialias = TextAntialias::Smooth;
  std::optional<TextWarp> warp;

  friend bool operator==(const TextContent&, const TextContent&) = default;
};

struct CharacterStyleDef {
  std::uint32_t id = 0;
  std::string name;
  json::Object attrs;

  friend bool operator==(const CharacterStyleDef&, const CharacterStyleDef&) = default;
};

struct ParagraphStyleDef {
  std::uint32_t id = 0;
  std::string name;
  json::Object para_attrs;
  json::Object char_attrs;

  friend bool operator==(const ParagraphStyleDef&, const ParagraphStyleDef&) = default;
};

// The document's style sheets. A sheet reference selects the first sheet in
// list order with that id; id 0 in a paragraph reference means `basic`.
struct TextStyles {
  std::vector<CharacterStyleDef> character;
  std::vector<ParagraphStyleDef> paragraph;
  ParagraphStyleDef basic{0, "Basic Paragraph", {}, {}};
  std::optional<json::Value> psd_raw;

  friend bool operator==(const TextStyles&, const TextStyles&) = default;
};

enum class StyleKind : std::uint8_t { Character = 0, Paragraph = 1 };

// Clean runs that cover the text exactly, on character boundaries; never
// empty (empty text: one run of length 0).
std::vector<TextRun> text_runs_normalized(const TextContent& content);
std::vector<ParagraphRun> paragraph_runs_normalized(const TextContent& content);

// The style the sheets alone give.
CharStyle resolve_char_style(const TextStyles& styles, std::optional<std::uint32_t> paragraph_sheet,
                             std::optional<std::uint32_t> character_sheet,
                             std::string_view base_family);
ParagraphStyle resolve_paragraph_style(const TextStyles& styles,
                                       std::optional<std::uint32_t> paragraph_sheet);

// The attributes of a style that differ from what its sheets give (never
// "style_sheet").
json::Object char_style_overrides(const TextStyles& styles, const CharStyle& style,
                                  std::optional<std::uint32_t> paragraph_sheet,
                                  std::string_view base_family);
json::Object paragraph_style_overrides(const TextStyles& styles, const ParagraphStyle& style);

// The style on new sheets, keeping what it set on top of the old ones.
CharStyle rebase_char_style(const TextStyles& new_styles, const TextStyles& old_styles,
                            const CharStyle& style,
                            std::optional<std::uint32_t> old_paragraph_sheet,
                            std::optional<std::uint32_t> new_paragraph_sheet,
                            std::optional<std::uint32_t> new_character_sheet,
                            std::string_view base_family);
ParagraphStyle rebase_paragraph_style(const TextStyles& new_styles, const TextStyles& old_styles,
                                      const ParagraphStyle& style,
                                      std::optional<std::uint32_t> new_paragraph_sheet);

// The names the type commands and the geometry use for the same operations;
// a sheet choice is an optional id (none: no sheet chosen).
inline CharStyle char_style_at(const TextStyles& styles,
                               std::optional<std::uint32_t> paragraph_sheet,
                               std::optional<std::uint32_t> character_sheet,
                               std::string_view base_family) {
  return resolve_char_style(styles, paragraph_sheet, character_sheet, base_family);
}
inline ParagraphStyle paragraph_style_at(const TextStyles& styles,
                                         std::optional<std::uint32_t> paragraph_sheet) {
  return resolve_paragraph_style(styles, paragraph_sheet);
}
inline CharStyle char_style_keep_overrides(const TextStyles& new_styles,
                                           const TextStyles& old_styles, const CharStyle& style,
                                           std::optional<std::uint32_t> old_paragraph_sheet,
                                           std::optional<std::uint32_t> new_paragraph_sheet,
                                           std::optional<std::uint32_t> character_sheet,
                                           std::string_view base_family) {
  return rebase_char_style(new_styles, old_styles, style, old_paragraph_sheet, new_paragraph_sheet,
                           character_sheet, base_family);
}
inline ParagraphStyle paragraph_style_keep_overrides(const TextStyles& new_styles,
                                                     const TextStyles& old_styles,
                                                     const ParagraphStyle& style,
                                                     std::optional<std::uint32_t> paragraph_sheet) {
  return rebase_paragraph_style(new_styles, old_styles, style, paragraph_sheet);
}

// The written style without "style_sheet".
json::Object char_style_attrs(const CharStyle& style);
json::Object paragraph_style_attrs(const ParagraphStyle& style);
// The entries of `attrs` that `base` lacks or holds with another value
// (whole values compared deeply).
json::Object style_attrs_difference(const json::Object& attrs, const json::Object& base);

TextStyles text_styles_default();
// base + " " + n for the smallest n >= 1 not naming a sheet of that kind.
// (Such a name can never be "Basic Paragraph" or "None", the names the
// panels reserve.)
std::string unique_style_name(const TextStyles& styles, StyleKind kind, std::string_view base);
inline std::string unique_style_sheet_name(const TextStyles& styles, StyleKind kind,
                                           std::string_view base) {
  return unique_style_name(styles, kind, base);
}
// Copies the first stored run's family, size and colour into the content.
void text_defaults_from_first_run(TextContent& content);

std::string to_text(const TextShape& v);
std::string to_text(const TextWarp& v);

}  // namespace av::doc
