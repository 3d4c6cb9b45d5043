// The core rows that create, copy, remove, restyle, reorder and clip layers.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/change_region.h"
#include "engine/document_new.h"
#include "engine/history.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

json::Value layer_result(LayerId id) {
  return json::Value(json::Object{{"layer", json::Value(id)}});
}

// ---- parameters ----------------------------------------------------------------------

struct NewLayerParams {
  std::optional<std::string> name;
};
const auto kNewLayerParams =
    param_record<NewLayerParams>(param::text("name", &NewLayerParams::name).lenient());

struct DuplicateParams {
  TargetLayer layer;
  bool in_place = false;
};
const auto kDuplicateParams = param_record<DuplicateParams>(
    param::target_layer("layer", &DuplicateParams::layer),
    param::flag("inPlace", &DuplicateParams::in_place, false).lenient());

// Layer Properties: every key is optional and a value of the wrong kind is
// passed over; an unknown blend mode or lock is refused once the layer is
// found, the blend mode first.
struct LockChanges {
  std::optional<bool> transparency, pixels, position, artboard, all;
};
struct LayerPropsParams {
  TargetLayer layer;
  // "visible" with nothing but "layer" (and the runner's "coalesce") beside
  // it: the undo step is "Layer Visibility".
  bool visibility_only = false;
  std::optional<std::string> name;
  std::optional<bool> visible;
  std::optional<float> opacity;
  std::optional<float> fill;
  Deferred<doc::BlendMode> blend = std::optional<doc::BlendMode>();
  std::optional<bool> clipped;
  std::optional<bool> locked;
  Deferred<LockChanges> locks = std::optional<LockChanges>();
  // Bit k set: colour channel k is left out of the blend.
  std::optional<std::uint32_t> excluded_channels;
};

bool only_keys(const json::Value& params, std::initializer_list<std::string_view> allowed) {
  const json::Object* object = params.object_if();
  if (!object) return true;
  for (const auto& member : *object) {
    if (std::find(allowed.begin(), allowed.end(), std::string_view(member.key)) == allowed.end())
      return false;
  }
  return true;
}

CommandResult<Done> read_visible(const ParamContext& cx, std::string_view key,
                                 LayerPropsParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v) return Done{};
  p.visibility_only = only_keys(cx.params, {"layer", "visible", "coalesce"});
  if (v->is_bool()) p.visible = v->as_bool();
  return Done{};
}

CommandResult<Done> read_blend(const ParamContext& cx, std::string_view key, LayerPropsParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v || !v->is_string()) return Done{};
  const std::optional<doc::BlendMode> mode = doc::blend_mode_from_label(v->as_string());
  if (mode) {
    p.blend = mode;
  } else {
    p.blend = core::Err{CommandError::invalid_params(cx.id, fmt::format("unknown blend mode `{}`", v->as_string()))};
  }
  return Done{};
}

CommandResult<Done> read_locks(const ParamContext& cx, std::string_view key, LayerPropsParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v || !v->is_object()) return Done{};
  LockChanges l;
  for (const auto& member : v->as_object()) {
    const bool on = member.value.is_bool() && member.value.as_bool();
    const std::string_view name = member.key;
    if (name == "transparency") {
      l.transparency = on;
    } else if (name == "pixels") {
      l.pixels = on;
    } else if (name == "position") {
      l.position = on;
    } else if (name == "artboard") {
      l.artboard = on;
    } else if (name == "all") {
      l.all = on;
    } else {
      p.locks = core::Err{CommandError::invalid_params(cx.id, fmt::format("unknown lock `{}`", name))};
      return Done{};
    }
  }
  p.locks = std::optional<LockChanges>(l);
  return Done{};
}

CommandResult<Done> read_channels(const ParamContext& cx, std::string_view key,
                                  LayerPropsParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v || !v->is_array()) return Done{};
  std::uint32_t mask = 0;
  const json::Array& items = v->as_array();
  for (std::size_t k = 0; k < items.size() && k < 32; ++k) {
    if (items[k].is_bool() && !items[k].as_bool()) mask |= std::uint32_t{1} << k;
  }
  p.excluded_channels = mask;
  return Done{};
}

using LP = LayerPropsParams;
const auto kLayerPropsParams = param_record<LP>(
    param::target_layer("layer", &LP::layer), param::text("name", &LP::name).lenient(),
    param::custom<LP>("visible", ParamType::Bool, read_visible),
    param::number("opacity", &LP::opacity, 0, 1).lenient(),
    param::number("fill", &LP::fill, 0, 1).lenient(),
    param::custom<LP>("blend", ParamType::Choice, read_blend),
    param::flag("clipped", &LP::clipped).lenient(), param::flag("locked", &LP::locked).lenient(),
    param::custom<LP>("channels", ParamType::Json, read_channels),
    param::custom<LP>("locks", ParamType::Object, read_locks));

// ---- handlers --------------------------------------------------------------------------

CommandResult<json::Value> new_layer(Session& s, const NewLayerParams& p, bool group) {
  const std::optional<std::string>& name = p.name;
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

CommandResult<json::Value> cmd_layer_new(Session& s, const NewLayerParams& p) {
  return new_layer(s, p, false);
}

CommandResult<json::Value> cmd_group_new(Session& s, const NewLayerParams& p) {
  return new_layer(s, p, true);
}

CommandResult<json::Value> cmd_layer_duplicate(Session& s, const DuplicateParams& p) {
  if (!p.layer.given && selected_count(s) > 1) return duplicate_selected_layers(s, p.in_place);
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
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

CommandResult<json::Value> cmd_layer_delete(Session& s, const LayerParams& p) {
  if (!p.layer.given && selected_count(s) > 1) return delete_selected_layers(s);
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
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

CommandResult<json::Value> cmd_layer_set_props(Session& s, const LayerPropsParams& p) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
  const DocumentPtr before = session_active_document(s)->document;
  AV_TRY(
      edit_active_document(s, p.visibility_only ? "Layer Visibility" : "Layer Properties",
                           [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
                             doc::Layer* layer = doc::layer_by_id(d, id);
                             if (!layer) return core::Err{CommandError::no_such_layer(id)};
                             std::optional<doc::BlendMode> blend;
                             AV_TRY_ASSIGN(blend, p.blend);
                             std::optional<LockChanges> locks;
                             AV_TRY_ASSIGN(locks, p.locks);
                             if (p.name) layer->name = *p.name;
                             if (p.visible) layer->visible = *p.visible;
                             if (p.opacity) layer->opacity = *p.opacity;
                             if (p.fill) layer->fill_opacity = *p.fill;
                             if (blend) layer->blend = *blend;
                             if (p.clipped) layer->clipped = *p.clipped;
                             if (p.locked) layer->locks.all = *p.locked;
                             if (p.excluded_channels)
                               layer->excluded_channels = *p.excluded_channels;
                             if (locks) {
                               if (locks->transparency)
                                 layer->locks.transparency = *locks->transparency;
                               if (locks->pixels) layer->locks.pixels = *locks->pixels;
                               if (locks->position) layer->locks.position = *locks->position;
                               if (locks->artboard) layer->locks.artboard = *locks->artboard;
                               if (locks->all) layer->locks.all = *locks->all;
                             }
                             return Done{};
                           }));
  // Clipping and channel changes reach layers other than this one; anything
  // else is bounded by the layers that changed.
  OpenDocument& entry = *session_active_document(s);
  if (!p.clipped && !p.excluded_channels && before->size == entry.document->size)
    entry.changed_region = layer_change_region(*before, *entry.document);
  return json::Value();
}

CommandResult<json::Value> cmd_arrange_bring_forward(Session& s, const LayerParams& p) {
  return arrange_layer(s, p.layer, 1);
}
CommandResult<json::Value> cmd_arrange_send_backward(Session& s, const LayerParams& p) {
  return arrange_layer(s, p.layer, -1);
}
CommandResult<json::Value> cmd_arrange_bring_to_front(Session& s, const LayerParams& p) {
  return arrange_layer(s, p.layer, std::numeric_limits<std::int32_t>::max());
}
CommandResult<json::Value> cmd_arrange_send_to_back(Session& s, const LayerParams& p) {
  return arrange_layer(s, p.layer, std::numeric_limits<std::int32_t>::min());
}
CommandResult<json::Value> cmd_clipping_create(Session& s, const LayerParams& p) {
  return set_clipping(s, p.layer, true);
}
CommandResult<json::Value> cmd_clipping_release(Session& s, const LayerParams& p) {
  return set_clipping(s, p.layer, false);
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
                     kNewLayerParams, cmd_layer_new);
}

CommandRow layer_new_group_row() {
  return command_row(CommandSpec{.id = "layer.new.group",
                                 .label = "Group\u2026",
                                 .menu_path = {"Layer", "New"},
                                 .grammar = R"({"name":str?})",
                                 .predicate = pred_document_open,
                                 .undoable = true},
                     kNewLayerParams, cmd_group_new);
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
      kDuplicateParams, cmd_layer_duplicate);
}

CommandRow layer_delete_row() {
  return command_row(CommandSpec{.id = "layer.delete",
                                 .label = "Delete Layer",
                                 .menu_path = {"Layer", "Delete"},
                                 .grammar = R"({"layer":id?} (no layer: every selected layer))",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_layer_delete);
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
      kLayerPropsParams, cmd_layer_set_props);
}

namespace {

// The row of a command on one layer ("layer" or the active one).
CommandRow one_layer_row(std::string_view id, std::string_view label,
                         std::vector<std::string> menu_path,
                         std::optional<std::string_view> shortcut,
                         CommandResult<json::Value> (*handler)(Session&, const LayerParams&)) {
  return command_row(CommandSpec{.id = id,
                                 .label = label,
                                 .menu_path = std::move(menu_path),
                                 .grammar = R"({"layer":id?})",
                                 .predicate = pred_active_layer,
                                 .shortcut = shortcut,
                                 .undoable = true},
                     kLayerParams, handler);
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
      kLayerParams, cmd_clipping_create);
}

CommandRow layer_release_clipping_mask_row() {
  return command_row(CommandSpec{.id = "layer.releaseClippingMask",
                                 .label = "Release Clipping Mask",
                                 .menu_path = {"Layer"},
                                 .grammar = R"({"layer":id?} (no layer: every selected layer))",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_clipping_release);
}

}  // namespace av::engine
