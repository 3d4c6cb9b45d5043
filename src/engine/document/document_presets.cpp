#include "engine/document/document_presets.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/document/document_preset_records.h"
#include "engine/params.h"
#include "json/value.h"

namespace av::engine {

namespace {

bool in_range(std::uint32_t v) {
  return v >= 1 && v <= kMaxPresetDimension;
}

}  // namespace

json::Value document_settings_to_new_params(const DocumentSettings& s) {
  json::Object o;
  o.insert_or_assign("width", json::Value(s.width));
  o.insert_or_assign("height", json::Value(s.height));
  o.insert_or_assign("resolution", json::Value(s.resolution));
  o.insert_or_assign("mode", json::Value(s.mode));
  o.insert_or_assign("depth", json::Value(static_cast<std::uint64_t>(s.depth)));
  o.insert_or_assign("background", json::Value(s.background));
  if (s.background_color) {
    const auto& c = *s.background_color;
    o.insert_or_assign(
        "backgroundColor",
        json::Value(json::Array{json::Value(c[0]), json::Value(c[1]), json::Value(c[2])}));
  }
  return json::Value(std::move(o));
}

std::string document_preset_error_text(DocumentPresetError error) {
  switch (error) {
    case DocumentPresetError::Size:
      return fmt::format("Width and height must be within 1..={} pixels", kMaxPresetDimension);
    case DocumentPresetError::Resolution:
      return fmt::format("Resolution must be within 1..={} ppi", 30000);
    case DocumentPresetError::ModeAndDepth:
      return "Use RGB, Grayscale, CMYK or Lab at 8, 16 or 32 bits";
    case DocumentPresetError::MissingColor:
      return "A saved Background Color needs its colour value";
    case DocumentPresetError::Background:
      return "Unknown background choice or invalid colour";
    case DocumentPresetError::ColorComponents:
      return "Background colour components must be within 0..1";
    case DocumentPresetError::Units:
      return "Unknown dimension or resolution display unit";
  }
  return {};
}

core::Result<core::Done, DocumentPresetError> check_document_settings(
    const DocumentSettings& s) {
  if (!in_range(s.width) || !in_range(s.height)) return core::Err{DocumentPresetError::Size};
  if (!std::isfinite(s.resolution) || s.resolution < 1.0f || s.resolution > kMaxPresetResolution) {
    return core::Err{DocumentPresetError::Resolution};
  }
  if (!color_mode_from_name(s.mode) || (s.depth != 8 && s.depth != 16 && s.depth != 32)) {
    return core::Err{DocumentPresetError::ModeAndDepth};
  }
  if (s.background == "backgroundColor") {
    if (!s.background_color) return core::Err{DocumentPresetError::MissingColor};
  } else if (s.background != "white" && s.background != "black" && s.background != "transparent") {
    if (!parse_hex_color(s.background)) return core::Err{DocumentPresetError::Background};
  }
  if (s.background_color) {
    for (float v : *s.background_color) {
      if (!(v >= 0.0f && v <= 1.0f)) return core::Err{DocumentPresetError::ColorComponents};
    }
  }
  const bool unit_ok = s.unit == "px" || s.unit == "in" || s.unit == "cm" || s.unit == "mm" ||
                       s.unit == "pt" || s.unit == "pica";
  if (!unit_ok || (s.resolution_unit != "in" && s.resolution_unit != "cm")) {
    return core::Err{DocumentPresetError::Units};
  }
  return core::Done{};
}

std::optional<std::string> normalize_preset_name(std::string_view name) {
  const std::string_view trimmed = core::trim_unicode_space(name);
  const std::size_t chars = core::utf8_scalar_count(trimmed);
  if (chars < 1 || chars > kMaxPresetNameChars) return std::nullopt;
  return std::string(trimmed);
}

std::optional<color::ColorMode> color_mode_from_name(std::string_view name) {
  if (name == "gray" || name == "grayscale") return color::ColorMode::Grayscale;
  if (name == "rgb") return color::ColorMode::Rgb;
  if (name == "cmyk") return color::ColorMode::Cmyk;
  if (name == "lab") return color::ColorMode::Lab;
  return std::nullopt;
}

CommandResult<std::array<float, 3>> read_background_color_param(
    const json::Value* given, const std::array<float, 3>& fallback, std::string_view command_id) {
  std::array<float, 3> rgb = fallback;
  bool ok = true;
  if (given) {
    const json::Array* items = given->array_if();
    ok = items && items->size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
      const json::Value& e = (*items)[i];
      ok = e.is_number();
      if (ok) rgb[i] = static_cast<float>(e.number_to_f64());
    }
  }
  for (std::size_t i = 0; ok && i < 3; ++i) ok = std::isfinite(rgb[i]) && rgb[i] >= 0.0f && rgb[i] <= 1.0f;
  if (!ok)
    return core::Err{
        CommandError::invalid_params(command_id, "`backgroundColor` must be [r,g,b] in 0..1")};
  return rgb;
}

std::optional<std::size_t> find_document_preset(std::span<const DocumentPreset> presets,
                                                std::string_view name) {
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (core::ascii_iequals(presets[i].name, name)) return i;
  return std::nullopt;
}

json::Value document_preset_to_json_value(const DocumentPreset& preset) {
  return json::to_value(preset);
}

json::Value document_presets_to_json_value(std::span<const DocumentPreset> presets) {
  json::Array out;
  out.reserve(presets.size());
  for (const DocumentPreset& p : presets) out.push_back(document_preset_to_json_value(p));
  return json::Value(std::move(out));
}

core::Result<DocumentSettings, json::Error> document_settings_from_json_value(
    const json::Value& value) {
  return json::from_value<DocumentSettings>(value);
}

core::Result<DocumentPreset, json::Error> document_preset_from_json_value(const json::Value& value) {
  return json::from_value<DocumentPreset>(value);
}

std::span<const SchemaFamily> document_preset_schema_families() {
  static constexpr std::array kFamilies = {
      schema_family<DocumentSettings>("DocumentSettings"),
      schema_family<DocumentPreset>("DocumentPreset"),
  };
  return kFamilies;
}

}  // namespace av::engine
