#include "engine/prefs/prefs_values.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "compose/fx_cache.h"
#include "core/utf8.h"
#include "engine/document/document_presets.h"
#include "engine/history.h"
#include "engine/prefs/plugin_folder_scan.h"
#include "engine/prefs/prefs_colors_internal.h"
#include "engine/prefs/shortcut_text.h"
#include "engine/session.h"
#include "engine/settings_revisions.h"

namespace av::engine {

namespace {

constexpr std::string_view kSections[] = {
    "general",      "interface",           "workspace",      "tools",
    "historyLog",   "fileHandling",        "export",         "performance",
    "scratchDisks", "cursors",             "transparencyAndGamut", "unitsAndRulers",
    "guidesGridAndSlices", "plugIns",      "type",           "enhancedControls",
    "rawDefaults",  "integrations",
};

bool object_mode_path(std::string_view path) {
  if (path.empty() || path == "menus" || path == "toolbar" || path == "shortcuts") return true;
  return std::find(std::begin(kSections), std::end(kSections), path) != std::end(kSections);
}

// Numbers in messages: shortest form, whole numbers without a fraction.
std::string number_text(double v) {
  return fmt::format("{}", v);
}

template <typename E>
std::span<const std::string_view> names_of() {
  return json::EnumTraits<E>::names;
}

std::string joined(std::span<const std::string_view> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += '|';
    out += names[i];
  }
  return out;
}

PrefError refuse(std::string text) {
  return PrefError{std::move(text)};
}

bool valid_language(const json::Value& v) {
  const std::string* s = v.string_if();
  if (!s || s->empty() || s->size() > 16) return false;
  return std::all_of(s->begin(), s->end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Writes the value at the path of the prefs' view and reads the view back.
PrefResult<Preferences> written_back(const Preferences& prefs, std::string_view path,
                                     json::Value value) {
  json::Value view = prefs_to_json_value(prefs);
  AV_TRY(pref_json_assign(view, path, std::move(value)));
  auto read = preferences_from_json_value(std::move(view));
  if (!read.ok())
    return core::Err{refuse(fmt::format("invalid value for `{}`: {}", path, read.error().message()))};
  return std::move(read).value();
}

}  // namespace

Preferences& session_prefs(Session& session) {
  return session.state<PrefsState>().prefs;
}

const Preferences& session_prefs(const Session& session) {
  return session.state<PrefsState>().prefs;
}

void bump_prefs_revision(Session& session) {
  ++session.state<SettingsRevisions>().prefs;
}

// ---- JSON views -------------------------------------------------------------------

json::Value prefs_saved_document(const Session& session) {
  json::Object presets;
  presets.insert_or_assign(
      "documents", document_presets_to_json_value(session.state<DocumentPresetsState>().presets));
  return prefs_color_settings_value(session, json::Value(std::move(presets)));
}

std::optional<json::Value> prefs_value_at_path(const Preferences& prefs, std::string_view path) {
  const json::Value view = prefs_to_json_value(prefs);
  if (const json::Value* v = pref_json_lookup(view, path)) return *v;
  return std::nullopt;
}

// ---- validation tables ------------------------------------------------------------

std::optional<std::pair<double, double>> pref_numeric_range(std::string_view path) {
  struct Range {
    std::string_view path;
    double min, max;
  };
  static constexpr Range kRanges[] = {
      {"performance.memoryUsageMb", 256, 1048576},
      {"performance.historyStates", 1, 1000},
      {"performance.cacheLevels", 1, 8},
      {"performance.cacheTileSize", 256, 16384},
      {"performance.effectCacheMb", 16, 65536},
      {"fileHandling.autosaveMinutes", 1, 240},
      {"fileHandling.recentFileCount", 0, 100},
      {"export.jpegQuality", 1, 100},
      {"export.webpQuality", 1, 100},
      {"transparencyAndGamut.gamutWarningOpacity", 1, 100},
      {"unitsAndRulers.columnWidth", 0, 10000},
      {"unitsAndRulers.gutter", 0, 10000},
      {"unitsAndRulers.printResolution", 1, 10000},
      {"unitsAndRulers.screenResolution", 1, 10000},
      {"guidesGridAndSlices.gridlineEvery", 0.001, 10000},
      {"guidesGridAndSlices.subdivisions", 1, 100},
      {"rawDefaults.resolution", 1, 10000},
      {"type.recentFonts", 0, 50},
      {"integrations.controlPort", 0, 65535},
  };
  for (const Range& r : kRanges)
    if (r.path == path) return std::pair{r.min, r.max};
  return std::nullopt;
}

std::span<const std::string_view> pref_enum_choices(std::string_view path) {
  struct Choices {
    std::string_view path;
    std::span<const std::string_view> names;
  };
  // The names are those the file's readers take (one table per enumeration).
  static const Choices kChoices[] = {
      {"general.colorPicker", names_of<ColorPickerKind>()},
      {"general.imageInterpolation", names_of<ImageInterpolation>()},
      {"interface.theme", names_of<InterfaceTheme>()},
      {"interface.canvasColor", names_of<CanvasColor>()},
      {"interface.canvasBorder", names_of<CanvasBorder>()},
      {"interface.uiScale", names_of<UiScale>()},
      {"interface.uiFontSize", names_of<UiFontSize>()},
      {"tools.rightClickWithPaintingTools", names_of<RightClickAction>()},
      {"historyLog.destination", names_of<HistoryLogDestination>()},
      {"historyLog.detail", names_of<HistoryLogDetail>()},
      {"fileHandling.imagePreviews", names_of<SavePolicy>()},
      {"fileHandling.maximizePsdCompatibility", names_of<SavePolicy>()},
      {"export.quickExportFormat", names_of<QuickExportFormat>()},
      {"export.quickExportLocation", names_of<QuickExportLocation>()},
      {"export.metadata", names_of<ExportMetadata>()},
      {"performance.renderingMode", names_of<RenderingMode>()},
      {"performance.gpuBackend", names_of<GpuBackend>()},
      {"performance.linuxDisplayServer", names_of<LinuxDisplayServer>()},
      {"cursors.painting", names_of<PaintingCursor>()},
      {"cursors.other", names_of<OtherCursor>()},
      {"transparencyAndGamut.gridSize", names_of<TransparencyGridSize>()},
      {"transparencyAndGamut.gridColors", names_of<TransparencyGridColors>()},
      {"unitsAndRulers.rulers", names_of<RulerUnit>()},
      {"unitsAndRulers.typeUnits", names_of<TypeUnit>()},
      {"unitsAndRulers.pointSize", names_of<PointSize>()},
      {"guidesGridAndSlices.guideStyle", names_of<GuideLineStyle>()},
      {"guidesGridAndSlices.gridStyle", names_of<GuideLineStyle>()},
      {"guidesGridAndSlices.gridUnit", names_of<RulerUnit>()},
      {"type.textEngine", names_of<TextEngine>()},
      {"type.fontPreview", names_of<FontPreviewSize>()},
      {"rawDefaults.colorSpace", names_of<RawColorSpace>()},
      {"rawDefaults.bitDepth", names_of<RawBitDepth>()},
      {"rawDefaults.sharpenFor", names_of<SharpenFor>()},
  };
  for (const Choices& c : kChoices)
    if (c.path == path) return c.names;
  return {};
}

bool pref_is_color_key(std::string_view path) {
  if (!pref_enum_choices(path).empty()) return false;
  if (path.starts_with("shortcuts.") || path.starts_with("menus.")) return false;
  const std::size_t dot = path.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::string_view kColorKeys[] = {
      "gridColor",  "guideColor",        "sliceColor",        "customDark",       "customLight",
      "smartGuideColor", "canvasCustomColor", "brushPreviewColor", "gamutWarningColor",
  };
  return std::find(std::begin(kColorKeys), std::end(kColorKeys), last) != std::end(kColorKeys);
}

std::optional<std::array<std::uint8_t, 3>> engine_parse_hex_rgb(std::string_view text) {
  std::string_view s = core::trim_unicode_space(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6) return std::nullopt;
  // Bytes 2 and 4 must start characters.
  for (std::size_t at : {std::size_t(2), std::size_t(4)})
    if ((static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) return std::nullopt;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::string_view piece = s.substr(i * 2, 2);
    if (piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : piece) {
      unsigned d = 0;
      if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      v = v * 16 + d;
    }
    rgb[i] = static_cast<std::uint8_t>(v);
  }
  return rgb;
}

// ---- changes ----------------------------------------------------------------------

PrefResult<core::Done> prefs_set_key(Preferences& prefs, std::string_view path,
                                     const json::Value& given) {
  json::Value value = given;
  const bool shortcut = path.starts_with("shortcuts.");
  if (shortcut) {
    const std::string id(path.substr(std::string_view("shortcuts.").size()));
    if (value.is_null()) {
      prefs.shortcuts.erase(id);
      return core::Done{};
    }
    if (value.is_string() && !value.as_string().empty()) {
      auto normal = shortcut_text_normalize(value.as_string());
      if (!normal)
        return core::Err{refuse(fmt::format("`{}` is not a valid shortcut", value.as_string()))};
      value = json::Value(std::move(*normal));
    }
  }
  const bool unset_rendering_mode = path == "performance.renderingMode" && value.is_null();
  if (!unset_rendering_mode) {
    if (const auto choices = pref_enum_choices(path); !choices.empty()) {
      if (!value.is_string())
        return core::Err{refuse(fmt::format("`{}` must be one of {}", path, joined(choices)))};
      if (std::find(choices.begin(), choices.end(), value.as_string()) == choices.end())
        return core::Err{refuse(fmt::format("`{}` must be one of {} (got `{}`)", path,
                                            joined(choices), value.as_string()))};
    }
    if (path == "interface.language" && !valid_language(value))
      return core::Err{refuse(
          "`interface.language` must be `auto` or a language code such as `en` or `ja`")};
    if (const auto range = pref_numeric_range(path)) {
      if (!value.is_number()) return core::Err{refuse(fmt::format("`{}` must be a number", path))};
      const double n = value.number_to_f64();
      if (!(n >= range->first && n <= range->second))
        return core::Err{refuse(fmt::format("`{}` must be within {}..{} (got {})", path,
                                            number_text(range->first),
                                            number_text(range->second), number_text(n)))};
    }
    if (pref_is_color_key(path) &&
        !(value.is_string() && engine_parse_hex_rgb(value.as_string())))
      return core::Err{refuse(fmt::format("`{}` must be a #rrggbb colour", path))};
    if (shortcut && !value.is_string())
      return core::Err{refuse(fmt::format("shortcut for `{}` must be a string",
                                          path.substr(std::string_view("shortcuts.").size())))};
  }
  Preferences next;
  AV_TRY_ASSIGN(next, written_back(prefs, path, std::move(value)));
  prefs = std::move(next);
  return core::Done{};
}

PrefResult<core::Done> prefs_set_path(Session& session, std::string_view path,
                                      const json::Value& value) {
  constexpr std::string_view kColors = "colorSettings";
  if (path.starts_with(kColors)) {
    std::string_view inner = path.substr(kColors.size());
    while (!inner.empty() && inner.front() == '.') inner.remove_prefix(1);
    json::Value object;
    if (inner.empty()) {
      object = value;
    } else {
      object = color_settings_view(session);
      AV_TRY(pref_json_assign(object, inner, value));
    }
    AV_TRY(color_settings_replace(session, path, std::move(object)));
    bump_prefs_revision(session);
    return core::Done{};
  }
  if (object_mode_path(path)) {
    const json::Object* members = value.object_if();
    if (!members) return core::Err{refuse(fmt::format("`{}` needs an object", path))};
    Preferences copy = session_prefs(session);
    for (const auto& [name, member] : *members) {
      const std::string sub = path.empty() ? name : fmt::format("{}.{}", path, name);
      if (path.empty() && name == kColors) {
        AV_TRY(prefs_set_path(session, kColors, member));
        continue;
      }
      const json::Object* inner = member.object_if();
      if (inner && !std::string_view(sub).starts_with("shortcuts") &&
          !std::string_view(sub).ends_with(".colors")) {
        const auto current = prefs_value_at_path(copy, sub);
        if (current && current->is_object()) {
          for (const auto& [key, v] : *inner) AV_TRY(prefs_set_key(copy, sub + "." + key, v));
          continue;
        }
      }
      AV_TRY(prefs_set_key(copy, sub, member));
    }
    bump_prefs_revision(session);
    session_prefs(session) = std::move(copy);
    return core::Done{};
  }
  Preferences copy = session_prefs(session);
  AV_TRY(prefs_set_key(copy, path, value));
  bump_prefs_revision(session);
  session_prefs(session) = std::move(copy);
  return core::Done{};
}

PrefResult<core::Done> prefs_reset_path(Preferences& prefs,
                                        std::optional<std::string_view> path) {
  if (!path || path->empty()) {
    prefs = preferences_default();
    return core::Done{};
  }
  if (path->starts_with("shortcuts.")) {
    prefs.shortcuts.erase(std::string(path->substr(std::string_view("shortcuts.").size())));
    return core::Done{};
  }
  if (path->starts_with("menus.colors.")) {
    prefs.menus.colors.erase(std::string(path->substr(std::string_view("menus.colors.").size())));
    return core::Done{};
  }
  auto value = prefs_value_at_path(preferences_default(), *path);
  if (!value) return core::Err{refuse(fmt::format("unknown preference `{}`", *path))};
  if (*path == "shortcuts") {
    prefs.shortcuts.clear();
    return core::Done{};
  }
  json::Value view = prefs_to_json_value(prefs);
  AV_TRY(pref_json_assign(view, *path, std::move(*value)));
  auto read = preferences_from_json_value(std::move(view));
  if (!read.ok()) return core::Err{refuse(read.error().message())};
  prefs = std::move(read).value();
  return core::Done{};
}

void prefs_apply_to_session(Session& session) {
  const Preferences& prefs = session_prefs(session);
  const Performance& perf = prefs.performance;
  session.preferences.history_states = perf.history_states;
  session.preferences.memory_usage_mb = perf.memory_usage_mb;
  const std::uint32_t states = std::max<std::uint32_t>(perf.history_states, 1);
  for (OpenDocument& entry : session.documents) {
    entry.history.max_states = states;
    entry.history.memory_budget = static_cast<std::uint64_t>(perf.memory_usage_mb) << 20;
    if (entry.document) history_trim_to_memory_budget(entry.history, *entry.document);
  }
  compose::set_effect_cache_budget(
      std::max<std::uint64_t>(static_cast<std::uint64_t>(perf.effect_cache_mb) << 20, 1u << 20));
  const std::string_view folder =
      core::trim_unicode_space(prefs.plug_ins.additional_plugins_folder);
  if (prefs.plug_ins.use_additional_plugins_folder && !folder.empty())
    plugin_folder_scan_if_changed(folder);
}

}  // namespace av::engine
