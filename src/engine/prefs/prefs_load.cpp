#include "engine/prefs/prefs_load.h"

#include "engine/document/document_presets.h"
#include "engine/prefs/prefs_colors_internal.h"
#include "engine/prefs/prefs_values.h"
#include "engine/schema/persisted_presets.h"
#include "engine/session.h"
#include "engine/settings_revisions.h"
#include "json/error.h"
#include "json/reader.h"

namespace av::engine {

namespace {

std::vector<DocumentPreset> filtered_document_presets(const json::Value& value) {
  std::vector<DocumentPreset> out;
  const json::Array* items = value.array_if();
  if (!items) return out;
  const std::size_t count = std::min(items->size(), kMaxDocumentPresets);
  for (std::size_t i = 0; i < count; ++i) {
    auto read = document_preset_from_json_value((*items)[i]);
    if (!read.ok()) continue;
    DocumentPreset preset = std::move(read).value();
    auto name = normalize_preset_name(preset.name);
    if (!name) continue;
    if (!check_document_settings(preset.settings).ok()) continue;
    if (find_document_preset(out, *name)) continue;
    preset.name = std::move(*name);
    if (preset.settings.mode == "grayscale") preset.settings.mode = "gray";
    out.push_back(std::move(preset));
  }
  return out;
}

}  // namespace

void load_persisted_presets(Session& session, const json::Value& value) {
  // The library loads whole or not at all: a member that does not read as
  // its records leaves every collection and the counter as they were.
  auto read = persisted_from_json_value(value);
  if (!read.ok()) return;
  const Persisted library = std::move(read).value();
  // The session keeps only the document presets of the library so far; the
  // other collections join when their families do.
  if (library.documents && !library.documents->is_null())
    session.state<DocumentPresetsState>().presets = filtered_document_presets(*library.documents);
  ++session.state<SettingsRevisions>().presets;
}

PrefResult<core::Done> load_preferences_document(Session& session, std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed.ok()) return core::Err{PrefError{"preferences: " + parsed.error().text()}};
  json::Value document = std::move(parsed).value();
  json::Value colors, presets;
  bool has_colors = false, has_presets = false;
  if (json::Object* o = document.object_if()) {
    has_colors = o->take("colorSettings", colors);
    has_presets = o->take("presets", presets);
  }
  auto prefs = preferences_from_json_value(std::move(document));
  if (!prefs.ok()) return core::Err{PrefError{"preferences: " + prefs.error().text()}};
  if (has_colors) {
    color_settings_install_from(session, colors);
    update_text_blend_gamma(session);
  }
  bump_prefs_revision(session);
  session_prefs(session) = std::move(prefs).value();
  if (has_presets) load_persisted_presets(session, presets);
  prefs_apply_to_session(session);
  return core::Done{};
}

}  // namespace av::engine
