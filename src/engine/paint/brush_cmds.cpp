// The current brush and the brush presets of the session: read, set by
// preset, reset or patch, saved and deleted. These change no document.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/command_params.h"
#include "engine/paint/brush_patch.h"
#include "engine/paint/loose_field_internal.h"
#include "engine/paint/paint_rows.h"
#include "engine/paint/paint_state.h"
#include "engine/paint/stroke_params.h"
#include "engine/session.h"
#include "paint/presets.h"

namespace av::engine {

namespace {

json::Value brush_json(const BrushSettings& brush) { return brush_settings_to_json_value(brush); }

// "name": a text, trimmed, not blank.
CommandResult<std::string> param_preset_name(const json::Value& params, std::string_view id) {
  const json::Value* v = params.is_object() ? params.find("name") : nullptr;
  const std::string* text = v ? v->string_if() : nullptr;
  const std::string_view trimmed = text ? core::trim_unicode_space(*text) : std::string_view();
  if (trimmed.empty()) return core::Err{CommandError::invalid_params(id, "missing `name`")};
  return std::string(trimmed);
}

void session_store_brush_preset(Session& s, BrushPreset preset) {
  PaintState& state = s.state<PaintState>();
  for (BrushPreset& p : state.brush_presets) {
    if (core::ascii_iequals(p.name, preset.name)) {
      p = std::move(preset);
      ++state.brush_preset_revision;
      return;
    }
  }
  state.brush_presets.push_back(std::move(preset));
  ++state.brush_preset_revision;
}

struct NameParams {
  std::string name;
};

CommandResult<Done> read_name(const ParamContext& cx, std::string_view, NameParams& out) {
  AV_TRY_ASSIGN(out.name, param_preset_name(cx.params, cx.id));
  return Done{};
}

const auto kName = param_record<NameParams>(
    param::custom<NameParams>("name", ParamType::Text, read_name));

struct SaveParams {
  std::string name;
  json::Value brush;
};

CommandResult<Done> read_save_name(const ParamContext& cx, std::string_view, SaveParams& out) {
  AV_TRY_ASSIGN(out.name, param_preset_name(cx.params, cx.id));
  return Done{};
}

const auto kSave = param_record<SaveParams>(
    param::custom<SaveParams>("name", ParamType::Text, read_save_name),
    loose("brush", &SaveParams::brush).typed(ParamType::Json, std::nullopt, "current brush"));

struct ListParams {
  json::Value full;
};
const auto kList =
    param_record<ListParams>(loose("full", &ListParams::full).typed(ParamType::Bool, std::nullopt, "false"));

struct SetBrushParams {
  json::Value preset, reset;
};
const auto kSetBrush = param_record<SetBrushParams>(
    loose("preset", &SetBrushParams::preset).typed(ParamType::Text),
    loose("reset", &SetBrushParams::reset).typed(ParamType::Bool));

CommandResult<json::Value> cmd_brush_presets_list(Session& s, const ListParams& p) {
  const bool full = p.full.is_bool() && p.full.as_bool();
  json::Array list;
  for (const BrushPreset& preset : s.state<PaintState>().brush_presets) {
    json::Object o;
    o.insert_or_assign("name", json::Value(preset.name));
    o.insert_or_assign("builtin", json::Value(preset.builtin));
    o.insert_or_assign("size", json::Value(static_cast<double>(preset.brush.size)));
    o.insert_or_assign("hardness", json::Value(static_cast<double>(preset.brush.hardness)));
    const bool sampled = std::holds_alternative<GrayTile>(preset.brush.tip.shape);
    o.insert_or_assign("tip", json::Value(std::string(sampled ? "sampled" : "round")));
    if (full) o.insert_or_assign("brush", brush_json(preset.brush));
    list.push_back(json::Value(std::move(o)));
  }
  json::Object out;
  out.insert_or_assign("presets", json::Value(std::move(list)));
  return json::Value(std::move(out));
}

CommandResult<json::Value> cmd_brush_presets_save(Session& s, const SaveParams& p) {
  BrushSettings settings = s.state<PaintState>().brush;
  if (p.brush.is_object())
    AV_TRY_ASSIGN(settings, brush_settings_patch(settings, p.brush, "brush.presets.save"));
  session_store_brush_preset(s, BrushPreset{p.name, std::move(settings), false, {}});
  json::Object out;
  out.insert_or_assign("name", json::Value(p.name));
  out.insert_or_assign("count",
                       json::Value(static_cast<std::uint64_t>(s.state<PaintState>().brush_presets.size())));
  return json::Value(std::move(out));
}

CommandResult<json::Value> cmd_brush_presets_delete(Session& s, const NameParams& p) {
  PaintState& state = s.state<PaintState>();
  const std::size_t before = state.brush_presets.size();
  std::erase_if(state.brush_presets,
                [&](const BrushPreset& preset) { return core::ascii_iequals(preset.name, p.name); });
  if (state.brush_presets.size() == before)
    return core::Err{CommandError::invalid_params(
        "brush.presets.delete", fmt::format("no brush preset named `{}`", p.name))};
  ++state.brush_preset_revision;
  json::Object out;
  out.insert_or_assign("count", json::Value(static_cast<std::uint64_t>(state.brush_presets.size())));
  return json::Value(std::move(out));
}

CommandResult<json::Value> cmd_brush_get(Session& s, const NoParams&) {
  return brush_json(s.state<PaintState>().brush);
}

CommandResult<json::Value> cmd_tools_set_brush(Session& s, const SetBrushParams& p,
                                               const json::Value& params) {
  constexpr std::string_view kId = "tools.setBrush";
  const PaintState& state = s.state<PaintState>();
  BrushSettings b = state.brush;
  if (p.preset.is_string()) {
    const std::string& name = p.preset.as_string();
    const BrushPreset* preset = paint::brush_preset_find_by_name(state.brush_presets, name);
    if (!preset)
      return core::Err{
          CommandError::invalid_params(kId, fmt::format("no brush preset named `{}`", name))};
    b = paint::brush_settings_apply_preset(preset->brush, state.brush);
  }
  if (p.reset.is_bool() && p.reset.as_bool()) {
    b = BrushSettings{};
    b.smoothing.amount = 0.0f;
  }
  json::Value patch = params;
  if (patch.is_object()) {
    json::Object& o = patch.as_object();
    o.erase("preset");
    o.erase("reset");
    o.erase("coalesce");
    json::Value nested;
    if (o.take("brush", nested)) {
      AV_TRY_ASSIGN(b, brush_settings_patch(b, nested, kId));
      AV_TRY(check_brush_limits(b, kId));
    }
  }
  AV_TRY_ASSIGN(b, brush_settings_patch(b, patch, kId));
  AV_TRY(check_brush_limits(b, kId));
  s.state<PaintState>().brush = std::move(b);
  return brush_json(s.state<PaintState>().brush);
}

constexpr CommandFlags kBusyExempt = CommandFlags(CommandFlag::BusyExempt);

}  // namespace

std::vector<CommandRow> brush_preset_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row(CommandSpec{.id = "brush.presets.list",
                                         .label = "List Brush Presets",
                                         .grammar = R"({"full":bool=false})",
                                         .predicate = pred_always,
                                         .flags = kBusyExempt},
                             kList, cmd_brush_presets_list));
  rows.push_back(command_row(CommandSpec{.id = "brush.presets.save",
                                         .label = "Save Brush Preset",
                                         .grammar = R"({"name":string,"brush":{…BrushSettings}?=current brush})",
                                         .predicate = pred_always,
                                         .undoable = true,
                                         .flags = kBusyExempt},
                             kSave, cmd_brush_presets_save));
  rows.push_back(command_row(CommandSpec{.id = "brush.presets.delete",
                                         .label = "Delete Brush Preset",
                                         .grammar = R"({"name":string})",
                                         .predicate = pred_always,
                                         .undoable = true,
                                         .flags = kBusyExempt},
                             kName, cmd_brush_presets_delete));
  return rows;
}

std::vector<CommandRow> brush_tool_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row(CommandSpec{.id = "brush.get",
                                         .label = "Get Brush",
                                         .grammar = "{}",
                                         .predicate = pred_always},
                             kNoParams, cmd_brush_get));
  rows.push_back(command_row(
      CommandSpec{.id = "tools.setBrush",
                  .label = "Set Brush",
                  .grammar = R"({"preset":name?,"reset":bool?,…BrushSettings fields (camelCase, deep-merged)})",
                  .predicate = pred_always,
                  .undoable = true,
                  .flags = kBusyExempt},
      kSetBrush, cmd_tools_set_brush));
  return rows;
}

}  // namespace av::engine
