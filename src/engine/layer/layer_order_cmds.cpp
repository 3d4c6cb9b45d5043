// Moving or copying layers above, below or into a target layer, and copying
// layers into another open document.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "compose/content_bounds.h"
#include "core/saturate.h"
#include "engine/document_new.h"
#include "engine/history.h"
#include "engine/layer/layer_ops.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/convert.h"

namespace av::engine {

namespace {

CommandError move_error(std::string_view message) {
  return CommandError::invalid_params("layer.moveTo", message);
}

bool is_prefix(const doc::LayerPath& prefix, const doc::LayerPath& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The list a path's last index refers into, or null when a step is no group.
std::vector<doc::Layer>* parent_list(doc::Document& d, const doc::LayerPath& path) {
  std::vector<doc::Layer>* list = &d.layers;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] >= list->size()) return nullptr;
    list = (*list)[path[i]].content.children();
    if (!list) return nullptr;
  }
  return list;
}

// The bounds of what a layer paints by itself, children included.
color::Rect layer_pixel_bounds(const doc::Layer& layer, const color::Rect& canvas) {
  const auto& v = layer.content.value;
  if (const auto* r = std::get_if<raster::Surface>(&v)) return layer_surface_extent(*r, canvas);
  if (const auto* g = std::get_if<doc::GroupContent>(&v)) {
    color::Rect out;
    for (const doc::Layer& child : g->children)
      out = color::rect_unite(out, layer_pixel_bounds(child, canvas));
    return out;
  }
  const raster::Surface* cache = nullptr;
  if (const auto* t = std::get_if<doc::TextContent>(&v)) cache = t->cache ? &*t->cache : nullptr;
  if (const auto* sh = std::get_if<doc::ShapeContent>(&v))
    cache = sh->cache ? &*sh->cache : nullptr;
  if (const auto* sm = std::get_if<doc::SmartContent>(&v))
    cache = sm->cache ? &*sm->cache : nullptr;
  return cache ? compose::cached_content_bounds(*cache) : color::Rect{};
}

// Every pixel surface of a layer tree, masks included.
template <typename F>
void visit_layer_surfaces(doc::Layer& layer, F&& f) {
  if (layer.mask) f(layer.mask->surface);
  auto& v = layer.content.value;
  if (auto* r = std::get_if<raster::Surface>(&v)) f(*r);
  if (auto* g = std::get_if<doc::GroupContent>(&v)) {
    for (doc::Layer& child : g->children) visit_layer_surfaces(child, f);
  }
  if (auto* t = std::get_if<doc::TextContent>(&v); t && t->cache) f(*t->cache);
  if (auto* sh = std::get_if<doc::ShapeContent>(&v); sh && sh->cache) f(*sh->cache);
  if (auto* sm = std::get_if<doc::SmartContent>(&v); sm && sm->cache) f(*sm->cache);
}

bool copyable_mode(color::ColorMode mode) {
  return mode == color::ColorMode::Grayscale || mode == color::ColorMode::Rgb ||
         mode == color::ColorMode::Cmyk || mode == color::ColorMode::Lab;
}

CommandError copy_error(std::string_view message) {
  return CommandError::invalid_params("layer.copyToDocument", message);
}

// ---- layer.moveTo's parameters ---------------------------------------------------------

enum class Place : std::uint8_t { Above, Below, Into };
constexpr std::string_view kPlaceNames[] = {"above", "below", "into"};

struct MoveToParams {
  TargetLayer layer;
  LayerId target = 0;
  Place position = Place::Above;
  bool copy = false;
  // "layers" given: every id once, in the order given.
  std::optional<std::vector<LayerId>> layers;
};

// A value that is no string is passed over.
CommandResult<Done> read_place(const ParamContext& cx, std::string_view key, MoveToParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v || !v->is_string()) return Done{};
  const std::string& name = v->as_string();
  for (std::size_t i = 0; i < std::size(kPlaceNames); ++i) {
    if (name == kPlaceNames[i]) {
      p.position = static_cast<Place>(i);
      return Done{};
    }
  }
  return core::Err{move_error("position must be above, below, or into")};
}

// Present (even null) means a list, which excludes "layer".
CommandResult<Done> read_moved_layers(const ParamContext& cx, std::string_view key,
                                      MoveToParams& p) {
  const json::Value* v = cx.params.find(key);
  if (!v) return Done{};
  if (p.layer.given) return core::Err{move_error("give either `layer` or `layers`, not both")};
  const json::Array* items = v->array_if();
  if (!items || items->empty())
    return core::Err{move_error("`layers` must be a nonempty array of ids")};
  std::vector<LayerId> ids;
  for (const json::Value& item : *items) {
    if (!item.is_u64()) return core::Err{move_error("every layer id must be an unsigned integer")};
    if (std::find(ids.begin(), ids.end(), item.as_u64()) != ids.end())
      return core::Err{move_error("duplicate layer id")};
    ids.push_back(item.as_u64());
  }
  p.layers = std::move(ids);
  return Done{};
}

const auto kMoveToParams = param_record<MoveToParams>(
    param::target_layer("layer", &MoveToParams::layer),
    param::index("target", &MoveToParams::target)
        .required("missing `{key}`")
        .refused_with("missing `{key}`"),
    param::custom<MoveToParams>("position", ParamType::Choice, read_place)
        .with_choices(kPlaceNames)
        .with_default("above"),
    param::flag("copy", &MoveToParams::copy, false).lenient(),
    param::custom<MoveToParams>("layers", ParamType::Json, read_moved_layers));

// ---- layer.copyToDocument's parameters --------------------------------------------------

// The command checks its parameters between its checks of the session: the
// destination's index before the source's, the layers once both documents
// are known, the placement last. So a member holds what its key reads as,
// or the error it is refused with, and the command reports it at that point.

struct CopyToDocumentParams {
  // Indices as given; the command checks them against the open documents.
  Deferred<std::uint64_t> document = std::optional<std::uint64_t>();
  Deferred<std::uint64_t> source = std::optional<std::uint64_t>();
  // None: the source's selected layers.
  Deferred<std::vector<LayerId>> layers = std::optional<std::vector<LayerId>>();
  bool center = false;
  Deferred<std::array<double, 2>> at = std::optional<std::array<double, 2>>();
  Deferred<std::array<double, 2>> offset = std::optional<std::array<double, 2>>();
};
using CP = CopyToDocumentParams;

// Present (even null): an unsigned integer.
template <Deferred<std::uint64_t> CP::*member>
CommandResult<Done> read_document_index(const ParamContext& cx, std::string_view key, CP& p) {
  const json::Value* v = cx.params.find(key);
  if (!v) return Done{};
  if (!v->is_u64()) {
    p.*member = core::Err{copy_error(fmt::format("`{}` must be a document index", key))};
  } else {
    p.*member = std::optional<std::uint64_t>(v->as_u64());
  }
  return Done{};
}

// Present (even null): an array of unsigned integers.
CommandResult<Done> read_copied_layers(const ParamContext& cx, std::string_view key, CP& p) {
  const json::Value* v = cx.params.find(key);
  if (!v) return Done{};
  const json::Array* items = v->array_if();
  std::vector<LayerId> ids;
  for (std::size_t i = 0; items && i < items->size(); ++i) {
    if (!(*items)[i].is_u64()) {
      items = nullptr;
    } else {
      ids.push_back((*items)[i].as_u64());
    }
  }
  if (!items) {
    p.layers = core::Err{copy_error("`layers` must be an array of layer ids")};
  } else {
    p.layers = std::optional<std::vector<LayerId>>(std::move(ids));
  }
  return Done{};
}

// Present (even null): two finite numbers within +-1e7.
template <Deferred<std::array<double, 2>> CP::*member>
CommandResult<Done> read_point(const ParamContext& cx, std::string_view key, CP& p) {
  const json::Value* v = cx.params.find(key);
  if (!v) return Done{};
  const json::Array* items = v->array_if();
  bool ok = items && items->size() == 2;
  std::array<double, 2> out{};
  for (std::size_t i = 0; ok && i < 2; ++i) {
    const json::Value& e = (*items)[i];
    ok = e.is_number() && std::isfinite(e.number_to_f64()) && std::abs(e.number_to_f64()) <= 1e7;
    if (ok) out[i] = e.number_to_f64();
  }
  if (!ok) {
    p.*member = core::Err{copy_error(fmt::format("`{}` must be [x, y] (pixels)", key))};
  } else {
    p.*member = std::optional<std::array<double, 2>>(out);
  }
  return Done{};
}

const auto kCopyToDocumentParams = param_record<CP>(
    param::custom<CP>("document", ParamType::Number, read_document_index<&CP::document>),
    param::custom<CP>("layers", ParamType::Json, read_copied_layers)
        .with_default("the source's selected layers"),
    param::custom<CP>("source", ParamType::Number, read_document_index<&CP::source>)
        .with_default("active"),
    param::flag("center", &CP::center, false).lenient(),
    param::custom<CP>("at", ParamType::Json, read_point<&CP::at>),
    param::custom<CP>("offset", ParamType::Json, read_point<&CP::offset>).with_default("[0,0]"));

// The index given, within the open documents.
CommandResult<std::optional<std::size_t>> document_index(const Deferred<std::uint64_t>& given,
                                                         std::size_t count) {
  std::optional<std::uint64_t> index;
  AV_TRY_ASSIGN(index, given);
  if (!index) return std::optional<std::size_t>();
  if (*index >= count)
    return core::Err{copy_error(fmt::format("no document {} (there are {})", *index, count))};
  return std::optional<std::size_t>(static_cast<std::size_t>(*index));
}

std::int32_t offset_component(double v) {
  if (std::isnan(v)) return 0;
  return core::saturating_cast<std::int32_t>(std::round(v));
}

CommandResult<json::Value> cmd_layer_move_to(Session& s, const MoveToParams& p) {
  const LayerId target = p.target;
  const Place position = p.position;
  const bool copy = p.copy;
  const bool given_list = p.layers.has_value();
  std::vector<LayerId> requested;
  if (given_list) {
    requested = *p.layers;
  } else {
    LayerId one = 0;
    AV_TRY_ASSIGN(one, target_layer_id(s, p.layer));
    requested.push_back(one);
  }
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& current = *entry->document;
  const auto target_path = doc::layer_path_by_id(current, target);
  if (!target_path) return core::Err{CommandError::no_such_layer(target)};
  for (LayerId id : requested) {
    if (!doc::layer_path_by_id(current, id)) return core::Err{CommandError::no_such_layer(id)};
  }
  const std::vector<LayerId> moved = outermost_layers_in_tree_order(current, requested);
  if (moved.size() == 1 && moved.front() == target && !given_list && !copy) return json::Value();
  for (LayerId id : moved) {
    const auto path = doc::layer_path_by_id(current, id);
    if (path && is_prefix(*path, *target_path)) {
      if (copy && position != Place::Into && id == target) continue;
      return core::Err{move_error("target cannot be one of the moved layers or its descendant")};
    }
  }
  if (position == Place::Into) {
    const doc::Layer* t = doc::layer_by_id(current, target);
    if (!t || !t->content.is_group()) return core::Err{move_error("target is not a group")};
  }
  const std::optional<LayerId> active_before = entry->active_layer;
  std::vector<LayerId> copies;
  AV_TRY(edit_active_document(
      s, copy ? "Duplicate Layer" : "Reorder Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        std::vector<doc::Layer> taken;
        if (copy) {
          // Every copy is made before any is inserted, so names are chosen
          // against the same document.
          for (LayerId id : moved) {
            std::optional<doc::Layer> dup;
            AV_TRY_ASSIGN(dup, duplicate_layer_copy(d, id));
            copies.push_back(dup->id);
            taken.push_back(std::move(*dup));
          }
        } else {
          for (LayerId id : moved) {
            auto removed = doc::document_remove_layer(d, id);
            if (!removed) return core::Err{CommandError::no_such_layer(id)};
            taken.push_back(std::move(*removed));
          }
        }
        const auto path = doc::layer_path_by_id(d, target);
        if (!path) return core::Err{CommandError::no_such_layer(target)};
        if (position == Place::Into) {
          doc::Layer* group = doc::layer_at_path(d, *path);
          std::vector<doc::Layer>* children = group ? group->content.children() : nullptr;
          if (!children) return core::Err{move_error("target is not a group")};
          for (doc::Layer& layer : taken) children->push_back(std::move(layer));
        } else {
          std::vector<doc::Layer>* list = parent_list(d, *path);
          if (!list) return core::Err{move_error("target's parent is not a group")};
          const std::size_t at = path->back() + (position == Place::Below ? 0 : 1);
          list->insert(list->begin() + static_cast<std::ptrdiff_t>(std::min(at, list->size())),
                       std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
        }
        if (copy) {
          if (!copies.empty()) active = copies.back();
        } else if (given_list) {
          const bool kept = active_before && std::find(requested.begin(), requested.end(),
                                                       *active_before) != requested.end();
          active = kept ? *active_before : requested.back();
        } else {
          active = moved.front();
        }
        return Done{};
      }));
  if (given_list) {
    if (OpenDocument* e = session_active_document(s)) {
      e->selected_layers = copy ? copies : requested;
      doc_sync_layer_selection(*e);
      e->anchor_layer = e->active_layer;
      history_set_selection_state(e->history, doc_selection_state(*e));
    }
  }
  if (copy) {
    json::Array ids;
    for (LayerId id : copies) ids.push_back(json::Value(id));
    if (given_list) {
      return json::Value(
          json::Object{{"layers", json::Value(std::move(ids))},
                       {"moved", json::Value(static_cast<std::uint64_t>(moved.size()))}});
    }
    return copies.empty() ? json::Value()
                          : json::Value(json::Object{{"layer", json::Value(copies.back())}});
  }
  if (given_list)
    return json::Value(
        json::Object{{"moved", json::Value(static_cast<std::uint64_t>(moved.size()))}});
  return json::Value();
}

CommandResult<json::Value> cmd_layer_copy_to_document(Session& s, const CopyToDocumentParams& p) {
  const std::size_t count = s.documents.size();
  std::optional<std::size_t> dest_index;
  AV_TRY_ASSIGN(dest_index, document_index(p.document, count));
  if (!dest_index) return core::Err{copy_error("missing `document` (the destination's index)")};
  std::optional<std::size_t> source_param;
  AV_TRY_ASSIGN(source_param, document_index(p.source, count));
  std::size_t source_index = 0;
  if (source_param) {
    source_index = *source_param;
  } else if (s.active && *s.active < count) {
    source_index = *s.active;
  } else {
    return core::Err{CommandError::no_active_document()};
  }
  const std::size_t dest = *dest_index;
  if (dest == source_index)
    return core::Err{copy_error("the destination is the source document (use layer.duplicate)")};
  const OpenDocument& source_entry = s.documents[source_index];
  const doc::Document& source = *source_entry.document;
  std::optional<std::vector<LayerId>> given_layers;
  AV_TRY_ASSIGN(given_layers, p.layers);
  const std::vector<LayerId> listed =
      given_layers ? std::move(*given_layers) : doc_selected_layers_in_tree_order(source_entry);
  for (LayerId id : listed) {
    if (!doc::layer_by_id(source, id)) return core::Err{CommandError::no_such_layer(id)};
  }
  const std::vector<LayerId> roots = outermost_layers_in_tree_order(source, listed);
  if (roots.empty()) return core::Err{copy_error("no layers to copy")};
  const doc::Document& destination = *s.documents[dest].document;
  if (!copyable_mode(source.mode)) {
    return core::Err{
        CommandError::failed(fmt::format("layers can't be copied with a {} {} document",
                                         color::color_mode_name(source.mode), "source"))};
  }
  if (!copyable_mode(destination.mode)) {
    return core::Err{
        CommandError::failed(fmt::format("layers can't be copied with a {} {} document",
                                         color::color_mode_name(destination.mode), "destination"))};
  }

  // The copies, with fresh ids, in the source's tree order.
  std::vector<doc::Layer> staged;
  for (LayerId id : roots) {
    const doc::Layer* original = doc::layer_by_id(source, id);
    if (!original) return core::Err{CommandError::no_such_layer(id)};
    doc::Layer copy = *original;
    doc::layer_renew_ids(copy);
    const doc::Layer& bottom = source.layers.front();
    if (bottom.id == id && bottom.name == "Background" && bottom.locks.transparency &&
        bottom.locks.position && bottom.content.kind() == doc::LayerContent::Kind::Raster) {
      copy.name = layer_name_from_base(destination, "Layer");
      copy.locks = doc::Locks{};
    }
    staged.push_back(std::move(copy));
  }
  // Pixels take the destination's colour mode and depth. Converting between
  // two different profiles of one mode needs the colour-settings service,
  // which is not built yet: such pixels keep their values.
  if (source.mode != destination.mode || source.depth != destination.depth) {
    for (doc::Layer& layer : staged) {
      visit_layer_surfaces(layer, [&](raster::Surface& surface) {
        color::PixelFormat to = surface.format();
        const bool one_channel_mask = to.mode == color::ColorMode::Grayscale && !to.alpha;
        if (!one_channel_mask)
          to.mode = doc_layer_pixel_format(destination.mode, destination.depth).mode;
        to.sample = destination.depth;
        if (!(to == surface.format())) surface = raster::surface_convert_format(surface, to);
      });
    }
  }

  // Placement.
  const color::Rect source_canvas{0, 0, source.size.width, source.size.height};
  color::Rect bounds;
  for (const doc::Layer& layer : staged)
    bounds = color::rect_unite(bounds, layer_pixel_bounds(layer, source_canvas));
  if (bounds.is_empty()) bounds = source_canvas;
  const double cx = (static_cast<double>(bounds.x0) + bounds.x1) / 2.0;
  const double cy = (static_cast<double>(bounds.y0) + bounds.y1) / 2.0;
  double dx = 0.0, dy = 0.0;
  if (p.center) {
    dx = destination.size.width / 2.0 - cx;
    dy = destination.size.height / 2.0 - cy;
  } else {
    std::optional<std::array<double, 2>> at;
    AV_TRY_ASSIGN(at, p.at);
    if (at) {
      dx = (*at)[0] - cx;
      dy = (*at)[1] - cy;
    } else {
      std::optional<std::array<double, 2>> offset;
      AV_TRY_ASSIGN(offset, p.offset);
      if (offset) {
        dx = (*offset)[0];
        dy = (*offset)[1];
      }
    }
  }
  const std::int32_t ox = offset_component(dx), oy = offset_component(dy);
  if (ox != 0 || oy != 0) {
    for (doc::Layer& layer : staged) {
      translate_layer_content(layer, ox, oy);
      if (layer.vector_mask) {
        layer.vector_mask->path = doc::path_transformed(
            layer.vector_mask->path, doc::Affine{{1, 0, 0, 1, double(ox), double(oy)}});
      }
    }
  }

  std::vector<doc::Pattern> carried;
  for (const doc::Pattern& p : source.patterns) {
    const bool known = std::any_of(destination.patterns.begin(), destination.patterns.end(),
                                   [&](const doc::Pattern& q) { return q.id == p.id; });
    if (!known) carried.push_back(p);
  }

  const std::optional<std::size_t> previous_active = s.active;
  s.active = dest;
  std::vector<LayerId> inserted;
  auto r = edit_active_document(
      s, roots.size() == 1 ? "Duplicate Layer" : "Duplicate Layers",
      [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        for (doc::Pattern& p : carried) d.patterns.push_back(std::move(p));
        std::optional<LayerId> anchor = active;
        for (doc::Layer& layer : staged) {
          anchor = doc::document_insert_layer(d, anchor, std::move(layer));
          inserted.push_back(*anchor);
        }
        if (!inserted.empty()) active = inserted.back();
        return Done{};
      });
  if (!r.ok()) {
    s.active = previous_active;
    return core::Err{std::move(r).error()};
  }
  if (OpenDocument* e = session_active_document(s)) {
    e->selected_layers = inserted;
    doc_sync_layer_selection(*e);
    e->anchor_layer = e->active_layer;
    history_set_selection_state(e->history, doc_selection_state(*e));
  }
  json::Array ids;
  for (LayerId id : inserted) ids.push_back(json::Value(id));
  return json::Value(
      json::Object{{"document", json::Value(static_cast<std::uint64_t>(dest))},
                   {"layers", json::Value(std::move(ids))},
                   {"offset", json::Value(json::Array{json::Value(ox), json::Value(oy)})}});
}

Availability pred_copy_to_document(const Session& s) {
  AV_TRY(pred_active_layer(s));
  if (s.documents.size() < 2) return core::Err{Unavailable{"no other document is open"}};
  return Done{};
}

}  // namespace

CommandRow layer_move_to_row() {
  return command_row(
      CommandSpec{.id = "layer.moveTo",
                  .label = "Reorder Layer",
                  .grammar =
                      "{\"layer\":id?| \"layers\":[id,\u2026]?, "
                      "\"target\":id,\"position\":\"above|below|into\"=\"above\",\"copy\":bool="
                      "false} (layers: one undoable move, document order preserved; copy: place "
                      "duplicates there and leave the "
                      "layers, as \u2325-dragging a Layers panel row)",
                  .predicate = pred_active_layer,
                  .undoable = true},
      kMoveToParams, cmd_layer_move_to);
}

CommandRow layer_copy_to_document_row() {
  return command_row(
      CommandSpec{.id = "layer.copyToDocument",
                  .label = "Copy Layers to Document",
                  .grammar = "{\"document\":index (destination),\"layers\":[id,\u2026]?=the "
                             "source's selected layers,\"source\":index?=active,"
                             "\"center\":bool=false (centre on the destination's "
                             "canvas),\"at\":[x,y]? (centre the copies on this point),"
                             "\"offset\":[dx,dy]?=[0,0] (from their place in the source)}",
                  .predicate = pred_copy_to_document,
                  .undoable = true},
      kCopyToDocumentParams, cmd_layer_copy_to_document);
}

}  // namespace av::engine
