#pragma once
// The shaping properties of one character run: what the shaper is given for
// the run's text range. The font stack, feature and variation settings are
// texts in the syntax of the style-sheet font-family,
// font-feature-settings and font-variation-settings lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/text_style.h"

namespace av::text {

struct RunStyleProperties {
  std::string font_stack;
  float font_size = 0.01f;  // pixels
  float font_weight = 400.0f;
  bool italic = false;
  std::string font_features;
  std::string font_variations;
  float letter_spacing = 0.0f;  // pixels
  bool underline = false;
  bool strikethrough = false;
  std::uint32_t brush = 0;
  std::optional<std::string> locale;  // a well-formed language tag
  friend bool operator==(const RunStyleProperties&, const RunStyleProperties&) = default;
};

RunStyleProperties run_style_properties(const doc::CharStyle& run, float scale,
                                        const std::vector<std::string>& fallback_families,
                                        std::uint32_t brush, bool small_caps);

// The feature items ("\"kern\" 0"...) of a run, in order.
std::vector<std::string> run_font_features(const doc::CharStyle& run, bool small_caps);

// One quoted item of a font-family list: quotes and backslashes dropped.
std::string quote_family_name(std::string_view name);

// Readers of the three list texts, for the shaper.
struct FamilyItem {
  std::string name;
  bool generic = false;  // an unquoted keyword such as sans-serif
};
std::vector<FamilyItem> parse_font_stack(std::string_view stack);
struct SettingItem {
  std::uint32_t tag = 0;  // four bytes, big-endian
  float value = 0.0f;
};
std::vector<SettingItem> parse_settings(std::string_view list);

}  // namespace av::text
