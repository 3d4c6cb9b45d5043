// The core rows that create, copy, remove, restyle, reorder and clip layers.

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/document_new.h"
#include "engine/history.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

json::Value layer_result(LayerId id) {
  return json::Value(json::Object{{"layer", json::Value(id)}});
}

CommandResult<json::Value> new_layer(Session& s, const json::Value& params, bool group) {
  std::optional<std::string> name;
  if (const json::Value* n = params.find("name"); n && n->is_string()) name = n->as_string();
  LayerId created = 0;
  AV_TRY(edit_active_document(
      s, group ? "New Group" : "New Layer",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer layer = group ? doc::Layer(doc::LayerContent(doc::GroupContent{}))
                                 : doc::Layer(doc::LayerContent(raster::surface_new(
                                       doc_layer_pixel_format(d.mode, d.depth))));
        if (group) layer.blend = doc::BlendMode::PassThrough;
        layer.name = name ? *name : doc::unique_layer_name(d, group ? "Group" : "Layer");
        created = doc::document_insert_layer(d, active, std::move(layer));
        active = created;
        return Done{};
      }));
  return layer_result(created);
}

std::size_t selected_count(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  return entry ? doc_selected_layers_in_tree_order(*entry).size() : 0;
}

bool only_keys(const json::Value& params, std::initializer_list<std::string_view> allowed) {
  const json::Object* object = params.object_if();
  if (!object) return true;
  for (const auto& member : *object) {
    if (std::find(allowed.begin(), allowed.end(), std::string_view(member.key)) == allowed.end())
      return false;
  }
  return true;
}

CommandResult<json::Value> multi_layer_delete(Session& s) {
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
        const auto flat = doc::layer_tree_flatten_paths(d);
        for (std::size_t i = 0; !roots.empty() && i < flat.size(); ++i) {
          if (flat[i].layer->id != roots.front()) continue;
          for (std::size_t j = i; j-- > 0;) {
            if (!selected_set.count(flat[j].layer->id)) {
              candidate = flat[j].layer->id;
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
  if (OpenDocument* e = session_active_document(s)) {
    e->selected_layers =
        e->active_layer ? std::vector<LayerId>{*e->active_layer} : std::vector<LayerId>{};
    e->anchor_layer = e->active_layer;
    history_set_selection_state(e->history, doc_selection_state(*e));
  }
  return json::Value(
      json::Object{{"deleted", json::Value(static_cast<std::uint64_t>(selected.size()))}});
}

// Copies inside an artboard stay on the original artboard: placing them
// beside it belongs to the artboard commands, which are not built yet.
CommandResult<json::Value> multi_layer_duplicate(Session& s, bool /*in_place*/) {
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
  if (OpenDocument* e = session_active_document(s)) {
    e->selected_layers = copies;
    e->anchor_layer = e->active_layer;
    doc_sync_layer_selection(*e);
    history_set_selection_state(e->history, doc_selection_state(*e));
  }
  json::Array ids;
  for (LayerId id : copies) ids.push_back(json::Value(id));
  return json::Value(json::Object{{"layers", json::Value(std::move(ids))}});
}

CommandResult<json::Value> cmd_layer_new(Session& s, const json::Value& params) {
  return new_layer(s, params, false);
}

CommandResult<json::Value> cmd_group_new(Session& s, const json::Value& params) {
  return new_layer(s, params, true);
}

CommandResult<json::Value> cmd_layer_duplicate(Session& s, const json::Value& params) {
  const json::Value* in_place_param = params.find("inPlace");
  const bool in_place = in_place_param && in_place_param->is_bool() && in_place_param->as_bool();
  if (!params.find("layer") && selected_count(s) > 1) return multi_layer_duplicate(s, in_place);
  LayerId id = 0;
  AV_TRY_ASSIGN(id, param_target_layer_id(s, params));
  LayerId created = 0;
  AV_TRY(edit_active_document(
      s, "Duplicate Layer",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        std::optional<doc::Layer> copy;
        AV_TRY_ASSIGN(copy, duplicate_layer_copy(d, id));
        created = doc::document_insert_layer(d, id, std::move(*copy));
        active = created;
        return Done{};
      }));
  return layer_result(created);
}

CommandResult<json::Value> cmd_layer_delete(Session& s, const json::Value& params) {
  if (!params.find("layer") && selected_count(s) > 1) return multi_layer_delete(s);
  LayerId id = 0;
  AV_TRY_ASSIGN(id, param_target_layer_id(s, params));
  AV_TRY(edit_active_document(
      s, "Delete Layer",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        if (!doc::document_remove_layer(d, id)) {
          return core::Err{CommandError::no_such_layer(id)};
        }
        if (d.layers.empty()) {
          return core::Err{CommandError::failed("a document must keep at least one layer")};
        }
        if (active == id || (active && !doc::layer_by_id(d, *active))) {
          active = d.layers.back().id;
        }
        return Done{};
      }));
  return json::Value();
}

CommandResult<json::Value> cmd_layer_set_props(Session& s, const json::Value& params) {
  const bool visibility_only =
      params.find("visible") && only_keys(params, {"layer", "visible", "coalesce"});
  LayerId id = 0;
  AV_TRY_ASSIGN(id, param_target_layer_id(s, params));
  AV_TRY(edit_active_document(
      s, visibility_only ? "Layer Visibility" : "Layer Properties",
      [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        doc::Layer* layer = doc::layer_by_id(d, id);
        if (!layer) return core::Err{CommandError::no_such_layer(id)};
        if (const json::Value* v = params.find("name"); v && v->is_string())
          layer->name = v->as_string();
        if (const json::Value* v = params.find("visible"); v && v->is_bool())
          layer->visible = v->as_bool();
        if (const json::Value* v = params.find("opacity"); v && v->is_number()) {
          layer->opacity = static_cast<float>(std::clamp(v->number_to_f64(), 0.0, 1.0));
        }
        if (const json::Value* v = params.find("fill"); v && v->is_number()) {
          layer->fill_opacity = static_cast<float>(std::clamp(v->number_to_f64(), 0.0, 1.0));
        }
        if (const json::Value* v = params.find("blend"); v && v->is_string()) {
          auto mode = blend_mode_from_label(v->as_string());
          if (!mode) {
            return core::Err{CommandError::invalid_params(
                "layer.setProps", fmt::format("unknown blend mode `{}`", v->as_string()))};
          }
          layer->blend = *mode;
        }
        if (const json::Value* v = params.find("clipped"); v && v->is_bool())
          layer->clipped = v->as_bool();
        if (const json::Value* v = params.find("locked"); v && v->is_bool())
          layer->locks.all = v->as_bool();
        if (const json::Value* v = params.find("channels"); v && v->is_array()) {
          std::uint32_t mask = 0;
          const json::Array& items = v->as_array();
          for (std::size_t k = 0; k < items.size() && k < 32; ++k) {
            if (items[k].is_bool() && !items[k].as_bool()) mask |= std::uint32_t{1} << k;
          }
          layer->excluded_channels = mask;
        }
        if (const json::Value* v = params.find("locks"); v && v->is_object()) {
          for (const auto& member : v->as_object()) {
            const bool on = member.value.is_bool() && member.value.as_bool();
            const std::string_view key = member.key;
            if (key == "transparency") {
              layer->locks.transparency = on;
            } else if (key == "pixels") {
              layer->locks.pixels = on;
            } else if (key == "position") {
              layer->locks.position = on;
            } else if (key == "artboard") {
              layer->locks.artboard = on;
            } else if (key == "all") {
              layer->locks.all = on;
            } else {
              return core::Err{CommandError::invalid_params("layer.setProps",
                                                            fmt::format("unknown lock `{}`", key))};
            }
          }
        }
        return Done{};
      }));
  return json::Value();
}

CommandResult<json::Value> cmd_arrange_bring_forward(Session& s, const json::Value& params) {
  return arrange_layer(s, params, 1);
}
CommandResult<json::Value> cmd_arrange_send_backward(Session& s, const json::Value& params) {
  return arrange_layer(s, params, -1);
}
CommandResult<json::Value> cmd_arrange_bring_to_front(Session& s, const json::Value& params) {
  return arrange_layer(s, params, std::numeric_limits<std::int32_t>::max());
}
CommandResult<json::Value> cmd_arrange_send_to_back(Session& s, const json::Value& params) {
  return arrange_layer(s, params, std::numeric_limits<std::int32_t>::min());
}
CommandResult<json::Value> cmd_clipping_create(Session& s, const json::Value& params) {
  return set_clipping(s, params, true);
}
CommandResult<json::Value> cmd_clipping_release(Session& s, const json::Value& params) {
  return set_clipping(s, params, false);
}

}  // namespace

CommandRow layer_new_layer_row() {
  return command_row(CommandSpec{.id = "layer.new.layer",
                                 .label = "Layer\u2026",
                                 .menu_path = {"Layer", "New"},
                                 .grammar = R"({"name":str?})",
                                 .predicate = pred_document_open,
                                 .shortcut = "Cmd+Shift+N",
                                 .undoable = true},
                     cmd_layer_new);
}

CommandRow layer_new_group_row() {
  return command_row(CommandSpec{.id = "layer.new.group",
                                 .label = "Group\u2026",
                                 .menu_path = {"Layer", "New"},
                                 .grammar = R"({"name":str?})",
                                 .predicate = pred_document_open,
                                 .undoable = true},
                     cmd_group_new);
}

CommandRow layer_duplicate_row() {
  return command_row(
      CommandSpec{
          .id = "layer.duplicate",
          .label = "Duplicate Layer\u2026",
          .menu_path = {"Layer"},
          .grammar =
              R"({"layer":id?,"inPlace":bool=false (artboards: keep the copy on the original instead of beside it)} (no layer: every selected layer))",
          .predicate = pred_active_layer,
          .undoable = true},
      cmd_layer_duplicate);
}

CommandRow layer_delete_row() {
  return command_row(CommandSpec{.id = "layer.delete",
                                 .label = "Delete Layer",
                                 .menu_path = {"Layer", "Delete"},
                                 .grammar = R"({"layer":id?} (no layer: every selected layer))",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     cmd_layer_delete);
}

CommandRow layer_set_props_row() {
  return command_row(
      CommandSpec{.id = "layer.setProps",
                  .label = "Layer Properties",
                  .grammar = "{\"layer\":id?,\"name\":str?,\"visible\":bool?,\"opacity\":0..1?,"
                             "\"fill\":0..1?,\"blend\":\"Multiply|\u2026\"?,"
                             "\"clipped\":bool?,\"locked\":bool?,\"locks\":{\"transparency\","
                             "\"pixels\",\"position\",\"artboard\",\"all\":bool}?,"
                             "\"channels\":[bool,\u2026]? (Advanced Blending: which colour "
                             "channels blend, R G B / C M Y K / L a b)}",
                  .predicate = pred_active_layer,
                  .undoable = true},
      cmd_layer_set_props);
}

namespace {

// The row of a command on one layer ("layer" or the active one).
CommandRow one_layer_row(std::string_view id, std::string_view label,
                         std::vector<std::string> menu_path,
                         std::optional<std::string_view> shortcut, CommandHandler handler) {
  return command_row(CommandSpec{.id = id,
                                 .label = label,
                                 .menu_path = std::move(menu_path),
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .shortcut = shortcut,
                                 .undoable = true},
                     std::move(handler));
}

}  // namespace

CommandRow layer_bring_forward_row() {
  return one_layer_row("layer.arrange.bringForward", "Bring Forward", {"Layer", "Arrange"}, "Cmd+]",
                       cmd_arrange_bring_forward);
}
CommandRow layer_send_backward_row() {
  return one_layer_row("layer.arrange.sendBackward", "Send Backward", {"Layer", "Arrange"}, "Cmd+[",
                       cmd_arrange_send_backward);
}
CommandRow layer_bring_to_front_row() {
  return one_layer_row("layer.arrange.bringToFront", "Bring to Front", {"Layer", "Arrange"},
                       "Cmd+Shift+]", cmd_arrange_bring_to_front);
}
CommandRow layer_send_to_back_row() {
  return one_layer_row("layer.arrange.sendToBack", "Send to Back", {"Layer", "Arrange"},
                       "Cmd+Shift+[", cmd_arrange_send_to_back);
}

CommandRow layer_create_clipping_mask_row() {
  return command_row(
      CommandSpec{
          .id = "layer.createClippingMask",
          .label = "Create Clipping Mask",
          .menu_path = {"Layer"},
          .grammar =
              R"({"layer":id?} (no layer: every selected layer but the lowest clips to the layer below it))",
          .predicate = pred_active_layer,
          .shortcut = "Cmd+Alt+G",
          .undoable = true},
      cmd_clipping_create);
}

CommandRow layer_release_clipping_mask_row() {
  return command_row(CommandSpec{.id = "layer.releaseClippingMask",
                                 .label = "Release Clipping Mask",
                                 .menu_path = {"Layer"},
                                 .grammar = R"({"layer":id?} (no layer: every selected layer))",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     cmd_clipping_release);
}

}  // namespace av::engine
