// The document-preset commands: document.presets.list, .get, .save and
// .delete. None makes a document: get answers the parameters that file.new
// takes, and the caller runs file.new with them.

#include <cmath>

#include <fmt/format.h>

#include "core/utf8.h"

#include "engine/command_params.h"
#include "engine/document/document_presets.h"
#include "engine/document/document_rows.h"
#include "engine/session.h"
#include "engine/settings_revisions.h"
#include "json/error.h"

namespace av::engine {

namespace {

// "name": a text that is not blank; kept trimmed.
struct PresetNameParams {
  std::string name;
};

CommandResult<Done> read_preset_name(const ParamContext& cx, std::string_view key,
                                     PresetNameParams& out) {
  const json::Value* v = cx.params.find(key);
  const std::string* text = v ? v->string_if() : nullptr;
  const std::string_view trimmed = text ? core::trim_unicode_space(*text) : std::string_view();
  if (trimmed.empty())
    return core::Err{CommandError::invalid_params(cx.id, fmt::format("missing `{}`", key))};
  out.name = std::string(trimmed);
  return Done{};
}

const auto kPresetName = param_record<PresetNameParams>(
    param::custom<PresetNameParams>("name", ParamType::Text, read_preset_name));

struct PresetSaveParams {
  std::string name;
  json::Value settings;  // as given; must be an object
};

CommandResult<Done> read_save_name(const ParamContext& cx, std::string_view key,
                                   PresetSaveParams& out) {
  PresetNameParams p;
  AV_TRY(read_preset_name(cx, key, p));
  out.name = std::move(p.name);
  return Done{};
}

const auto kPresetSave = param_record<PresetSaveParams>(
    param::custom<PresetSaveParams>("name", ParamType::Text, read_save_name),
    param::value("settings", &PresetSaveParams::settings));

std::vector<DocumentPreset>& presets_of(Session& s) {
  return s.state<DocumentPresetsState>().presets;
}

void count_change(Session& s) {
  SettingsRevisions& r = s.state<SettingsRevisions>();
  ++r.presets;
  ++r.prefs;
}

CommandResult<json::Value> cmd_presets_list(Session& s, const NoParams&) {
  return json::Value(
      json::Object{{"presets", document_presets_to_json_value(presets_of(s))}});
}

CommandResult<json::Value> cmd_presets_get(Session& s, const PresetNameParams& p) {
  const auto& presets = presets_of(s);
  const auto at = find_document_preset(presets, p.name);
  if (!at)
    return core::Err{
        CommandError::invalid_params("document.presets.get", "No such document preset")};
  const DocumentPreset& preset = presets[*at];
  return json::Value(json::Object{{"preset", document_preset_to_json_value(preset)},
                                  {"params", document_settings_to_new_params(preset.settings)}});
}

// "width" / "height" of saved settings: a finite number within 1..300000
// before rounding, stored rounded half away from zero.
bool normalize_side(json::Object& settings, std::string_view key) {
  json::Value* v = settings.find(key);
  if (!v || !v->is_number()) return false;
  const double n = v->number_to_f64();
  if (!std::isfinite(n) || n < 1.0 || n > static_cast<double>(kMaxPresetDimension)) return false;
  *v = json::Value(static_cast<std::uint64_t>(std::round(n)));
  return true;
}

CommandResult<json::Value> cmd_presets_save(Session& s, const PresetSaveParams& p) {
  constexpr std::string_view kId = "document.presets.save";
  const auto refuse = [&](std::string message) {
    return core::Err{CommandError::invalid_params(kId, std::move(message))};
  };
  auto& presets = presets_of(s);
  const std::optional<std::string> name = normalize_preset_name(p.name);
  if (!name) return refuse(std::string(kPresetNameMessage));
  if (find_document_preset(presets, *name))
    return refuse(fmt::format("A preset named \"{}\" already exists; choose another name", *name));
  if (presets.size() >= kMaxDocumentPresets)
    return refuse(fmt::format("At most {} document presets can be saved", kMaxDocumentPresets));
  if (!p.settings.is_object()) return refuse("`settings` must be an object");
  json::Object settings = p.settings.as_object();
  const std::pair<std::string_view, json::Value> defaults[] = {
      {"background", json::Value("white")}, {"depth", json::Value(8u)},
      {"mode", json::Value("rgb")},         {"resolution", json::Value(72.0)},
      {"resolutionUnit", json::Value("in")}, {"unit", json::Value("px")},
  };
  for (const auto& [key, value] : defaults)
    if (!settings.contains(key)) settings.insert_or_assign(std::string(key), value);
  for (std::string_view side : {std::string_view("width"), std::string_view("height")}) {
    if (!normalize_side(settings, side))
      return refuse(fmt::format("`{}` must be within 1..={} pixels", side, kMaxPresetDimension));
  }
  if (json::Value* mode = settings.find("mode"); mode && mode->is_string() &&
                                                  mode->as_string() == "grayscale")
    *mode = json::Value("gray");
  if (const json::Value* bg = settings.find("background");
      bg && bg->is_string() && bg->as_string() == "backgroundColor") {
    std::array<float, 3> rgb{};
    AV_TRY_ASSIGN(rgb, read_background_color_param(settings.find("backgroundColor"),
                                                   {s.background[0], s.background[1],
                                                    s.background[2]},
                                                   kId));
    settings.insert_or_assign("backgroundColor",
                              json::Value(json::Array{json::Value(rgb[0]), json::Value(rgb[1]),
                                                      json::Value(rgb[2])}));
  }
  auto read = document_settings_from_json_value(json::Value(std::move(settings)));
  if (!read.ok()) return refuse("invalid settings: " + read.error().message());
  if (auto checked = check_document_settings(*read); !checked.ok())
    return refuse(document_preset_error_text(checked.error()));
  presets.push_back(DocumentPreset{*name, std::move(read).value()});
  count_change(s);
  return json::Value(json::Object{{"preset", document_preset_to_json_value(presets.back())}});
}

CommandResult<json::Value> cmd_presets_delete(Session& s, const PresetNameParams& p) {
  auto& presets = presets_of(s);
  const auto at = find_document_preset(presets, p.name);
  if (!at)
    return core::Err{
        CommandError::invalid_params("document.presets.delete", "No such document preset")};
  presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(*at));
  count_change(s);
  return json::Value(json::Object{{"deleted", json::Value(p.name)}});
}

}  // namespace

CommandRow document_presets_list_row() {
  return command_row(CommandSpec{.id = "document.presets.list",
                                 .label = "List Document Presets",
                                 .grammar = "{}",
                                 .predicate = pred_always},
                     kNoParams, cmd_presets_list);
}

CommandRow document_presets_get_row() {
  return command_row(
      CommandSpec{.id = "document.presets.get",
                  .label = "Get Document Preset",
                  .grammar = R"({"name":str} -> {preset,params} (params for file.new; no document is created))",
                  .predicate = pred_always},
      kPresetName, cmd_presets_get);
}

CommandRow document_presets_save_row() {
  return command_row(
      CommandSpec{
          .id = "document.presets.save",
          .label = "Save Document Preset",
          .grammar =
              "{\"name\":str (trimmed, ASCII case-insensitive unique, 1..255 characters),"
              "\"settings\":{\"width\":px,\"height\":px,\"resolution\":ppi=72,"
              "\"mode\":\"rgb|gray|cmyk|lab\"=\"rgb\",\"depth\":8|16|32=8,"
              "\"background\":\"white|black|transparent|backgroundColor|#rrggbb\"=\"white\","
              "\"backgroundColor\":[r,g,b]?,\"unit\":\"px|in|cm|mm|pt|pica\"=\"px\","
              "\"resolutionUnit\":\"in|cm\"=\"in\"}}",
          .predicate = pred_always,
          .undoable = true},
      kPresetSave, cmd_presets_save);
}

CommandRow document_presets_delete_row() {
  return command_row(CommandSpec{.id = "document.presets.delete",
                                 .label = "Delete Document Preset",
                                 .grammar = R"({"name":str})",
                                 .predicate = pred_always,
                                 .undoable = true},
                     kPresetName, cmd_presets_delete);
}

}  // namespace av::engine
