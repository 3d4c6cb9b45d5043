#include "engine/prefs/color_settings.h"

#include "cms/transform.h"
#include "engine/prefs/pref_section_codecs.h"

namespace av::engine {

ColorSettings color_settings_default() { return ColorSettings{}; }

json::Value color_settings_to_json_value(const ColorSettings& settings) {
  return json::to_value(settings);
}

core::Result<ColorSettings, json::Error> color_settings_from_json_value(json::Value v) {
  return json::from_value_over<ColorSettings>(color_settings_default(), std::move(v));
}

std::uint8_t color_settings_intent(const ColorSettings& settings) {
  return cms::rendering_intent_from_name(settings.intent);
}

}  // namespace av::engine
