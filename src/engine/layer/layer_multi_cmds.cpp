// The layer selection commands: select one layer by id (replace, add, toggle,
// range), all layers, none, by name, and by link group. They change only the
// open document's selection and push no undo step.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/utf8.h"
#include "engine/command_params.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/history.h"
#include "engine/layer/layer_moves.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/session.h"
#include "engine/runner.h"
#include "engine/transaction.h"
#include "raster/region.h"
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

// ---- grouping --------------------------------------------------------------------------------

Availability pred_two_selected_layers(const Session& s) {
  if (session_selected_layers(s).size() < 2)
    return core::Err{Unavailable{"select two or more layers"}};
  return Done{};
}

struct GroupLayersParams {
  std::optional<LayerId> layer;
  std::optional<std::string> name;
};

// A "layer" or "name" of another type is passed over.
const auto kGroupLayers = param_record<GroupLayersParams>(
    param::index("layer", &GroupLayersParams::layer).lenient(),
    param::text("name", &GroupLayersParams::name).lenient());

// Group from Layers declares only "name" but groups the one layer a "layer"
// member names, as Group Layers does.
const auto kGroupFromLayers = param_record<GroupLayersParams>(
    param::text("name", &GroupLayersParams::name).lenient());

CommandResult<json::Value> cmd_group_layers(Session& s, const GroupLayersParams& p) {
  std::vector<LayerId> listed;
  if (p.layer) {
    listed = {*p.layer};
  } else {
    listed = session_selected_layers(s);
    if (listed.empty()) return core::Err{CommandError::failed("no layer selected")};
  }
  if (!session_active_document(s)) return core::Err{CommandError::no_active_document()};
  LayerId group_id = 0;
  AV_TRY(edit_active_document(
      s, "Group Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const std::vector<LayerId> grouped = outermost_layers_in_tree_order(d, listed);
        if (grouped.empty()) return core::Err{CommandError::no_such_layer(listed.front())};
        doc::Layer group{doc::LayerContent(doc::GroupContent())};
        group.name = p.name ? *p.name : layer_name_from_base(d, "Group");
        group.blend = doc::BlendMode::PassThrough;
        group_id = doc::document_insert_layer(d, grouped.back(), std::move(group));
        // The first grouped layer in tree order becomes the bottom child.
        for (LayerId id : grouped) {
          std::optional<doc::Layer> cut = doc::document_remove_layer(d, id);
          if (!cut) return core::Err{CommandError::no_such_layer(id)};
          doc::layer_by_id(d, group_id)->content.children()->push_back(std::move(*cut));
        }
        active = group_id;
        return Done{};
      }));
  set_layer_selection_after_edit(s, {group_id}, group_id);
  return json::Value(json::Object{{"layer", json::Value(group_id)}});
}

// ---- layer.new.frameFromLayers ------------------------------------------------------------------

Availability pred_layer_or_selection(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{Unavailable{"no document"}};
  if (entry->selected_layers.empty() && !entry->active_layer)
    return core::Err{Unavailable{"select a layer"}};
  return Done{};
}

struct FrameParams {
  json::Value name;  // passed on to the grouping as given
};

const auto kFrame = param_record<FrameParams>(param::value("name", &FrameParams::name));

// Takes back the grouping of a frame that could not be made: no undo step
// and no redo state is left behind.
template <typename E>
CommandResult<json::Value> roll_back_grouping(Session& s, E error) {
  session_undo_step(s);
  if (OpenDocument* entry = session_active_document(s)) history_clear_redo(entry->history);
  return core::Err{std::move(error)};
}

// Groups the selected layers (one step of its own, folded into this one) and
// masks the group to the bounds of its pixels, or to the canvas.
CommandResult<json::Value> cmd_frame_from_layers(Session& s, const FrameParams& p,
                                                 const json::Value& params) {
  json::Object inner;
  if (params.find("name")) inner.insert_or_assign("name", p.name);
  CommandOutcome grouped;
  AV_TRY_ASSIGN(grouped,
                run_command(s, "layer.new.groupFromLayers", json::Value(std::move(inner)), false));
  const json::Value* layer = grouped.value.find("layer");
  if (!layer || !layer->is_u64())
    return roll_back_grouping(s, CommandError::failed("grouping did not return a layer"));
  const LayerId group_id = layer->as_u64();
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return roll_back_grouping(s, CommandError::no_active_document());
  const doc::Document& d = *entry->document;
  color::Rect frame{0, 0, d.size.width, d.size.height};
  if (const doc::Layer* g = doc::layer_by_id(d, group_id)) {
    if (const std::optional<color::Rect> b = layer_pixel_bounds(*g)) frame = *b;
  }
  auto framed = edit_active_document(
      s, "Frame from Layers",
      [&](doc::Document& copy, std::optional<LayerId>&) -> CommandResult<Done> {
        doc::Layer* g = doc::layer_by_id(copy, group_id);
        if (!g) return core::Err{CommandError::no_such_layer(group_id)};
        doc::Mask mask = doc::layer_mask_new();
        if (frame.x1 > frame.x0 && frame.y1 > frame.y0) {
          const float shown[] = {1.0f};
          raster::surface_fill_rect(mask.surface, frame, shown);
        }
        g->mask = std::move(mask);
        return Done{};
      });
  if (!framed.ok()) return roll_back_grouping(s, std::move(framed).error());
  // The grouping's step goes: one undo returns to the layers ungrouped.
  if (OpenDocument* e = session_active_document(s)) history_discard_last_step(e->history);
  json::Array rect{json::Value(frame.x0), json::Value(frame.y0),
                   json::Value(std::max(0, frame.x1 - frame.x0)),
                   json::Value(std::max(0, frame.y1 - frame.y0))};
  return json::Value(
      json::Object{{"frame", json::Value(std::move(rect))}, {"layer", json::Value(group_id)}});
}

// ---- layer.arrange.reverse ---------------------------------------------------------------------

CommandResult<json::Value> cmd_arrange_reverse(Session& s, const NoParams&) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::vector<LayerId> layers =
      outermost_layers_in_tree_order(*entry->document, doc_selected_layers_in_tree_order(*entry));
  if (layers.size() < 2)
    return core::Err{CommandError::failed("select two or more layers to reverse")};
  AV_TRY(edit_active_document(
      s, "Reverse", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        // The slots stay where they are and the layers trade places mirror-
        // wise, so a layer may change groups. No slot lies inside another.
        std::vector<doc::LayerPath> slots;
        std::vector<doc::Layer> copies;
        for (LayerId id : layers) {
          std::optional<doc::LayerPath> path = doc::layer_path_by_id(d, id);
          if (!path) return core::Err{CommandError::no_such_layer(id)};
          copies.push_back(*doc::layer_at_path(d, *path));
          slots.push_back(std::move(*path));
        }
        for (std::size_t k = 0; k < slots.size(); ++k) {
          doc::Layer* slot = doc::layer_at_path(d, slots[k]);
          if (!slot) return core::Err{CommandError::failed("layer tree changed")};
          *slot = std::move(copies[slots.size() - 1 - k]);
        }
        return Done{};
      }));
  return json::Value();
}

// ---- layer.linkLayers ---------------------------------------------------------------------------

Availability pred_can_link_layers(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{Unavailable{"no document open"}};
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  if (selected.empty()) return core::Err{Unavailable{"no layer selected"}};
  if (selected.size() == 1 && link_group_ids(*entry->document, selected).empty())
    return core::Err{Unavailable{"select two or more layers to link"}};
  return Done{};
}

// A link group that only one layer carries links nothing: it is dropped.
void dissolve_lone_links(doc::Document& d) {
  std::unordered_map<std::uint64_t, std::size_t> carriers;
  for (const doc::Layer* l : doc::layer_tree_flatten(d)) {
    if (l->link_group) ++carriers[*l->link_group];
  }
  for (const doc::FlatLayer& f : doc::layer_tree_flatten_paths(d)) {
    if (!f.layer->link_group || carriers[*f.layer->link_group] > 1) continue;
    doc::layer_at_path(d, f.path)->link_group.reset();
  }
}

// Toggles: the selection already forming one link group is unlinked,
// anything else becomes a new link group.
CommandResult<json::Value> cmd_link_layers(Session& s, const NoParams&) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  bool linked = false;
  AV_TRY(edit_active_document(
      s, "Link Layers", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        std::optional<std::uint64_t> shared;
        bool one_group = !selected.empty();
        for (LayerId id : selected) {
          const doc::Layer* l = doc::layer_by_id(d, id);
          if (!l || !l->link_group || (shared && *shared != *l->link_group)) {
            one_group = false;
            break;
          }
          shared = l->link_group;
        }
        std::optional<std::uint64_t> value;
        if (!one_group) {
          value = doc::next_link_group(d);
          if (!value) {
            return core::Err{CommandError::invalid_params("layer.linkLayers",
                                                          "no free link group id is left")};
          }
        }
        linked = value.has_value();
        for (LayerId id : selected) {
          doc::Layer* l = doc::layer_by_id(d, id);
          if (!l) return core::Err{CommandError::no_such_layer(id)};
          l->link_group = value;
        }
        dissolve_lone_links(d);
        return Done{};
      }));
  return json::Value(json::Object{{"linked", json::Value(linked)}});
}

// ---- layer.lockLayers ---------------------------------------------------------------------------

struct LockLayersParams {
  std::optional<bool> transparency, pixels, position, artboard, all;
};

// A key that is no bool is passed over as if absent.
const auto kLockLayers = param_record<LockLayersParams>(
    param::flag("transparency", &LockLayersParams::transparency).lenient(),
    param::flag("pixels", &LockLayersParams::pixels).lenient(),
    param::flag("position", &LockLayersParams::position).lenient(),
    param::flag("artboard", &LockLayersParams::artboard).lenient(),
    param::flag("all", &LockLayersParams::all).lenient());

CommandResult<json::Value> cmd_lock_layers(Session& s, const LockLayersParams& p) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  LockLayersParams locks = p;
  if (!p.transparency && !p.pixels && !p.position && !p.artboard && !p.all) {
    // Nothing named: lock all is toggled, off only when every layer has it.
    bool every = true;
    for (LayerId id : selected) {
      const doc::Layer* l = doc::layer_by_id(*entry->document, id);
      every = every && l && l->locks.all;
    }
    locks.all = !every;
  }
  AV_TRY(edit_active_document(
      s, "Lock Layers", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        for (LayerId id : selected) {
          doc::Layer* l = doc::layer_by_id(d, id);
          if (!l) return core::Err{CommandError::no_such_layer(id)};
          if (locks.transparency) l->locks.transparency = *locks.transparency;
          if (locks.pixels) l->locks.pixels = *locks.pixels;
          if (locks.position) l->locks.position = *locks.position;
          if (locks.artboard) l->locks.artboard = *locks.artboard;
          if (locks.all) l->locks.all = *locks.all;
        }
        return Done{};
      }));
  return json::Value(
      json::Object{{"layers", json::Value(static_cast<std::uint64_t>(selected.size()))}});
}

// ---- layer.renameLayer --------------------------------------------------------------------------

struct RenameLayerParams {
  TargetLayer layer;
  std::string name;
};

const auto kRenameLayer = param_record<RenameLayerParams>(
    param::target_layer("layer", &RenameLayerParams::layer),
    param::text("name", &RenameLayerParams::name).required().refused_with("missing `{key}`"));

CommandResult<json::Value> cmd_rename_layer(Session& s, const RenameLayerParams& p) {
  const std::string name(core::trim_unicode_space(p.name));
  if (name.empty())
    return core::Err{CommandError::invalid_params("layer.renameLayer", "missing `name`")};
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
  if (!session_active_document(s)) return core::Err{CommandError::no_active_document()};
  AV_TRY(edit_active_document(
      s, "Rename Layer", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        doc::Layer* l = doc::layer_by_id(d, id);
        if (!l) return core::Err{CommandError::no_such_layer(id)};
        l->name = name;
        return Done{};
      }));
  return json::Value();
}

}  // namespace

CommandRow layer_link_layers_row() {
  return command_row(
      CommandSpec{.id = "layer.linkLayers",
                  .label = "Link Layers",
                  .menu_path = {"Layer"},
                  .grammar = "{} (toggles: unlinks when the selection is already one link group)",
                  .predicate = pred_can_link_layers,
                  .undoable = true},
      kNoParams, cmd_link_layers);
}

CommandRow layer_lock_layers_row() {
  return command_row(
      CommandSpec{.id = "layer.lockLayers",
                  .label = "Lock Layers\u2026",
                  .menu_path = {"Layer"},
                  .grammar = "{\"transparency\":bool?,\"pixels\":bool?,\"position\":bool?,"
                             "\"artboard\":bool?,\"all\":bool?} (none given: toggle lock all)",
                  .predicate = pred_selected_layers,
                  .undoable = true},
      kLockLayers, cmd_lock_layers);
}

CommandRow layer_rename_layer_row() {
  return command_row(CommandSpec{.id = "layer.renameLayer",
                                 .label = "Rename Layer",
                                 .menu_path = {"Layer"},
                                 .grammar = "{\"layer\":id?,\"name\":str}",
                                 .predicate = pred_selected_layers,
                                 .undoable = true},
                     kRenameLayer, cmd_rename_layer);
}

// ---- several layers at once --------------------------------------------------------------------

CommandResult<json::Value> delete_selected_layers(Session& s) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  const std::unordered_set<LayerId> selected_set(selected.begin(), selected.end());
  AV_TRY(edit_active_document(
      s, "Delete Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const std::vector<LayerId> roots = outermost_layers_in_tree_order(d, selected);
        // The layer that becomes active: the nearest unselected layer before
        // the first removed one in tree order.
        std::optional<LayerId> candidate;
        const auto flat = doc::layer_tree_flatten(d);
        for (std::size_t i = 0; !roots.empty() && i < flat.size(); ++i) {
          if (flat[i]->id != roots.front()) continue;
          for (std::size_t j = i; j-- > 0;) {
            if (!selected_set.count(flat[j]->id)) {
              candidate = flat[j]->id;
              break;
            }
          }
          break;
        }
        for (LayerId id : roots) {
          if (!doc::document_remove_layer(d, id)) {
            return core::Err{CommandError::no_such_layer(id)};
          }
        }
        if (d.layers.empty()) {
          return core::Err{CommandError::failed("a document must keep at least one layer")};
        }
        active = candidate && doc::layer_by_id(d, *candidate) ? *candidate : d.layers.back().id;
        return Done{};
      }));
  if (const OpenDocument* e = session_active_document(s); e && e->active_layer)
    set_layer_selection_after_edit(s, {*e->active_layer}, e->active_layer);
  return json::Value(
      json::Object{{"deleted", json::Value(static_cast<std::uint64_t>(selected.size()))}});
}

// Copies inside an artboard stay on the original artboard: placing them
// beside it belongs to the artboard commands, which are not built yet.
CommandResult<json::Value> duplicate_selected_layers(Session& s, bool /*in_place*/) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  const std::optional<LayerId> remembered = entry->active_layer;
  std::vector<LayerId> copies;
  AV_TRY(edit_active_document(
      s, "Duplicate Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        const std::vector<LayerId> roots = outermost_layers_in_tree_order(d, selected);
        std::optional<LayerId> copy_of_active;
        for (LayerId id : roots) {
          std::optional<doc::Layer> copy;
          AV_TRY_ASSIGN(copy, duplicate_layer_copy(d, id));
          const LayerId made = doc::document_insert_layer(d, id, std::move(*copy));
          copies.push_back(made);
          if (remembered == id) copy_of_active = made;
        }
        if (!copies.empty()) active = copy_of_active ? *copy_of_active : copies.back();
        return Done{};
      }));
  if (const OpenDocument* e = session_active_document(s))
    set_layer_selection_after_edit(s, copies, e->active_layer);
  json::Array ids;
  for (LayerId id : copies) ids.push_back(json::Value(id));
  return json::Value(json::Object{{"layers", json::Value(std::move(ids))}});
}

CommandResult<json::Value> set_selected_layers_visible(Session& s, bool visible) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  // Each selected layer itself: a group's children keep their own flags.
  const std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
  AV_TRY(edit_active_document(
      s, visible ? "Show Layers" : "Hide Layers",
      [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        for (LayerId id : selected) {
          doc::Layer* l = doc::layer_by_id(d, id);
          if (!l) return core::Err{CommandError::no_such_layer(id)};
          l->visible = visible;
        }
        return Done{};
      }));
  return json::Value();
}

CommandRow layer_group_layers_row() {
  return command_row(CommandSpec{.id = "layer.groupLayers",
                                 .label = "Group Layers",
                                 .menu_path = {"Layer"},
                                 .grammar = "{\"layer\":id?,\"name\":str?} (no layer: every "
                                            "selected layer)",
                                 .predicate = pred_active_layer,
                                 .shortcut = "Cmd+G",
                                 .undoable = true},
                     kGroupLayers, cmd_group_layers);
}

CommandRow layer_new_group_from_layers_row() {
  return command_row(CommandSpec{.id = "layer.new.groupFromLayers",
                                 .label = "Group from Layers\u2026",
                                 .menu_path = {"Layer", "New"},
                                 .grammar = "{\"name\":str?}",
                                 .predicate = pred_selected_layers,
                                 .undoable = true},
                     kGroupFromLayers,
                     [](Session& s, const GroupLayersParams& p, const json::Value& params) {
                       GroupLayersParams with_layer = p;
                       with_layer.layer = read_target_layer(params, "layer").id;
                       return cmd_group_layers(s, with_layer);
                     });
}

CommandRow layer_new_frame_from_layers_row() {
  return command_row(CommandSpec{.id = "layer.new.frameFromLayers",
                                 .label = "Frame from Layers",
                                 .menu_path = {"Layer", "New"},
                                 .grammar = "{\"name\":str?} \u2192 {layer, frame:[x,y,w,h]}: groups "
                                            "the selected layers and clips them to a frame rect",
                                 .predicate = pred_layer_or_selection,
                                 .undoable = true},
                     kFrame, cmd_frame_from_layers);
}

CommandRow layer_arrange_reverse_row() {
  return command_row(CommandSpec{.id = "layer.arrange.reverse",
                                 .label = "Reverse",
                                 .menu_path = {"Layer", "Arrange"},
                                 .grammar = "{}",
                                 .predicate = pred_two_selected_layers,
                                 .undoable = true},
                     kNoParams, cmd_arrange_reverse);
}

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
