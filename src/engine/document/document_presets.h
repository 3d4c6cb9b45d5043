#pragma once
// The settings a document preset stores (size, resolution, colour mode and
// depth, background, display units): their JSON form, which
// document.presets.get answers and the new-document dialog fills its fields
// from, and the check they pass before document.presets.save stores them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace av::json {
class Value;
}

namespace av::engine {

struct DocumentPresetSettings {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float resolution = 72.0f;  // pixels per inch
  std::string mode;          // "rgb", "gray" / "grayscale", "cmyk", "lab"
  std::uint8_t depth = 8;    // bits per channel
  // "white", "black", "transparent", "backgroundColor" (the stored colour)
  // or a colour text such as "#rrggbb".
  std::string background;
  std::optional<std::array<float, 3>> background_color;
  std::string unit = "px";             // px, in, cm, mm, pt, pica
  std::string resolution_unit = "in";  // in, cm
};

inline constexpr std::uint32_t kMaxPresetDimension = 300000;
inline constexpr float kMaxPresetResolution = 30000.0f;

// {"width","height","resolution","mode","depth","background"} and, with a
// stored colour, "backgroundColor"; the units are not part of it.
json::Value document_preset_to_json(const DocumentPresetSettings& settings);
// The rule a preset's settings break, in the order they are checked.
enum class DocumentPresetError : std::uint8_t {
  Size,             // "Width and height must be within 1..=300000 pixels"
  Resolution,       // "Resolution must be within 1..=30000 ppi"
  ModeAndDepth,     // "Use RGB, Grayscale, CMYK or Lab at 8, 16 or 32 bits"
  MissingColor,     // "A saved Background Color needs its colour value"
  Background,       // "Unknown background choice or invalid colour"
  ColorComponents,  // "Background colour components must be within 0..1"
  Units,            // "Unknown dimension or resolution display unit"
};
// The message of the rule.
std::string document_preset_error_text(DocumentPresetError error);
// The first rule the settings break.
core::Result<core::Done, DocumentPresetError> validate_document_preset(
    const DocumentPresetSettings& settings);

}  // namespace av::engine
