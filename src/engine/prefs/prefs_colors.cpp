#include "engine/prefs/prefs_colors_internal.h"

#include <fmt/format.h>

#include "cms/builtin_profiles.h"
#include "cms/icc_profile.h"
#include "compose/blend_pixel.h"
#include "engine/prefs/prefs_state.h"
#include "engine/session.h"

namespace av::engine {

namespace {

std::string_view space_name(cms::ColorSpace space) {
  switch (space.kind()) {
    case cms::ColorSpace::Kind::Rgb:
      return "RGB";
    case cms::ColorSpace::Kind::Cmyk:
      return "CMYK";
    case cms::ColorSpace::Kind::Gray:
      return "Gray";
    case cms::ColorSpace::Kind::Lab:
      return "Lab";
    default:
      return "another colour model";
  }
}

// The colour model of a profile name the built-in table knows; none for
// other names (profiles installed or stored elsewhere are resolved where
// they are used).
std::optional<cms::ColorSpace> builtin_space(std::string_view name) {
  const auto row = cms::builtin_profile_from_name(name);
  if (!row) return std::nullopt;
  const auto profile = cms::builtin_profile(*row);
  if (!profile) return std::nullopt;
  return profile->color_space;
}

}  // namespace

PrefResult<core::Done> check_color_settings(const ColorSettings& c) {
  const struct {
    const std::string& name;
    cms::ColorSpace model;
  } working[] = {{c.working_rgb, cms::ColorSpace::Rgb},
                 {c.working_cmyk, cms::ColorSpace::Cmyk},
                 {c.working_gray, cms::ColorSpace::Gray}};
  for (const auto& w : working) {
    const auto space = builtin_space(w.name);
    if (space && !(*space == w.model))
      return core::Err{PrefError{fmt::format("working space `{}` is {}, not {}", w.name,
                                             space_name(*space), space_name(w.model))}};
  }
  if (c.monitor_profile != "auto") {
    const auto space = builtin_space(c.monitor_profile);
    if (space && !(*space == cms::ColorSpace::Rgb))
      return core::Err{PrefError{fmt::format("monitor profile `{}` is {}, not RGB",
                                             c.monitor_profile, space_name(*space))}};
  }
  if (c.intent != "perceptual" && c.intent != "relative" && c.intent != "saturation" &&
      c.intent != "absolute")
    return core::Err{PrefError{
        fmt::format("unknown intent `{}` (perceptual|relative|saturation|absolute)", c.intent)}};
  return core::Done{};
}

json::Value color_settings_view(const Session& session) {
  return color_settings_to_json_value(session.state<PrefsState>().color_settings);
}

json::Value color_settings_default_view() {
  return color_settings_to_json_value(color_settings_default());
}

PrefResult<core::Done> color_settings_replace(Session& session, std::string_view path,
                                              json::Value object) {
  auto read = color_settings_from_json_value(std::move(object));
  if (!read.ok())
    return core::Err{PrefError{
        fmt::format("invalid value for `{}`: {}", path, read.error().message())}};
  ColorSettings& stored = session.state<PrefsState>().color_settings;
  stored = std::move(read).value();
  return check_color_settings(stored);
}

void color_settings_reset(Session& session) {
  session.state<PrefsState>().color_settings = color_settings_default();
}

void color_settings_install_from(Session& session, const json::Value& value) {
  auto read = color_settings_from_json_value(value);
  session.state<PrefsState>().color_settings =
      read.ok() ? std::move(read).value() : color_settings_default();
}

void update_text_blend_gamma(const Session& session) {
  compose::set_text_gamma(session.state<PrefsState>().color_settings.blend_text_gamma);
}

}  // namespace av::engine
