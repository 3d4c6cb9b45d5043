#include "engine/layer/layer_ops.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "compose/content_bounds.h"
#include "engine/layer_helpers.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/surface.h"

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

bool is_background_layer(const doc::Document& d, LayerId layer) {
  if (d.layers.empty()) return false;
  const doc::Layer& bottom = d.layers.front();
  return bottom.id == layer && bottom.name == "Background" && bottom.locks.transparency;
}

void background_to_layer0(doc::Document& d, LayerId layer) {
  if (!is_locked_background(d, layer)) return;
  doc::Layer& bottom = d.layers.front();
  bottom.name = "Layer 0";
  bottom.locks.transparency = false;
  bottom.locks.position = false;
}

CommandResult<json::Value> arrange_layer(Session& s, const TargetLayer& layer, std::int32_t steps) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, layer));
  AV_TRY(edit_active_document(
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
      }));
  return json::Value();
}

CommandResult<json::Value> set_clipping(Session& s, const TargetLayer& layer, bool create) {
  std::vector<LayerId> ids;
  if (layer.given) {
    LayerId target = 0;
    AV_TRY_ASSIGN(target, target_layer_id(s, layer));
    ids.push_back(target);
  } else {
    const OpenDocument* entry = session_active_document(s);
    std::vector<LayerId> selected =
        entry ? doc_selected_layers_in_tree_order(*entry) : std::vector<LayerId>{};
    if (selected.empty()) {
      LayerId target = 0;
      AV_TRY_ASSIGN(target, target_layer_id(s, layer));
      ids.push_back(target);
    } else if (selected.size() == 1 || !create) {
      ids = std::move(selected);
    } else {
      ids.assign(selected.begin() + 1, selected.end());
    }
  }
  const std::string_view label = create ? "Create Clipping Mask" : "Release Clipping Mask";
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        for (LayerId id : ids) {
          doc::Layer* layer = doc::layer_by_id(d, id);
          if (!layer) return core::Err{CommandError::no_such_layer(id)};
          layer->clipped = create;
        }
        return Done{};
      }));
  json::Array changed;
  for (LayerId id : ids) changed.push_back(json::Value(id));
  return json::Value(json::Object{{"layers", json::Value(std::move(changed))}});
}

CommandResult<json::Value> set_layer_mask(Session& s, const TargetLayer& layer,
                                          std::string_view label, std::optional<doc::Mask> mask) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, layer));
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        if (mask) background_to_layer0(d, id);
        doc::Layer* layer = doc::layer_by_id(d, id);
        if (!layer) return core::Err{CommandError::no_such_layer(id)};
        layer->mask = std::move(mask);
        return Done{};
      }));
  return json::Value();
}

CommandResult<doc::Layer> duplicate_layer_copy(const doc::Document& d, LayerId id) {
  const doc::Layer* original = doc::layer_by_id(d, id);
  if (!original) return core::Err{CommandError::no_such_layer(id)};
  const bool background = is_background_layer(d, id);
  doc::Layer copy = *original;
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

void translate_layer_vector_data(doc::Layer& layer, std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const doc::Affine m{{1.0, 0.0, 0.0, 1.0, static_cast<double>(dx), static_cast<double>(dy)}};
  if (layer.vector_mask && layer.vector_mask->linked)
    layer.vector_mask->path = doc::path_transformed(layer.vector_mask->path, m);
  auto& value = layer.content.value;
  if (auto* shape = std::get_if<doc::ShapeContent>(&value)) {
    shape->path = doc::path_transformed(shape->path, m);
    if (shape->cache) translate_surface(*shape->cache, dx, dy);
  } else if (auto* group = std::get_if<doc::GroupContent>(&value)) {
    for (doc::Layer& child : group->children) translate_layer_vector_data(child, dx, dy);
  }
}

std::string layer_name_from_base(const doc::Document& d, std::string_view base) {
  const std::vector<const doc::Layer*> flat = doc::layer_tree_flatten(d);
  const bool taken =
      std::any_of(flat.begin(), flat.end(), [&](const doc::Layer* l) { return l->name == base; });
  return taken ? doc::unique_layer_name(d, base) : std::string(base);
}

CommandResult<LayerId> layer_via_copy_edit(doc::Document& d, bool cut, LayerId source,
                                           const color::Rect& area, raster::Surface pixels,
                                           const std::array<float, 4>& background) {
  if (cut) {
    const std::optional<raster::Surface> selection = d.selection;
    AV_TRY(edit_clear_layer_pixels(d, source, area, selection ? &*selection : nullptr, background));
  }
  doc::Layer layer(doc::LayerContent(std::move(pixels)));
  layer.name = layer_name_from_base(d, "Layer");
  const LayerId id = doc::document_insert_layer(d, source, std::move(layer));
  d.selection.reset();
  return id;
}

// The listed layers that exist and lie in no other listed group, in tree
// order.
std::vector<LayerId> outermost_layers_in_tree_order(const doc::Document& d,
                                                    const std::vector<LayerId>& ids) {
  std::unordered_set<LayerId> wanted(ids.begin(), ids.end());
  std::vector<LayerId> out;
  // Tree order (pre-order, each list bottom-up), each layer with whether a
  // listed group encloses it; no paths, so deep trees cost no more per layer.
  struct Entry {
    const doc::Layer* layer;
    bool inside;
  };
  std::vector<Entry> stack;
  for (auto it = d.layers.rbegin(); it != d.layers.rend(); ++it) stack.push_back({&*it, false});
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    bool inside = e.inside;
    if (!inside && wanted.count(e.layer->id)) {
      out.push_back(e.layer->id);
      inside = true;
    }
    if (const auto* kids = e.layer->content.children()) {
      for (auto it = kids->rbegin(); it != kids->rend(); ++it) stack.push_back({&*it, inside});
    }
  }
  return out;
}

}  // namespace av::engine
