// The layer selection commands: select one layer by id (replace, add, toggle,
// range), all layers, none, by name, and by link group. They change only the
// open document's selection and push no undo step.

#include <algorithm>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/command_params.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/session.h"
#include "text/fonts.h"

namespace av::engine {

namespace {

bool contains(const std::vector<LayerId>& ids, LayerId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

json::Value ids_value(const std::vector<LayerId>& ids) {
  json::Array out;
  out.reserve(ids.size());
  for (LayerId id : ids) out.emplace_back(id);
  return json::Value(std::move(out));
}

json::Value selected_ids_result(const Session& s) {
  return json::Value(json::Object{{"selected", ids_value(session_selected_layers(s))}});
}

json::Value selected_count_result(std::size_t n) {
  return json::Value(json::Object{{"selected", json::Value(static_cast<std::uint64_t>(n))}});
}

// The current active layer when it is among the ids, else the last id.
std::optional<LayerId> kept_or_last(const OpenDocument& entry, const std::vector<LayerId>& ids) {
  if (entry.active_layer && contains(ids, *entry.active_layer)) return entry.active_layer;
  if (ids.empty()) return std::nullopt;
  return ids.back();
}

// ---- availability --------------------------------------------------------------------------

Availability pred_selected_layers(const Session& s) {
  if (session_selected_layers(s).empty()) return core::Err{Unavailable{"no layer selected"}};
  return Done{};
}

Availability pred_linked_selection(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{Unavailable{"no document open"}};
  if (link_group_ids(*entry->document, doc_selected_layers_in_tree_order(*entry)).empty())
    return core::Err{Unavailable{"the selected layers are not linked"}};
  return Done{};
}

// ---- layer.select --------------------------------------------------------------------------

struct SelectLayerParams {
  LayerId layer = 0;
  std::string mode = "replace";
};

// Any string is taken; an unknown one is refused once the layer is found.
CommandResult<Done> read_select_mode(const ParamContext& cx, std::string_view key,
                                     SelectLayerParams& out) {
  if (const json::Value* m = cx.params.find(key); m && m->is_string()) out.mode = m->as_string();
  return Done{};
}

constexpr std::string_view kSelectModes[] = {"replace", "toggle", "range", "add"};

const auto kSelectLayer = param_record<SelectLayerParams>(
    param::index("layer", &SelectLayerParams::layer).required().refused_with("missing `{key}`"),
    param::custom<SelectLayerParams>("mode", ParamType::Choice, read_select_mode)
        .with_choices(kSelectModes)
        .with_default("replace"));

CommandResult<json::Value> cmd_layer_select(Session& s, const SelectLayerParams& p) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  if (!doc::layer_by_id(d, p.layer)) return core::Err{CommandError::no_such_layer(p.layer)};
  std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  const LayerId id = p.layer;
  if (p.mode == "replace") {
    AV_TRY(session_select_layer(s, id));
  } else if (p.mode == "add" || (p.mode == "toggle" && !contains(selected, id))) {
    if (!contains(selected, id)) selected.push_back(id);
    AV_TRY(set_layer_selection(s, std::move(selected), id, id));
  } else if (p.mode == "toggle") {
    // The only selected layer stays selected: a selection is never emptied
    // by a click.
    if (selected.size() > 1) {
      selected.erase(std::find(selected.begin(), selected.end(), id));
      const LayerId active = entry->active_layer && *entry->active_layer != id
                                 ? *entry->active_layer
                                 : selected.back();
      AV_TRY(set_layer_selection(s, std::move(selected), active, active));
    }
  } else if (p.mode == "range") {
    LayerId end = id;
    if (entry->anchor_layer && doc::layer_by_id(d, *entry->anchor_layer))
      end = *entry->anchor_layer;
    else if (entry->active_layer)
      end = *entry->active_layer;
    const std::vector<const doc::Layer*> all = doc::layer_tree_flatten(d);
    std::size_t from = 0, to = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i]->id == end) from = i;
      if (all[i]->id == id) to = i;
    }
    if (from > to) std::swap(from, to);
    std::vector<LayerId> range;
    for (std::size_t i = from; i <= to && i < all.size(); ++i) range.push_back(all[i]->id);
    AV_TRY(set_layer_selection(s, std::move(range), id, end));
  } else {
    return core::Err{
        CommandError::invalid_params("layer.select", fmt::format("unknown mode `{}`", p.mode))};
  }
  return selected_ids_result(s);
}

// ---- select.allLayers / select.deselectLayers -------------------------------------------------

CommandResult<json::Value> cmd_select_all_layers(Session& s, const NoParams&) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  std::vector<LayerId> ids;
  for (const doc::Layer* l : doc::layer_tree_flatten(*entry->document)) {
    // The locked Background stays out, as a click on it would.
    if (l->content.kind() == doc::LayerContent::Kind::Raster && l->name == "Background" &&
        l->locks.transparency)
      continue;
    ids.push_back(l->id);
  }
  if (ids.empty()) return core::Err{CommandError::failed("there are no layers to select")};
  const std::size_t n = ids.size();
  const std::optional<LayerId> active = kept_or_last(*entry, ids);
  AV_TRY(set_layer_selection(s, std::move(ids), active, std::nullopt));
  return selected_count_result(n);
}

CommandResult<json::Value> cmd_select_deselect_layers(Session& s, const NoParams&) {
  AV_TRY(set_layer_selection(s, {}, std::nullopt, std::nullopt));
  return json::Value();
}

// ---- select.findLayers -------------------------------------------------------------------------

struct FindLayersParams {
  std::string name;
};

const auto kFindLayers = param_record<FindLayersParams>(
    param::text("name", &FindLayersParams::name).required().refused_with("missing `{key}`"));

CommandResult<json::Value> cmd_select_find_layers(Session& s, const FindLayersParams& p) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::string q = text::unicode_lower(p.name);
  std::vector<LayerId> matches;
  for (const doc::Layer* l : doc::layer_tree_flatten(*entry->document)) {
    if (text::unicode_lower(l->name).find(q) != std::string::npos) matches.push_back(l->id);
  }
  if (matches.empty())
    return core::Err{CommandError::failed(fmt::format("no layer name contains \"{}\"", q))};
  AV_TRY(set_layer_selection(s, matches, std::nullopt, std::nullopt));
  return json::Value(json::Object{{"selected", ids_value(matches)}});
}

// ---- layer.selectLinkedLayers ------------------------------------------------------------------

CommandResult<json::Value> cmd_select_linked_layers(Session& s, const NoParams&) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  const std::vector<std::uint64_t> groups =
      link_group_ids(d, doc_selected_layers_in_tree_order(*entry));
  std::vector<LayerId> ids;
  for (const doc::Layer* l : doc::layer_tree_flatten(d)) {
    if (l->link_group && std::binary_search(groups.begin(), groups.end(), *l->link_group))
      ids.push_back(l->id);
  }
  const std::size_t n = ids.size();
  const std::optional<LayerId> active = kept_or_last(*entry, ids);
  AV_TRY(set_layer_selection(s, std::move(ids), active, active));
  return selected_count_result(n);
}

}  // namespace

CommandRow layer_select_row() {
  return command_row(
      CommandSpec{.id = "layer.select",
                  .label = "Select Layer",
                  .grammar = "{\"layer\":id,\"mode\":\"replace|toggle|range|add\"=\"replace\"} "
                             "(toggle = \u2318-click, range = \u21e7-click)",
                  .predicate = pred_document_open,
                  .undoable = true},
      kSelectLayer, cmd_layer_select);
}

CommandRow select_all_layers_row() {
  return command_row(CommandSpec{.id = "select.allLayers",
                                 .label = "All Layers",
                                 .menu_path = {"Select"},
                                 .grammar = "{}",
                                 .predicate = pred_document_open,
                                 .shortcut = "Cmd+Alt+A",
                                 .undoable = true},
                     kNoParams, cmd_select_all_layers);
}

CommandRow select_deselect_layers_row() {
  return command_row(CommandSpec{.id = "select.deselectLayers",
                                 .label = "Deselect Layers",
                                 .menu_path = {"Select"},
                                 .grammar = "{}",
                                 .predicate = pred_selected_layers,
                                 .undoable = true},
                     kNoParams, cmd_select_deselect_layers);
}

CommandRow select_find_layers_row() {
  return command_row(CommandSpec{.id = "select.findLayers",
                                 .label = "Find Layers",
                                 .menu_path = {"Select"},
                                 .grammar = "{\"name\":str (case-insensitive substring)}",
                                 .predicate = pred_document_open,
                                 .shortcut = "Cmd+Alt+Shift+F",
                                 .undoable = true},
                     kFindLayers, cmd_select_find_layers);
}

CommandRow layer_select_linked_layers_row() {
  return command_row(CommandSpec{.id = "layer.selectLinkedLayers",
                                 .label = "Select Linked Layers",
                                 .menu_path = {"Layer"},
                                 .grammar = "{}",
                                 .predicate = pred_linked_selection,
                                 .undoable = true},
                     kNoParams, cmd_select_linked_layers);
}

}  // namespace av::engine
