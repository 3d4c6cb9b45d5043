#pragma once
// The colour-management preferences: working spaces, policies for documents
// whose profile differs, the questions asked, the conversion intent and the
// text-blending gamma. Saved beside the preference sections under
// "colorSettings" and addressed by the paths "colorSettings.<key>".

#include <cstdint>
#include <string>

#include "core/result.h"
#include "json/enum_traits.h"
#include "json/error.h"
#include "json/value.h"

namespace av::engine {

enum class ColorPolicy : std::uint8_t { Preserve, Convert, Off };

struct ColorSettings {
  std::string working_rgb = "srgb";
  std::string working_cmyk = "fogra39";
  std::string working_gray = "sgray";
  ColorPolicy policy_rgb = ColorPolicy::Preserve;
  ColorPolicy policy_cmyk = ColorPolicy::Preserve;
  ColorPolicy policy_gray = ColorPolicy::Preserve;
  bool ask_on_mismatch = true;
  bool ask_on_paste = true;
  bool ask_on_missing = false;
  std::string intent = "perceptual";  // kept as text, interpreted where used
  bool bpc = true;
  bool dither = true;
  float blend_text_gamma = 1.45f;
  std::string monitor_profile = "auto";
  bool operator==(const ColorSettings&) const = default;
};

ColorSettings color_settings_default();
// All fourteen keys.
json::Value color_settings_to_json_value(const ColorSettings& settings);
// An object by key or a list by position; keys left out keep their defaults.
core::Result<ColorSettings, json::Error> color_settings_from_json_value(json::Value v);

// The intent text as a rendering intent (0 perceptual, 1 relative
// colorimetric, 2 saturation, 3 absolute colorimetric), or 255 when the text
// names none and the caller picks its fallback.
std::uint8_t color_settings_intent(const ColorSettings& settings);

}  // namespace av::engine

template <>
struct av::json::EnumTraits<av::engine::ColorPolicy> {
  static constexpr std::array<std::string_view, 3> names = {"preserve", "convert", "off"};
};
