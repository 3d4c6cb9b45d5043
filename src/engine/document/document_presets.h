#pragma once
// Document presets: named new-document settings (size, resolution, colour
// mode and depth, background, display units) that the user saves once and
// picks again in the new-document dialog. The session keeps the list
// (DocumentPresetsState); document.presets.get answers the file.new
// parameters of a preset and the caller runs file.new with them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color/pixel_format.h"
#include "core/result.h"
#include "engine/command_error.h"
#include "json/fwd.h"

namespace av::engine {

struct DocumentSettings {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float resolution = 72.0f;  // pixels per inch
  std::string mode = "rgb";  // "rgb", "gray" / "grayscale", "cmyk", "lab"
  std::uint8_t depth = 8;    // bits per channel
  // "white", "black", "transparent", "backgroundColor" (the stored colour)
  // or a colour text such as "#rrggbb".
  std::string background = "white";
  std::optional<std::array<float, 3>> background_color;
  std::string unit = "px";             // px, in, cm, mm, pt, pica
  std::string resolution_unit = "in";  // in, cm
  bool operator==(const DocumentSettings&) const = default;
};

struct DocumentPreset {
  std::string name;  // trimmed, 1 to 255 characters
  DocumentSettings settings;
  bool operator==(const DocumentPreset&) const = default;
};

// The session's presets, in the order they were saved or loaded.
struct DocumentPresetsState {
  std::vector<DocumentPreset> presets;
};

inline constexpr std::uint32_t kMaxPresetDimension = 300000;
inline constexpr float kMaxPresetResolution = 30000.0f;
inline constexpr std::size_t kMaxDocumentPresets = 256;
inline constexpr std::size_t kMaxPresetNameChars = 255;

// The file.new parameters of the settings: {"width","height","resolution",
// "mode","depth","background"} and, with a stored colour, "backgroundColor";
// the units and no name.
json::Value document_settings_to_new_params(const DocumentSettings& settings);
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
// The first rule the settings break (file.new's settings pass the same).
core::Result<core::Done, DocumentPresetError> check_document_settings(
    const DocumentSettings& settings);

// ---- shared with file.new and the loading of saved presets ----------------------

inline constexpr std::string_view kPresetNameMessage =
    "Preset names must contain 1\u2013255 characters after trimming";
// The name trimmed of white space at both ends, or none when that leaves 0
// or more than 255 characters (kPresetNameMessage).
std::optional<std::string> normalize_preset_name(std::string_view name);
// "gray" and "grayscale", "rgb", "cmyk", "lab"; exact names.
std::optional<color::ColorMode> color_mode_from_name(std::string_view name);
// The background colour of a new document: the "backgroundColor" value when
// the key is given (`given`, even a null), else the default; three finite
// numbers within 0..1 either way, else "`backgroundColor` must be [r,g,b] in
// 0..1" for the command.
CommandResult<std::array<float, 3>> read_background_color_param(
    const json::Value* given, const std::array<float, 3>& fallback, std::string_view command_id);
// The index of the first preset whose name equals `name` with ASCII letters
// folded (byte lengths equal).
std::optional<std::size_t> find_document_preset(std::span<const DocumentPreset> presets,
                                                std::string_view name);

// ---- JSON forms -----------------------------------------------------------------------

// {"name", "settings"}: every settings key, "backgroundColor" only when set.
json::Value document_preset_to_json_value(const DocumentPreset& preset);
json::Value document_presets_to_json_value(std::span<const DocumentPreset> presets);
// Every settings key but "backgroundColor" is required; an array is read
// by position. A preset reads from {"name", "settings"} or [name, settings].
core::Result<DocumentSettings, json::Error> document_settings_from_json_value(
    const json::Value& value);
core::Result<DocumentPreset, json::Error> document_preset_from_json_value(const json::Value& value);

}  // namespace av::engine
