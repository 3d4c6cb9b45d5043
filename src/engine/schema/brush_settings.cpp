#include "engine/schema/brush_settings.h"

#include "engine/schema/brush_codecs.h"

namespace av::engine {

core::Result<BrushSettings, json::Error> brush_settings_from_json_value(json::Value v) {
  return json::from_value<BrushSettings>(std::move(v));
}

core::Result<BrushSettings, json::Error> brush_settings_from_json_text(std::string_view text) {
  return json::from_text<BrushSettings>(text);
}

json::Value brush_settings_to_json_value(const BrushSettings& brush) {
  return json::to_value(brush);
}

}  // namespace av::engine
