#pragma once
// Character and paragraph formatting of text layers: the styles, the runs
// that apply them to byte ranges of the UTF-8 text, and the small enums of
// the text content.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/fill.h"
#include "json/enum_traits.h"

namespace av::doc {

enum class Kerning : std::uint8_t { Metrics = 0, Optical = 1, Off = 2 };
enum class Caps : std::uint8_t { Normal = 0, SmallCaps = 1, AllCaps = 2 };
enum class TextAlign : std::uint8_t {
  Left = 0,
  Center = 1,
  Right = 2,
  JustifyLeft = 3,
  JustifyCenter = 4,
  JustifyRight = 5,
  JustifyAll = 6,
};
enum class TextDirection : std::uint8_t { Auto = 0, Ltr = 1, Rtl = 2 };
enum class TextOrientation : std::uint8_t { Horizontal = 0, Vertical = 1 };
enum class TextAntialias : std::uint8_t {
  None = 0,
  Sharp = 1,
  Crisp = 2,
  Strong = 3,
  Smooth = 4,
  Windows = 5,
  WindowsLcd = 6,
};

struct FontFeature {
  std::string tag;  // OpenType feature tag
  std::uint16_t value = 0;

  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

struct FontVariation {
  std::string axis;  // variation axis tag
  float value = 0.0f;

  friend bool operator==(const FontVariation&, const FontVariation&) = default;
};

// The complete formatting of a character run. The defaults are the default
// character style: every absent attribute reads as these values.
struct CharStyle {
  std::string font_family;
  std::string font_style;
  std::optional<std::string> postscript_name;
  std::uint16_t weight = 400;
  bool italic = false;
  float size_pt = 12.0f;
  Color color{ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  float tracking = 0.0f;
  std::optional<float> leading_pt;  // none = automatic leading
  float baseline_shift_pt = 0.0f;
  float horizontal_scale = 1.0f;
  float vertical_scale = 1.0f;
  bool underline = false;
  bool strikethrough = false;
  bool faux_bold = false;
  bool faux_italic = false;
  Kerning kerning = Kerning::Metrics;
  float kern = 0.0f;
  Caps caps = Caps::Normal;
  bool ligatures = true;
  bool discretionary_ligatures = false;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  std::optional<std::string> language;
  std::optional<std::uint32_t> style_sheet;  // id of a CharacterStyleDef

  friend bool operator==(const CharStyle&, const CharStyle&) = default;
};

struct ParagraphStyle {
  TextAlign align = TextAlign::Left;
  float first_line_indent_pt = 0.0f;
  float start_indent_pt = 0.0f;
  float end_indent_pt = 0.0f;
  float space_before_pt = 0.0f;
  float space_after_pt = 0.0f;
  float auto_leading = 1.2f;
  TextDirection direction = TextDirection::Auto;
  bool hyphenate = false;
  std::optional<std::uint32_t> style_sheet;  // id of a ParagraphStyleDef; 0 = basic

  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Runs follow each other without gaps; lengths are UTF-8 byte counts.
struct TextRun {
  std::uint64_t len = 0;
  CharStyle style;

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct ParagraphRun {
  std::uint64_t len = 0;
  ParagraphStyle style;

  friend bool operator==(const ParagraphRun&, const ParagraphRun&) = default;
};

CharStyle char_style_clone(const CharStyle& style);

std::string to_text(const CharStyle& v);
std::string to_text(const ParagraphStyle& v);

}  // namespace av::doc

template <>
struct av::json::EnumTraits<av::doc::Kerning> {
  static constexpr std::array<std::string_view, 3> names = {"Metrics", "Optical", "Off"};
};
template <>
struct av::json::EnumTraits<av::doc::Caps> {
  static constexpr std::array<std::string_view, 3> names = {"Normal", "SmallCaps", "AllCaps"};
};
template <>
struct av::json::EnumTraits<av::doc::TextAlign> {
  static constexpr std::array<std::string_view, 7> names = {
      "Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"};
};
template <>
struct av::json::EnumTraits<av::doc::TextDirection> {
  static constexpr std::array<std::string_view, 3> names = {"Auto", "Ltr", "Rtl"};
};
template <>
struct av::json::EnumTraits<av::doc::TextOrientation> {
  static constexpr std::array<std::string_view, 2> names = {"Horizontal", "Vertical"};
};
template <>
struct av::json::EnumTraits<av::doc::TextAntialias> {
  static constexpr std::array<std::string_view, 7> names = {
      "None", "Sharp", "Crisp", "Strong", "Smooth", "Windows", "WindowsLcd"};
};
