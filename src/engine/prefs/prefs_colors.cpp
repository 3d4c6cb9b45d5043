#include "engine/prefs/prefs_colors_internal.h"

namespace av::engine {

// The colour settings record is not part of the session yet: the view has
// none, and changing them is refused rather than pretended.

std::optional<json::Value> color_settings_view(const Session&) {
  return std::nullopt;
}

std::optional<json::Value> color_settings_default_view() {
  return std::nullopt;
}

PrefResult<core::Done> color_settings_replace(Session&, std::string_view, json::Value) {
  return core::Err{PrefError{"`colorSettings` is not available yet"}};
}

void color_settings_reset(Session&) {}

void color_settings_install_from(Session&, const json::Value&) {}

void update_text_blend_gamma(const Session&) {}

}  // namespace av::engine
