#include "engine/document/document_presets.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "engine/params.h"
#include "json/value.h"

namespace av::engine {

namespace {

bool known_mode(std::string_view name) {
  return name == "rgb" || name == "gray" || name == "grayscale" || name == "cmyk" || name == "lab";
}

bool in_range(std::uint32_t v) {
  return v >= 1 && v <= kMaxPresetDimension;
}

}  // namespace

json::Value document_preset_to_json(const DocumentPresetSettings& s) {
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

core::Result<core::Done, DocumentPresetError> validate_document_preset(
    const DocumentPresetSettings& s) {
  if (!in_range(s.width) || !in_range(s.height)) return core::Err{DocumentPresetError::Size};
  if (!std::isfinite(s.resolution) || s.resolution < 1.0f || s.resolution > kMaxPresetResolution) {
    return core::Err{DocumentPresetError::Resolution};
  }
  if (!known_mode(s.mode) || (s.depth != 8 && s.depth != 16 && s.depth != 32)) {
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

}  // namespace av::engine
