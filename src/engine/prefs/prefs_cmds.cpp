// The preference commands: prefs.get / set / reset (every preference and the
// colour settings by dotted path), the Edit > Preferences section rows, and
// the keyboard-shortcut, menu and toolbar customisation.

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include <fmt/format.h>

#include "core/ascii.h"
#include "engine/command_params.h"
#include "engine/param_lists.h"
#include "engine/prefs/prefs_colors_internal.h"
#include "engine/prefs/prefs_rows.h"
#include "engine/prefs/prefs_values.h"
#include "engine/prefs/shortcut_text.h"
#include "engine/runner.h"
#include "engine/session.h"

namespace av::engine {

using core::ascii_lower;

namespace {

CommandError invalid(std::string_view id, std::string message) {
  return CommandError::invalid_params(id, std::move(message));
}

// ---- prefs.get, prefs.set, prefs.reset ------------------------------------------------

// A key kept as given, null included, with whether it was there at all.
struct GivenValue {
  bool present = false;
  json::Value value;
};

template <typename P, GivenValue P::*Member>
CommandResult<Done> read_given(const ParamContext& cx, std::string_view key, P& out) {
  if (const json::Value* v = cx.params.find(key)) out.*Member = GivenValue{true, *v};
  return Done{};
}

struct PrefsGetParams {
  GivenValue path;
};
const auto kPrefsGet = param_record<PrefsGetParams>(
    param::custom<PrefsGetParams>("path", ParamType::Text,
                                  read_given<PrefsGetParams, &PrefsGetParams::path>)
        .with_default("everything"));

struct PrefsSetParams {
  GivenValue path, value, values;
};
const auto kPrefsSet = param_record<PrefsSetParams>(
    param::custom<PrefsSetParams>("path", ParamType::Text,
                                  read_given<PrefsSetParams, &PrefsSetParams::path>),
    param::custom<PrefsSetParams>("value", ParamType::Json,
                                  read_given<PrefsSetParams, &PrefsSetParams::value>),
    param::custom<PrefsSetParams>("values", ParamType::Json,
                                  read_given<PrefsSetParams, &PrefsSetParams::values>));

struct PrefsResetParams {
  GivenValue path, section;
};
const auto kPrefsReset = param_record<PrefsResetParams>(
    param::custom<PrefsResetParams>("path", ParamType::Text,
                                    read_given<PrefsResetParams, &PrefsResetParams::path>)
        .with_default("everything"),
    param::custom<PrefsResetParams>("section", ParamType::Text,
                                    read_given<PrefsResetParams, &PrefsResetParams::section>));

void after_prefs_change(Session& s) {
  update_text_blend_gamma(s);
  prefs_apply_to_session(s);
}

CommandResult<json::Value> prefs_get_at(const Session& s, std::string_view id,
                                        std::string_view path) {
  const json::Value view = prefs_json_with_colors(s);
  const json::Value* found = pref_json_lookup(view, path);
  if (!found) return core::Err{invalid(id, fmt::format("unknown preference `{}`", path))};
  return *found;
}

CommandResult<json::Value> cmd_prefs_get(Session& s, const PrefsGetParams& p) {
  const std::string* path = p.path.value.string_if();
  return prefs_get_at(s, "prefs.get", path ? *path : std::string());
}

CommandResult<json::Value> cmd_prefs_set(Session& s, const PrefsSetParams& p) {
  constexpr std::string_view kId = "prefs.set";
  std::vector<std::pair<std::string, json::Value>> changes;
  if (const std::string* path = p.path.value.string_if()) {
    if (!p.value.present) return core::Err{invalid(kId, "missing `value`")};
    changes.emplace_back(*path, p.value.value);
  }
  if (const json::Object* values = p.values.value.object_if()) {
    for (const auto& [path, value] : *values) changes.emplace_back(path, value);
  }
  if (changes.empty())
    return core::Err{
        invalid(kId, "give `path` and `value`, or `values: {path: value, \u2026}`")};
  const PrefsState before = s.state<PrefsState>();
  for (const auto& [path, value] : changes) {
    auto applied = prefs_set_path(s, path, value);
    if (!applied.ok()) {
      s.state<PrefsState>() = before;
      bump_prefs_revision(s);
      return core::Err{invalid(kId, applied.error().message)};
    }
  }
  after_prefs_change(s);
  const json::Value view = prefs_json_with_colors(s);
  json::Object out;
  for (const auto& [path, value] : changes) {
    const json::Value* now = pref_json_lookup(view, path);
    out.insert_or_assign(path, now ? *now : json::Value());
  }
  return json::Value(std::move(out));
}

CommandResult<json::Value> cmd_prefs_reset(Session& s, const PrefsResetParams& p) {
  constexpr std::string_view kId = "prefs.reset";
  std::optional<std::string> target;  // none: everything
  if (p.path.present) {
    if (const std::string* t = p.path.value.string_if()) target = *t;
  } else if (const std::string* t = p.section.value.string_if()) {
    target = *t;
  }
  constexpr std::string_view kColors = "colorSettings";
  if (!target) {
    color_settings_reset(s);
    bump_prefs_revision(s);
    session_prefs(s) = preferences_default();
    prefs_apply_to_session(s);
  } else if (*target == kColors) {
    color_settings_reset(s);
  } else if (target->starts_with("colorSettings.")) {
    const json::Value defaults = color_settings_default_view();
    const json::Value* value =
        pref_json_lookup(defaults, std::string_view(*target).substr(kColors.size() + 1));
    if (!value) return core::Err{invalid(kId, fmt::format("unknown preference `{}`", *target))};
    auto applied = prefs_set_path(s, *target, *value);
    if (!applied.ok()) return core::Err{invalid(kId, applied.error().message)};
  } else {
    Preferences copy = session_prefs(s);
    auto reset = prefs_reset_path(copy, *target);
    if (!reset.ok()) return core::Err{invalid(kId, reset.error().message)};
    bump_prefs_revision(s);
    session_prefs(s) = std::move(copy);
    prefs_apply_to_session(s);
  }
  bump_prefs_revision(s);
  after_prefs_change(s);
  if (target && (target->starts_with("shortcuts.") || target->starts_with("menus.colors.")))
    return json::Value();
  return prefs_get_at(s, kId, target.value_or(std::string()));
}

// ---- the section rows -------------------------------------------------------------------

struct SectionEntry {
  std::string_view section;
  std::string_view title;
  std::string_view label;
};
constexpr SectionEntry kSectionTable[] = {
    {"general", "General", "General\u2026"},
    {"interface", "Interface", "Interface\u2026"},
    {"workspace", "Workspace", "Workspace\u2026"},
    {"tools", "Tools", "Tools\u2026"},
    {"historyLog", "History Log", "History Log\u2026"},
    {"fileHandling", "File Handling", "File Handling\u2026"},
    {"export", "Export", "Export\u2026"},
    {"performance", "Performance", "Performance\u2026"},
    {"scratchDisks", "Scratch Disks", "Scratch Disks\u2026"},
    {"cursors", "Cursors", "Cursors\u2026"},
    {"transparencyAndGamut", "Transparency & Gamut", "Transparency & Gamut\u2026"},
    {"unitsAndRulers", "Units & Rulers", "Units & Rulers\u2026"},
    {"guidesGridAndSlices", "Guides, Grid & Slices", "Guides, Grid & Slices\u2026"},
    {"plugIns", "Plug-ins", "Plug-ins\u2026"},
    {"type", "Type", "Type\u2026"},
    {"enhancedControls", "Enhanced Controls", "Enhanced Controls\u2026"},
    {"rawDefaults", "Raw Develop Defaults", "Raw Develop\u2026"},
    {"integrations", "Integrations", "Integrations\u2026"},
};

// Shared by the eighteen rows: {"section", "title", "value"} of the section
// named by "__section".
json::Value preferences_section_command(const Session& s, const json::Value& params) {
  const json::Value* name = params.find("__section");
  const std::string section = name && name->is_string() ? name->as_string() : std::string();
  std::string_view title;
  for (const SectionEntry& e : kSectionTable)
    if (e.section == section) title = e.title;
  return json::Value(json::Object{
      {"section", json::Value(section)},
      {"title", json::Value(title)},
      {"value", prefs_value_at_path(session_prefs(s), section).value_or(json::Value())}});
}

// ---- edit.keyboardShortcuts -------------------------------------------------------------

struct TemporaryTool {
  std::string_view id;
  std::string_view label;
  std::string_view shortcut;
};
constexpr TemporaryTool kTemporaryTools[] = {
    {"tools.temporary.hand", "Hand Tool (hold)", "Space"},
    {"tools.temporary.zoomIn", "Zoom In (hold, drag to scrub)", "Cmd+Space"},
    {"tools.temporary.zoomOut", "Zoom Out (hold)", "Cmd+Alt+Space"},
};

// A command as the shortcut editor sees it: a registry row or a temporary
// tool, in that order.
struct ShortcutCommand {
  std::string_view id;
  std::string_view label;
  std::vector<std::string> menu;
  std::optional<std::string_view> default_shortcut;
  bool hold = false;
};

std::vector<ShortcutCommand> shortcut_commands(const Session& s) {
  std::vector<ShortcutCommand> out;
  for (const CommandRow& row : session_registry(s).rows()) {
    std::optional<std::string_view> def;
    if (row.shortcut) def = *row.shortcut;
    out.push_back(ShortcutCommand{row.id, row.label, row.menu_path, def, false});
  }
  for (const TemporaryTool& t : kTemporaryTools)
    out.push_back(ShortcutCommand{t.id, t.label, {"Tools", "Temporary"}, t.shortcut, true});
  return out;
}

// The override when set and not empty; none for an empty override; else the
// default.
std::optional<std::string> effective_shortcut(const Preferences& prefs,
                                              const ShortcutCommand& c) {
  if (auto custom = prefs_custom_shortcut(prefs, c.id)) {
    if (custom->empty()) return std::nullopt;
    return custom;
  }
  if (c.default_shortcut) return std::string(*c.default_shortcut);
  return std::nullopt;
}

// The listing rows of the commands the filter (lower-cased) lets through:
// with neither a filter nor "list", only the customised ones.
json::Array shortcut_listing_rows(std::span<const ShortcutCommand> commands,
                                  const Preferences& prefs,
                                  const std::optional<std::string>& filter, bool list) {
  json::Array rows;
  for (const ShortcutCommand& c : commands) {
    if (filter && ascii_lower(c.id).find(*filter) == std::string::npos &&
        ascii_lower(c.label).find(*filter) == std::string::npos)
      continue;
    const bool customised = prefs.shortcuts.contains(std::string(c.id));
    if (!list && !filter && !customised) continue;
    json::Array menu;
    for (const std::string& m : c.menu) menu.push_back(json::Value(m));
    const auto effective = effective_shortcut(prefs, c);
    json::Object row{
        {"id", json::Value(c.id)},
        {"label", json::Value(c.label)},
        {"menu", json::Value(std::move(menu))},
        {"default", c.default_shortcut ? json::Value(*c.default_shortcut) : json::Value()},
        {"shortcut", effective ? json::Value(*effective) : json::Value()},
    };
    if (c.hold) row.insert_or_assign("hold", json::Value(true));
    rows.push_back(json::Value(std::move(row)));
  }
  return rows;
}

// (id, effective shortcut) of every command that has one, in command order.
std::vector<std::pair<std::string_view, std::string>> effective_shortcuts(
    std::span<const ShortcutCommand> commands, const Preferences& prefs) {
  std::vector<std::pair<std::string_view, std::string>> out;
  for (const ShortcutCommand& c : commands) {
    if (auto effective = effective_shortcut(prefs, c)) out.emplace_back(c.id, std::move(*effective));
  }
  return out;
}

struct ShortcutsParams {
  json::Value set;
  json::Value reset;
  bool remove_conflicts = true;
  bool allow_unknown = false;
  std::optional<std::string> filter;
  bool list = false;
};
const auto kShortcuts = param_record<ShortcutsParams>(
    param::value("set", &ShortcutsParams::set),
    param::value("reset", &ShortcutsParams::reset),
    param::flag("removeConflicts", &ShortcutsParams::remove_conflicts, true).lenient(),
    param::flag("allowUnknown", &ShortcutsParams::allow_unknown, false).lenient(),
    param::text("filter", &ShortcutsParams::filter).lenient(),
    param::flag("list", &ShortcutsParams::list, false).lenient());

CommandResult<json::Value> cmd_keyboard_shortcuts(Session& s, const ShortcutsParams& p) {
  constexpr std::string_view kId = "edit.keyboardShortcuts";
  const std::vector<ShortcutCommand> commands = shortcut_commands(s);
  // 1. Reset, at once.
  if (p.reset.is_bool() && p.reset.as_bool()) {
    bump_prefs_revision(s);
    session_prefs(s).shortcuts.clear();
    prefs_apply_to_session(s);
  } else if (const json::Array* ids = p.reset.array_if()) {
    bump_prefs_revision(s);
    for (const json::Value& id : *ids)
      if (const std::string* text = id.string_if()) session_prefs(s).shortcuts.erase(*text);
    prefs_apply_to_session(s);
  }
  // 2-4. Set on a working copy, take the shortcut from the others, commit.
  if (const json::Object* set = p.set.object_if()) {
    Preferences copy = session_prefs(s);
    for (const auto& [id, value] : *set) {
      const bool known = std::any_of(commands.begin(), commands.end(),
                                     [&](const ShortcutCommand& c) { return c.id == id; });
      if (!known && !p.allow_unknown)
        return core::Err{invalid(kId, fmt::format("unknown command `{}`", id))};
      auto written = prefs_set_key(copy, "shortcuts." + id, value);
      if (!written.ok()) return core::Err{invalid(kId, written.error().message)};
    }
    if (p.remove_conflicts) {
      for (const auto& [id, value] : *set) {
        const std::string* text = value.string_if();
        const auto normal = text ? shortcut_text_normalize(*text) : std::nullopt;
        if (!normal) continue;
        for (const ShortcutCommand& c : commands) {
          if (c.id == id || set->contains(c.id)) continue;
          const auto current = effective_shortcut(copy, c);
          if (!current) continue;
          if (shortcut_text_normalize(*current) == normal)
            copy.shortcuts.insert_or_assign(std::string(c.id), std::string());
        }
      }
    }
    session_prefs(s) = std::move(copy);
    bump_prefs_revision(s);
    prefs_apply_to_session(s);
  }
  const Preferences& prefs = session_prefs(s);
  // 5-6. The commands report.
  const std::optional<std::string> filter =
      p.filter ? std::optional(ascii_lower(*p.filter)) : std::nullopt;
  json::Array reported = shortcut_listing_rows(commands, prefs, filter, p.list);
  // 7. Conflicts: normal forms held by two or more commands.
  std::map<std::string, std::vector<std::string_view>> holders;
  for (const auto& [id, effective] : effective_shortcuts(commands, prefs)) {
    if (const auto normal = shortcut_text_normalize(effective)) holders[*normal].push_back(id);
  }
  json::Array conflicts;
  for (const auto& [normal, ids] : holders) {
    if (ids.size() < 2) continue;
    json::Array list;
    for (std::string_view id : ids) list.push_back(json::Value(id));
    conflicts.push_back(json::Value(json::Object{{"shortcut", json::Value(normal)},
                                                 {"commands", json::Value(std::move(list))}}));
  }
  json::Object overrides;
  for (const auto& [id, text] : prefs.shortcuts) overrides.insert_or_assign(id, json::Value(text));
  return json::Value(json::Object{{"overrides", json::Value(std::move(overrides))},
                                  {"commands", json::Value(std::move(reported))},
                                  {"conflicts", json::Value(std::move(conflicts))}});
}

// ---- edit.menus, edit.toolbar -----------------------------------------------------------

constexpr std::array<std::string_view, 8> kMenuColors = {"none",  "red",  "orange", "yellow",
                                                         "green", "blue", "violet", "gray"};

// The strings of an array (other elements skipped); empty for a non-array.
std::vector<std::string> strings_of(const json::Value& v) {
  const json::Array* items = v.array_if();
  return items ? json_collect_strings(*items) : std::vector<std::string>{};
}

json::Value strings_value(const std::vector<std::string>& items) {
  json::Array out;
  for (const std::string& s : items) out.push_back(json::Value(s));
  return json::Value(std::move(out));
}

struct MenusParams {
  json::Value hide, show, color;
  bool reset = false;
};
const auto kMenus = param_record<MenusParams>(param::value("hide", &MenusParams::hide),
                                              param::value("show", &MenusParams::show),
                                              param::value("color", &MenusParams::color),
                                              param::flag("reset", &MenusParams::reset, false)
                                                  .lenient());

CommandResult<json::Value> cmd_menus(Session& s, const MenusParams& p) {
  const json::Object* colors = p.color.object_if();
  if (colors) {
    for (const auto& [id, value] : *colors) {
      const std::string* name = value.string_if();
      if (name && std::find(kMenuColors.begin(), kMenuColors.end(), *name) == kMenuColors.end()) {
        std::string names;
        for (std::string_view n : kMenuColors) names += (names.empty() ? "" : "|") + std::string(n);
        return core::Err{
            invalid("edit.menus", fmt::format("unknown colour `{}` ({})", *name, names))};
      }
    }
  }
  const std::vector<std::string> hide = strings_of(p.hide), show = strings_of(p.show);
  bump_prefs_revision(s);
  MenuCustomization& menus = session_prefs(s).menus;
  if (p.reset) {
    menus.hidden.clear();
    menus.colors.clear();
  }
  for (const std::string& id : hide)
    if (std::find(menus.hidden.begin(), menus.hidden.end(), id) == menus.hidden.end())
      menus.hidden.push_back(id);
  std::erase_if(menus.hidden, [&](const std::string& id) {
    return std::find(show.begin(), show.end(), id) != show.end();
  });
  if (colors) {
    for (const auto& [id, value] : *colors) {
      const std::string* name = value.string_if();
      if (name && *name != "none") {
        menus.colors.insert_or_assign(id, *name);
      } else {
        menus.colors.erase(id);
      }
    }
  }
  prefs_apply_to_session(s);
  json::Object colors_out;
  for (const auto& [id, name] : session_prefs(s).menus.colors)
    colors_out.insert_or_assign(id, json::Value(name));
  return json::Value(json::Object{{"hidden", strings_value(session_prefs(s).menus.hidden)},
                                  {"colors", json::Value(std::move(colors_out))}});
}

struct ToolbarParams {
  json::Value hidden, order;
  bool reset = false;
};
const auto kToolbar = param_record<ToolbarParams>(
    param::value("hidden", &ToolbarParams::hidden), param::value("order", &ToolbarParams::order),
    param::flag("reset", &ToolbarParams::reset, false).lenient());

CommandResult<json::Value> cmd_toolbar(Session& s, const ToolbarParams& p) {
  bump_prefs_revision(s);
  ToolbarCustomization& toolbar = session_prefs(s).toolbar;
  if (p.reset) {
    toolbar.hidden.clear();
    toolbar.order.clear();
  }
  if (p.hidden.is_array()) toolbar.hidden = strings_of(p.hidden);
  if (p.order.is_array()) toolbar.order = strings_of(p.order);
  prefs_apply_to_session(s);
  return json::Value(json::Object{{"hidden", strings_value(session_prefs(s).toolbar.hidden)},
                                  {"order", strings_value(session_prefs(s).toolbar.order)}});
}

}  // namespace

std::vector<CommandRow> prefs_command_rows() {
  std::vector<CommandRow> rows;
  rows.reserve(24);
  const CommandFlags keeps = CommandFlags(CommandFlag::KeepsFloating);
  rows.push_back(command_row(
      CommandSpec{.id = "prefs.get",
                  .label = "Get Preferences",
                  .grammar = R"({"path":"section.key"?=everything (e.g. "performance.historyStates", "colorSettings.workingRgb")})",
                  .predicate = pred_always,
                  .flags = keeps},
      kPrefsGet, cmd_prefs_get));
  rows.push_back(command_row(
      CommandSpec{.id = "prefs.set",
                  .label = "Set Preferences",
                  .grammar = "{\"path\":\"section.key\",\"value\":json} or "
                             "{\"values\":{\"section.key\":json,\u2026}} (validated; all or "
                             "nothing)",
                  .predicate = pred_always,
                  .flags = keeps},
      kPrefsSet, cmd_prefs_set));
  rows.push_back(command_row(CommandSpec{.id = "prefs.reset",
                                         .label = "Reset Preferences",
                                         .grammar = R"({"path":"section|section.key"?=everything})",
                                         .predicate = pred_always,
                                         .flags = keeps},
                             kPrefsReset, cmd_prefs_reset));
  for (const SectionEntry& e : kSectionTable) {
    const std::string section(e.section);
    CommandRow row = command_row(
        CommandSpec{.id = "edit.preferences." + section,
                    .label = e.label,
                    .menu_path = {"Edit", "Preferences"},
                    .grammar = "{}",
                    .predicate = pred_always},
        kNoParams, [section](Session& s, const NoParams&) -> CommandResult<json::Value> {
          // The caller's parameters are not looked at: the row names its section.
          return preferences_section_command(
              s, json::Value(json::Object{{"__section", json::Value(section)}}));
        });
    rows.push_back(std::move(row));
  }
  rows.push_back(command_row(
      CommandSpec{.id = "edit.keyboardShortcuts",
                  .label = "Keyboard Shortcuts\u2026",
                  .menu_path = {"Edit"},
                  .grammar = "{\"set\":{\"<command "
                             "id>|tools.temporary.hand|zoomIn|zoomOut\":\"Cmd+Shift+X\"|\"\"("
                             "remove)|null(default)}?,\"reset\":true|[\"<id>\",\u2026]?,"
                             "\"removeConflicts\":bool=true,\"filter\":str?,\"list\":bool=false}",
                  .predicate = pred_always,
                  .shortcut = "Cmd+Alt+Shift+K",
                  .undoable = true,
                  .flags = CommandFlags(CommandFlag::BusyExempt)},
      kShortcuts, cmd_keyboard_shortcuts));
  rows.push_back(command_row(
      CommandSpec{.id = "edit.menus",
                  .label = "Menus\u2026",
                  .menu_path = {"Edit"},
                  .grammar = "{\"hide\":[\"<id>\",\u2026]?,\"show\":[\"<id>\",\u2026]?,"
                             "\"color\":{\"<id>\":\"red|orange|yellow|green|blue|violet|gray|"
                             "none\"}?,\"reset\":bool=false}",
                  .predicate = pred_always,
                  .shortcut = "Cmd+Alt+Shift+M",
                  .undoable = true,
                  .flags = CommandFlags(CommandFlag::BusyExempt)},
      kMenus, cmd_menus));
  rows.push_back(command_row(
      CommandSpec{.id = "edit.toolbar",
                  .label = "Toolbar\u2026",
                  .menu_path = {"Edit"},
                  .grammar = "{\"hidden\":[\"<tool>\",\u2026]?,\"order\":[\"<tool>\",\u2026]?,"
                             "\"reset\":bool=false}",
                  .predicate = pred_always,
                  .undoable = true},
      kToolbar, cmd_toolbar));
  return rows;
}

}  // namespace av::engine
