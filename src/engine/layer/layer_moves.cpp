#include "engine/layer/layer_moves.h"

#include <unordered_set>

#include <fmt/format.h>

#include "compose/content_bounds.h"
#include "engine/layer/layer_ops.h"

namespace av::engine {

namespace {

std::optional<color::Rect> nonempty(const color::Rect& r) {
  if (r.x1 <= r.x0 || r.y1 <= r.y0) return std::nullopt;
  return r;
}

}  // namespace

std::optional<color::Rect> layer_pixel_bounds(const doc::Layer& layer) {
  const auto& v = layer.content.value;
  if (const auto* r = std::get_if<raster::Surface>(&v))
    return nonempty(compose::cached_content_bounds(*r));
  if (const auto* g = std::get_if<doc::GroupContent>(&v)) {
    // Children of children are reached through an explicit stack, so a deep
    // tree costs no recursion.
    color::Rect out;
    std::vector<const doc::Layer*> stack;
    for (const doc::Layer& child : g->children) stack.push_back(&child);
    while (!stack.empty()) {
      const doc::Layer* l = stack.back();
      stack.pop_back();
      if (const auto* kids = l->content.children()) {
        for (const doc::Layer& child : *kids) stack.push_back(&child);
      } else if (const std::optional<color::Rect> b = layer_pixel_bounds(*l)) {
        out = color::rect_unite(out, *b);
      }
    }
    return nonempty(out);
  }
  const raster::Surface* cache = nullptr;
  if (const auto* t = std::get_if<doc::TextContent>(&v)) cache = t->cache ? &*t->cache : nullptr;
  if (const auto* sh = std::get_if<doc::ShapeContent>(&v))
    cache = sh->cache ? &*sh->cache : nullptr;
  if (const auto* sm = std::get_if<doc::SmartContent>(&v))
    cache = sm->cache ? &*sm->cache : nullptr;
  if (!cache) return std::nullopt;
  return nonempty(compose::cached_content_bounds(*cache));
}

std::vector<LayerBounds> layer_bounds_entries(const doc::Document& d,
                                              std::span<const LayerId> layers) {
  std::vector<LayerBounds> out;
  const std::vector<LayerId> listed(layers.begin(), layers.end());
  for (LayerId id : outermost_layers_in_tree_order(d, listed)) {
    const doc::Layer* l = doc::layer_by_id(d, id);
    if (!l) continue;
    if (const std::optional<color::Rect> b = layer_pixel_bounds(*l))
      out.push_back(LayerBounds{id, {b->x0, b->y0, b->x1, b->y1}});
  }
  return out;
}

std::vector<LayerMove> outermost_layer_entries(const doc::Document& d,
                                               std::span<const LayerMove> moves) {
  std::vector<LayerMove> first;
  std::unordered_set<LayerId> seen;
  for (const LayerMove& m : moves) {
    if (seen.insert(m.id).second) first.push_back(m);
  }
  std::vector<LayerId> ids;
  for (const LayerMove& m : first) ids.push_back(m.id);
  const std::vector<LayerId> outer = outermost_layers_in_tree_order(d, ids);
  const std::unordered_set<LayerId> kept(outer.begin(), outer.end());
  std::vector<LayerMove> out;
  for (const LayerMove& m : first) {
    if (kept.count(m.id)) out.push_back(m);
  }
  return out;
}

CommandResult<Done> translate_layers(doc::Document& d, std::span<const LayerMove> moves) {
  for (const LayerMove& m : moves) {
    if (m.dx == 0 && m.dy == 0) continue;
    const std::optional<doc::LayerPath> path = doc::layer_path_by_id(d, m.id);
    if (!path) return core::Err{CommandError::no_such_layer(m.id)};
    doc::Layer* layer = doc::layer_at_path(d, *path);
    const doc::Locks locks = doc::effective_locks_at_path(d, *path);
    if (locks.position || locks.all) {
      return core::Err{
          CommandError::failed(fmt::format("layer \"{}\" is position-locked", layer->name))};
    }
    translate_layer_content(*layer, m.dx, m.dy);
    translate_layer_vector_data(*layer, m.dx, m.dy);
  }
  return Done{};
}

}  // namespace av::engine
