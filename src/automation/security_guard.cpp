// The command guard: which commands an automation client may run, judged
// from the command id and its parameters alone.

#include <array>

#include <fmt/format.h>

#include "automation/security.h"

namespace av::automation {

namespace {

constexpr std::array<std::string_view, 12> kAllowedFileCommands = {
    "file.new",
    "file.close",
    "file.closeAll",
    "file.closeOthers",
    "file.fileInfo",
    "file.newFromClipboard",
    "file.automate.fitImage",
    "file.automate.conditionalModeChange",
    "file.scripts.flattenAllMasks",
    "file.scripts.flattenAllLayerEffects",
    "file.scripts.deleteAllEmptyLayers",
    "file.export.exportPreferences",
};

constexpr std::array<std::string_view, 11> kAlwaysRefused = {
    "plugin.reload",
    "pattern.import",
    "pattern.export",
    "view.proofSetup",
    "edit.colorSettings",
    "measurementLog.export",
    "color.profileMismatch",
    "edit.presets.migratePresets",
    "layer.videoLayers.reloadFrame",
    "layer.videoLayers.replaceFootage",
    "layer.videoLayers.newVideoLayerFromFile",
};

constexpr std::array<std::string_view, 5> kProtectedSections = {
    "plugIns", "historyLog", "scriptEvents", "scratchDisks", "colorSettings"};

constexpr std::array<std::string_view, 8> kWorkingSpaceNames = {
    "working",     "default",    "workingRgb",   "workingCmyk",
    "workingGray", "working-rgb", "working-cmyk", "working-gray"};

// What a parameter row looks at.
enum class Test : std::uint8_t {
  ProtectedPreference,  // prefs.set
  PathWithoutData,      // "path" exists and "data" does not
  PathExists,           // "path" exists
  NonEmptyPath,         // "path" is a non-empty string
  NonEmptyFile,         // "file" is a non-empty string
  NonEmptyMapPath,      // "mapPath" is a non-empty string
  ProfileNameOrPath,    // "profile": a working-space name or path-like
  ProfilePath,          // "profile": path-like
};

struct ParamRow {
  std::string_view id;
  Test test;
};

constexpr ParamRow kParamRows[] = {
    {"prefs.set", Test::ProtectedPreference},
    {"plugin.install", Test::PathWithoutData},
    {"swatches.import", Test::PathWithoutData},
    {"brush.presets.importAbr", Test::PathWithoutData},
    {"gradient.presets.importGrd", Test::PathWithoutData},
    {"swatches.export", Test::PathExists},
    {"layer.exportAs", Test::NonEmptyPath},
    {"layer.quickExportAsPng", Test::NonEmptyPath},
    {"image.applyDataSet", Test::NonEmptyPath},
    {"layer.setAdjustment", Test::NonEmptyFile},
    {"image.adjustments.colorLookup", Test::NonEmptyFile},
    {"layer.newAdjustmentLayer.colorLookup", Test::NonEmptyFile},
    {"filter.distort.displace", Test::NonEmptyMapPath},
    {"edit.profileInfo", Test::ProfileNameOrPath},
    {"edit.assignProfile", Test::ProfileNameOrPath},
    {"edit.convertToProfile", Test::ProfileNameOrPath},
    {"view.gamutWarning", Test::ProfilePath},
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view s) {
  for (std::string_view x : list) {
    if (x == s) return true;
  }
  return false;
}

const json::Value* member(const json::Value& params, std::string_view key) {
  const json::Object* o = params.object_if();
  return o ? o->find(key) : nullptr;
}

bool non_empty_string(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v && v->is_string() && !v->as_string().empty();
}

bool is_path_like(std::string_view text) {
  if (text.find_first_of("/\\:") != std::string_view::npos) return true;
  if (text.size() < 4) return false;
  std::string tail(text.substr(text.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".icc" || tail == ".icm";
}

bool refused_by(Test test, const json::Value& params) {
  switch (test) {
    case Test::ProtectedPreference: {
      const json::Value* path = member(params, "path");
      if (path && path->is_string() && is_protected_preference_path(path->as_string()))
        return true;
      const json::Value* values = member(params, "values");
      if (const json::Object* o = values ? values->object_if() : nullptr) {
        for (const json::Member& m : *o) {
          if (is_protected_preference_path(m.key)) return true;
        }
      }
      return false;
    }
    case Test::PathWithoutData:
      return member(params, "path") && !member(params, "data");
    case Test::PathExists:
      return member(params, "path") != nullptr;
    case Test::NonEmptyPath:
      return non_empty_string(params, "path");
    case Test::NonEmptyFile:
      return non_empty_string(params, "file");
    case Test::NonEmptyMapPath:
      return non_empty_string(params, "mapPath");
    case Test::ProfileNameOrPath:
    case Test::ProfilePath: {
      const json::Value* p = member(params, "profile");
      if (!p || !p->is_string()) return false;
      const std::string& text = p->as_string();
      if (test == Test::ProfileNameOrPath && listed(kWorkingSpaceNames, text)) return true;
      return is_path_like(text);
    }
  }
  return false;
}

bool command_refused(std::string_view id, const json::Value& params) {
  if (id.starts_with("file.")) return !listed(kAllowedFileCommands, id);
  if (id.starts_with("layer.smartObjects."))
    return id != "layer.smartObjects.convertToSmartObject";
  if (listed(kAlwaysRefused, id)) return true;
  for (const ParamRow& row : kParamRows) {
    if (row.id == id) return refused_by(row.test, params);
  }
  return id.starts_with("image.mode.");
}

}  // namespace

std::string automation_refusal_message(std::string_view command_id) {
  return fmt::format(
      "automation command `{}` uses ambient filesystem paths and is disabled; use "
      "capability-scoped document methods",
      command_id);
}

bool is_protected_preference_path(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t dot = path.find('.', start);
    const std::string_view seg =
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!seg.empty()) return listed(kProtectedSections, seg);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;  // no segment at all
}

AutomationResult<core::Done> check_automation_command(std::string_view id,
                                                      const json::Value& params) {
  if (command_refused(id, params))
    return core::Err{AutomationError::rejected(automation_refusal_message(id))};
  return core::Done{};
}

engine::CommandResult<core::Done> automation_command_guard(std::string_view id,
                                                           const json::Value& params) {
  auto checked = check_automation_command(id, params);
  if (!checked.ok()) {
    return core::Err{
        engine::CommandError::failed(automation_error_display(checked.error()))};
  }
  return core::Done{};
}

}  // namespace av::automation
