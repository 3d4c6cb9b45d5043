#include "engine/layer_helpers.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "compose/content_bounds.h"
#include "doc/json_forms.h"
#include "engine/selection_ops.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/surface.h"

#include "core/ascii.h"

namespace av::engine {

namespace {

std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void translate_surface(raster::Surface& surface, std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return;
  surface = raster::surface_translated(surface, dx, dy, compose::cached_content_bounds(surface));
}

}  // namespace

CommandResult<LayerId> param_target_layer_id(const Session& s, const json::Value& params) {
  if (const json::Value* layer = params.find("layer"); layer && layer->is_u64())
    return layer->as_u64();
  const OpenDocument* entry = session_active_document(s);
  if (!entry || !entry->active_layer) return core::Err{failed_no_active_layer()};
  return *entry->active_layer;
}

bool is_background_layer(const doc::Document& d, LayerId layer) {
  if (d.layers.empty()) return false;
  const doc::Layer& bottom = d.layers.front();
  return bottom.id == layer && bottom.name == "Background" && bottom.locks.transparency;
}

void background_to_layer0(std::vector<doc::Layer>& root, LayerId layer) {
  if (root.empty()) return;
  doc::Layer& bottom = root.front();
  if (bottom.id != layer || bottom.name != "Background" || !bottom.locks.transparency ||
      !bottom.locks.position || bottom.content.kind() != doc::LayerContent::Kind::Raster) {
    return;
  }
  bottom.name = "Layer 0";
  bottom.locks.transparency = false;
  bottom.locks.position = false;
}

CommandResult<json::Value> arrange_layer(Session& s, const json::Value& params,
                                         std::int32_t steps) {
  auto target = param_target_layer_id(s, params);
  if (!target.ok()) return core::Err{std::move(target).error()};
  const LayerId id = *target;
  auto r = edit_active_document(
      s, "Arrange", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const bool to_end = steps == std::numeric_limits<std::int32_t>::max() ||
                            steps == std::numeric_limits<std::int32_t>::min();
        const std::ptrdiff_t direction = steps > 0 ? 1 : -1;
        if (steps == 0 || !doc::document_move_layer(d, id, direction)) {
          return core::Err{CommandError::failed("layer can't move further")};
        }
        const std::int64_t wanted = to_end ? 10000
                                           : (steps > 0 ? static_cast<std::int64_t>(steps)
                                                        : -static_cast<std::int64_t>(steps));
        for (std::int64_t made = 1; made < wanted; ++made) {
          if (!doc::document_move_layer(d, id, direction)) break;
        }
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  return json::Value();
}

CommandResult<json::Value> set_clipping(Session& s, const json::Value& params, bool create) {
  std::vector<LayerId> ids;
  if (params.find("layer")) {
    auto target = param_target_layer_id(s, params);
    if (!target.ok()) return core::Err{std::move(target).error()};
    ids.push_back(*target);
  } else {
    const OpenDocument* entry = session_active_document(s);
    std::vector<LayerId> selected =
        entry ? doc_selected_layers_in_tree_order(*entry) : std::vector<LayerId>{};
    if (selected.empty()) {
      auto target = param_target_layer_id(s, params);
      if (!target.ok()) return core::Err{std::move(target).error()};
      ids.push_back(*target);
    } else if (selected.size() == 1 || !create) {
      ids = std::move(selected);
    } else {
      ids.assign(selected.begin() + 1, selected.end());
    }
  }
  const std::string_view label = create ? "Create Clipping Mask" : "Release Clipping Mask";
  auto r = edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        for (LayerId id : ids) {
          doc::Layer* layer = doc::layer_by_id(d, id);
          if (!layer) return core::Err{CommandError::no_such_layer(id)};
          layer->clipped = create;
        }
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  json::Array changed;
  for (LayerId id : ids) changed.push_back(json::Value(id));
  return json::Value(json::Object{{"layers", json::Value(std::move(changed))}});
}

CommandResult<json::Value> set_layer_mask(Session& s, const json::Value& params,
                                          std::string_view label, std::optional<doc::Mask> mask) {
  auto target = param_target_layer_id(s, params);
  if (!target.ok()) return core::Err{std::move(target).error()};
  const LayerId id = *target;
  auto r = edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        if (mask) background_to_layer0(d.layers, id);
        doc::Layer* layer = doc::layer_by_id(d, id);
        if (!layer) return core::Err{CommandError::no_such_layer(id)};
        layer->mask = std::move(mask);
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  return json::Value();
}

CommandResult<doc::Layer> duplicate_layer_copy(const doc::Document& d, LayerId id) {
  const doc::Layer* original = doc::layer_by_id(d, id);
  if (!original) return core::Err{CommandError::no_such_layer(id)};
  const bool background = is_background_layer(d, id);
  doc::Layer copy = doc::layer_clone(*original);
  doc::layer_renew_ids(copy);
  copy.name = doc::layer_copy_name(d, original->name);
  if (background) copy.locks = doc::Locks{};
  return copy;
}

void translate_layer_content(doc::Layer& layer, std::int32_t dx, std::int32_t dy) {
  if (layer.mask && layer.mask->linked) translate_surface(layer.mask->surface, dx, dy);
  auto& value = layer.content.value;
  if (auto* pixels = std::get_if<raster::Surface>(&value)) {
    translate_surface(*pixels, dx, dy);
  } else if (auto* group = std::get_if<doc::GroupContent>(&value)) {
    if (group->artboard) {
      color::Rect& r = group->artboard->rect;
      r = color::Rect{add_saturating(r.x0, dx), add_saturating(r.y0, dy), add_saturating(r.x1, dx),
                      add_saturating(r.y1, dy)};
    }
    for (doc::Layer& child : group->children) translate_layer_content(child, dx, dy);
  } else if (auto* text = std::get_if<doc::TextContent>(&value)) {
    // Laying the text out again at its new place is the text engine's work;
    // until it exists the rendered raster moves with the placement, which is
    // what a new layout would draw.
    text->transform.m[4] += dx;
    text->transform.m[5] += dy;
    if (text->cache) translate_surface(*text->cache, dx, dy);
  } else if (auto* smart = std::get_if<doc::SmartContent>(&value)) {
    smart->transform.m[4] += dx;
    smart->transform.m[5] += dy;
    if (smart->cache) translate_surface(*smart->cache, dx, dy);
  }
}

std::optional<doc::Mask> mask_from_selection(const doc::Document& d) {
  if (!d.selection) return std::nullopt;
  doc::Mask mask;
  mask.surface = *d.selection;
  mask.density = 1.0f;
  mask.feather = 0.0f;
  mask.enabled = true;
  mask.linked = true;
  return mask;
}

CommandResult<Done> apply_fill_layer_shape_or_mask(const doc::Document& d, doc::Layer& layer,
                                                   const json::Value& params,
                                                   std::string_view command_id) {
  const json::Value* path_param = params.find("path");
  if (!path_param || path_param->is_null()) {
    layer.mask = mask_from_selection(d);
    return Done{};
  }
  doc::Path path;
  if (const std::string* name = path_param->string_if()) {
    if (name->empty() || *name == "Work Path" || core::ascii_iequals(*name, "work")) {
      if (!d.work_path) return core::Err{CommandError::invalid_params(command_id, "no work path")};
      path = *d.work_path;
    } else {
      auto it = std::find_if(d.paths.begin(), d.paths.end(),
                             [&](const doc::NamedPath& p) { return p.name == *name; });
      if (it == d.paths.end()) {
        return core::Err{command_error_invalid_params_owned(
            command_id, fmt::format("no path named \"{}\"", *name))};
      }
      path = it->path;
    }
  } else {
    auto parsed = doc::path_from_json_value(*path_param);
    if (!parsed.ok())
      return core::Err{command_error_invalid_params_owned(command_id, parsed.error().message())};
    path = std::move(parsed).value();
  }
  doc::VectorMask vector_mask;
  vector_mask.path = std::move(path);
  vector_mask.density = 1.0f;
  vector_mask.feather = 0.0f;
  vector_mask.enabled = true;
  vector_mask.linked = true;
  layer.vector_mask = std::move(vector_mask);
  return Done{};
}

std::string layer_name_from_base(const doc::Document& d, std::string_view base) {
  const std::vector<doc::FlatLayer> flat = doc::layer_tree_flatten_paths(d);
  const bool taken = std::any_of(flat.begin(), flat.end(),
                                 [&](const doc::FlatLayer& f) { return f.layer->name == base; });
  return taken ? doc::unique_layer_name(d, base) : std::string(base);
}

CommandResult<LayerId> layer_via_copy_edit(doc::Document& d, bool cut, LayerId source,
                                           const color::Rect& area, raster::Surface pixels,
                                           const std::array<float, 4>& background) {
  if (cut) {
    const std::optional<raster::Surface> selection = d.selection;
    auto cleared =
        edit_clear_layer_pixels(d, source, area, selection ? &*selection : nullptr, background);
    if (!cleared.ok()) return core::Err{std::move(cleared).error()};
  }
  doc::Layer layer(doc::LayerContent(std::move(pixels)));
  layer.name = layer_name_from_base(d, "Layer");
  const LayerId id = doc::document_insert_layer(d, source, std::move(layer));
  d.selection.reset();
  return id;
}

// ---- visible extents ---------------------------------------------------------------

bool surface_default_is_visible(const raster::Surface& surface) {
  const std::vector<float> px = raster::surface_default_pixel_f32(surface);
  if (!surface.format().alpha) return true;
  return !px.empty() && px.back() > 0.0f;
}

bool surface_default_is_nonzero(const raster::Surface& surface) {
  for (std::uint8_t b : surface.default_pixel()) {
    if (b != 0) return true;
  }
  return false;
}

bool rect_is_empty(const color::Rect& r) {
  return r.is_empty();
}

// The listed layers that exist and lie in no other listed group, in tree
// order.
std::vector<LayerId> outermost_layers_in_tree_order(const doc::Document& d,
                                                    const std::vector<LayerId>& ids) {
  std::unordered_set<LayerId> wanted(ids.begin(), ids.end());
  std::vector<LayerId> out;
  std::vector<doc::LayerPath> taken;
  for (const doc::FlatLayer& flat : doc::layer_tree_flatten_paths(d)) {
    if (!wanted.count(flat.layer->id)) continue;
    const bool inside = std::any_of(taken.begin(), taken.end(), [&](const doc::LayerPath& p) {
      return p.size() < flat.path.size() && std::equal(p.begin(), p.end(), flat.path.begin());
    });
    if (inside) continue;
    taken.push_back(flat.path);
    out.push_back(flat.layer->id);
  }
  return out;
}

CommandResult<json::Value> insert_new_content_layer(Session& s, const json::Value& params,
                                                    std::string_view id, std::string_view label,
                                                    std::string_view base_name,
                                                    doc::LayerContent content) {
  LayerId created = 0;
  auto r = edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer layer(std::move(content));
        layer.name = doc::unique_layer_name(d, base_name);
        auto masked = apply_fill_layer_shape_or_mask(d, layer, params, id);
        if (!masked.ok()) return core::Err{std::move(masked).error()};
        created = doc::document_insert_layer(d, active, std::move(layer));
        active = created;
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  return json::Value(json::Object{{"layer", json::Value(created)}});
}

color::Rect rect_union(const color::Rect& a, const color::Rect& b) {
  const color::Rect r = color::rect_unite(a, b);
  return r.is_empty() ? color::Rect{} : r;
}

color::Rect rect_intersection(const color::Rect& a, const color::Rect& b) {
  const color::Rect r = color::rect_intersect(a, b);
  return r.is_empty() ? color::Rect{} : r;
}

color::Rect layer_surface_extent(const raster::Surface& surface, const color::Rect& canvas) {
  const color::Rect content = compose::cached_content_bounds(surface);
  if (!surface_default_is_visible(surface)) return content;
  return rect_union(content, canvas);
}

color::Rect selection_extent(const raster::Surface& selection, const color::Rect& canvas) {
  const color::Rect content = compose::cached_content_bounds(selection);
  if (!surface_default_is_nonzero(selection)) return content;
  return rect_union(content, canvas);
}

}  // namespace av::engine
