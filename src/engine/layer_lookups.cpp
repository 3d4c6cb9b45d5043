#include "engine/layer_lookups.h"

#include <algorithm>

namespace av::engine {

namespace {

CommandResult<const raster::Surface*> shown_surface(const doc::Document& document, LayerId id) {
  const doc::Layer* layer = doc::layer_by_id(document, id);
  const raster::Surface* surface = layer ? doc::layer_shown_surface(*layer) : nullptr;
  if (!surface) return core::Err{CommandError::no_such_layer(id)};
  return surface;
}

}  // namespace

CommandResult<std::vector<doc::Layer>> layers_cloned_by_ids(const doc::Document& document,
                                                            std::span<const LayerId> ids) {
  std::vector<doc::Layer> out;
  for (LayerId id : ids) {
    const doc::Layer* layer = doc::layer_by_id(document, id);
    if (!layer) return core::Err{CommandError::no_such_layer(id)};
    out.push_back(doc::layer_clone(*layer));
  }
  return out;
}

CommandResult<std::vector<const raster::Surface*>> layer_surfaces_by_ids(
    const doc::Document& document, std::span<const LayerId> ids) {
  std::vector<const raster::Surface*> out;
  for (LayerId id : ids) {
    const raster::Surface* surface = nullptr;
    AV_TRY_ASSIGN(surface, shown_surface(document, id));
    out.push_back(surface);
  }
  return out;
}

CommandResult<std::vector<raster::Surface>> layer_surface_copies_by_ids(
    const doc::Document& document, std::span<const LayerId> ids) {
  std::vector<raster::Surface> out;
  for (LayerId id : ids) {
    const raster::Surface* surface = nullptr;
    AV_TRY_ASSIGN(surface, shown_surface(document, id));
    out.push_back(*surface);
  }
  return out;
}

std::vector<json::Value> layer_rows_by_ids(const doc::Document& document,
                                           std::span<const LayerId> ids) {
  std::vector<json::Value> out;
  for (LayerId id : ids) {
    const doc::Layer* layer = doc::layer_by_id(document, id);
    if (!layer) continue;
    out.emplace_back(json::Object{{"layer", json::Value(id)}, {"name", json::Value(layer->name)}});
  }
  return out;
}

std::vector<std::pair<doc::LayerPath, LayerId>> layers_under_roots(
    std::span<const doc::FlatLayer> flat, std::span<const doc::LayerPath> roots,
    doc::LabelColor label, bool& changed) {
  std::vector<std::pair<doc::LayerPath, LayerId>> out;
  for (const doc::FlatLayer& f : flat) {
    const bool under = std::any_of(roots.begin(), roots.end(), [&](const doc::LayerPath& root) {
      return root.size() <= f.path.size() && std::equal(root.begin(), root.end(), f.path.begin());
    });
    if (!under) continue;
    if (f.layer->label != label) changed = true;
    out.emplace_back(f.path, f.layer->id);
  }
  return out;
}

std::vector<LayerId> expand_with_linked_layers(const doc::Document& document,
                                               std::span<const LayerId> ids) {
  std::vector<LayerId> out(ids.begin(), ids.end());
  std::vector<std::uint64_t> groups;
  for (LayerId id : ids) {
    const doc::Layer* layer = doc::layer_by_id(document, id);
    if (layer && layer->link_group) groups.push_back(*layer->link_group);
  }
  if (groups.empty()) return out;
  for (const doc::FlatLayer& f : doc::layer_tree_flatten_paths(document)) {
    const auto& g = f.layer->link_group;
    if (!g || std::find(groups.begin(), groups.end(), *g) == groups.end()) continue;
    if (std::find(out.begin(), out.end(), f.layer->id) == out.end()) out.push_back(f.layer->id);
  }
  return out;
}

std::vector<LayerId> visible_layer_ids_top_down(std::span<const doc::Layer> layers) {
  std::vector<LayerId> out;
  // Explicit stack: trees of any depth.
  std::vector<std::span<const doc::Layer>> stack{layers};
  while (!stack.empty()) {
    std::span<const doc::Layer>& list = stack.back();
    if (list.empty()) {
      stack.pop_back();
      continue;
    }
    const doc::Layer& top = list.back();
    list = list.first(list.size() - 1);
    out.push_back(top.id);
    const auto* group = std::get_if<doc::GroupContent>(&top.content.value);
    if (group && group->expanded) stack.emplace_back(group->children);
  }
  return out;
}

}  // namespace av::engine
