#include "doc/document.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

namespace av::doc {

Document document_new(std::string name, std::int32_t width, std::int32_t height,
                      color::ColorMode mode, color::SampleDepth depth) {
  Document doc;
  doc.id = next_layer_id();
  doc.name = std::move(name);
  doc.size = Size{width, height};
  doc.mode = mode;
  doc.depth = depth;
  doc.text_styles = text_styles_default();
  return doc;
}

// ---- Walking the tree ------------------------------------------------------

namespace {

// Calls f(path, layer) for every layer in pre-order; f returns false to stop.
template <typename Doc, typename F>
void walk(Doc& doc, F&& f) {
  using LayerT = std::conditional_t<std::is_const_v<Doc>, const Layer, Layer>;
  using ListT =
      std::conditional_t<std::is_const_v<Doc>, const std::vector<Layer>, std::vector<Layer>>;
  struct Frame {
    ListT* list;
    std::size_t next;
  };
  std::vector<Frame> stack{{&doc.layers, 0}};
  LayerPath path;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.list->size()) {
      stack.pop_back();
      if (!path.empty()) path.pop_back();
      continue;
    }
    const std::size_t index = top.next++;
    LayerT& layer = (*top.list)[index];
    path.push_back(index);
    if (!f(static_cast<const LayerPath&>(path), layer)) return;
    auto* kids = layer.content.children();
    if (kids && !kids->empty()) {
      stack.push_back(Frame{kids, 0});
    } else {
      path.pop_back();
    }
  }
}

template <typename Doc>
auto* resolve(Doc& doc, const LayerPath& path) {
  using LayerT = std::conditional_t<std::is_const_v<Doc>, const Layer, Layer>;
  auto* list = &doc.layers;
  LayerT* layer = nullptr;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!list || path[i] >= list->size()) return static_cast<LayerT*>(nullptr);
    layer = &(*list)[path[i]];
    list = layer->content.children();
  }
  return layer;
}

// The list that holds the layer at `path` (the root list or a group's
// children), or null.
std::vector<Layer>* parent_list(Document& doc, const LayerPath& path) {
  if (path.empty()) return nullptr;
  if (path.size() == 1) return &doc.layers;
  Layer* parent = resolve(doc, LayerPath(path.begin(), path.end() - 1));
  return parent ? parent->content.children() : nullptr;
}

std::unordered_set<std::string_view> all_names(const Document& doc) {
  std::unordered_set<std::string_view> names;
  walk(doc, [&names](const LayerPath&, const Layer& l) {
    names.insert(l.name);
    return true;
  });
  return names;
}

}  // namespace

std::vector<FlatLayer> layer_tree_flatten_paths(const Document& doc) {
  std::vector<FlatLayer> out;
  walk(doc, [&out](const LayerPath& path, const Layer& l) {
    out.push_back(FlatLayer{path, path.size() - 1, &l});
    return true;
  });
  return out;
}

std::vector<const Layer*> layer_tree_flatten(const Document& doc) {
  std::vector<const Layer*> out;
  std::vector<const Layer*> stack;
  for (auto it = doc.layers.rbegin(); it != doc.layers.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const Layer* l = stack.back();
    stack.pop_back();
    out.push_back(l);
    if (const auto* kids = l->content.children()) {
      for (auto it = kids->rbegin(); it != kids->rend(); ++it) stack.push_back(&*it);
    }
  }
  return out;
}

std::optional<LayerPath> layer_path_by_id(const Document& doc, LayerId id) {
  std::optional<LayerPath> found;
  walk(doc, [&](const LayerPath& path, const Layer& l) {
    if (l.id != id) return true;
    found = path;
    return false;
  });
  return found;
}

const Layer* layer_at_path(const Document& doc, const LayerPath& path) {
  return resolve(doc, path);
}
Layer* layer_at_path(Document& doc, const LayerPath& path) {
  return resolve(doc, path);
}

const Layer* layer_by_id(const Document& doc, LayerId id) {
  auto path = layer_path_by_id(doc, id);
  return path ? resolve(doc, *path) : nullptr;
}

Layer* layer_by_id(Document& doc, LayerId id) {
  auto path = layer_path_by_id(doc, id);
  return path ? resolve(doc, *path) : nullptr;
}

// ---- Editing the tree ------------------------------------------------------

LayerId document_insert_layer(Document& doc, std::optional<LayerId> anchor, Layer layer) {
  const LayerId id = layer.id;
  if (anchor) {
    if (auto path = layer_path_by_id(doc, *anchor)) {
      if (auto* list = parent_list(doc, *path)) {
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(path->back() + 1),
                     std::move(layer));
        return id;
      }
    }
  }
  doc.layers.push_back(std::move(layer));
  return id;
}

std::optional<Layer> document_remove_layer(Document& doc, LayerId id) {
  auto path = layer_path_by_id(doc, id);
  if (!path) return std::nullopt;
  auto* list = parent_list(doc, *path);
  if (!list || path->back() >= list->size()) return std::nullopt;
  const auto it = list->begin() + static_cast<std::ptrdiff_t>(path->back());
  Layer removed = std::move(*it);
  list->erase(it);
  return removed;
}

bool document_move_layer(Document& doc, LayerId id, std::ptrdiff_t delta) {
  auto path = layer_path_by_id(doc, id);
  if (!path) return false;
  auto* list = parent_list(doc, *path);
  if (!list) return false;
  const std::size_t i = path->back();
  // j = i + delta must lie in [0, size); computed without overflow.
  if (delta < 0 && static_cast<std::size_t>(-(delta + 1)) >= i) return false;
  if (delta > 0 && static_cast<std::size_t>(delta) >= list->size() - i) return false;
  const std::size_t j = delta < 0 ? i - static_cast<std::size_t>(-(delta + 1)) - 1
                                  : i + static_cast<std::size_t>(delta);
  if (i == j) return true;
  Layer moving = std::move((*list)[i]);
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
  list->insert(list->begin() + static_cast<std::ptrdiff_t>(j), std::move(moving));
  return true;
}

std::size_t document_max_group_depth(const Document& doc) {
  struct Entry {
    const std::vector<Layer>* list;
    std::size_t depth;
  };
  std::vector<Entry> stack{{&doc.layers, 0}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    if (!e.list->empty()) deepest = std::max(deepest, e.depth);
    for (const Layer& l : *e.list) {
      const auto* kids = l.content.children();
      if (kids && !kids->empty()) stack.push_back({kids, e.depth + 1});
    }
  }
  return deepest;
}

// ---- Names -----------------------------------------------------------------

std::string unique_layer_name(const Document& doc, std::string_view base) {
  const auto names = all_names(doc);
  const std::size_t bound = names.size() + 1;
  for (std::size_t n = 1; n <= bound; ++n) {
    std::string candidate(base);
    candidate += ' ';
    candidate += std::to_string(n);
    if (!names.contains(candidate)) return candidate;
  }
  return std::string(base);
}

std::string layer_copy_name(const Document& doc, std::string_view name) {
  // Reduce "X copy" and "X copy N" to X.
  std::string_view base = name;
  const std::size_t at = name.rfind(" copy");
  if (at != std::string_view::npos) {
    const std::string_view rest = name.substr(at + 5);
    if (rest.empty()) {
      base = name.substr(0, at);
    } else if (rest.size() >= 2 && rest[0] == ' ' &&
               std::all_of(rest.begin() + 1, rest.end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      base = name.substr(0, at);
    }
  }
  const auto names = all_names(doc);
  std::string first(base);
  first += " copy";
  if (!names.contains(first)) return first;
  const std::size_t bound = names.size() + 2;
  for (std::size_t n = 2; n <= bound; ++n) {
    std::string candidate = first + ' ' + std::to_string(n);
    if (!names.contains(candidate)) return candidate;
  }
  return first;
}

std::optional<std::uint64_t> next_link_group(const Document& doc) {
  std::vector<std::uint64_t> used;
  walk(doc, [&used](const LayerPath&, const Layer& l) {
    if (l.link_group) used.push_back(*l.link_group);
    return true;
  });
  if (used.empty()) return 1;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  if (used.back() != std::numeric_limits<std::uint64_t>::max()) return used.back() + 1;
  std::uint64_t candidate = 1;
  for (std::uint64_t v : used) {
    if (v < candidate) continue;  // 0 in use does not matter
    if (v != candidate) return candidate;
    if (candidate == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
    ++candidate;
  }
  return candidate;
}

bool layer_is_background(const Document& doc, const LayerPath& path) {
  if (path.size() != 1 || path[0] != 0 || doc.layers.empty()) return false;
  const Layer& l = doc.layers[0];
  return l.name == "Background" && l.locks.transparency;
}

// ---- Locks -----------------------------------------------------------------

Locks effective_locks_at_path(const Document& doc, const LayerPath& path) {
  Locks out;
  const std::vector<Layer>* list = &doc.layers;
  for (std::size_t index : path) {
    if (!list || index >= list->size()) break;
    const Layer& l = (*list)[index];
    out.transparency = out.transparency || l.locks.transparency;
    out.pixels = out.pixels || l.locks.pixels;
    out.position = out.position || l.locks.position;
    out.artboard = out.artboard || l.locks.artboard;
    out.all = out.all || l.locks.all;
    list = l.content.children();
  }
  return out;
}

Locks effective_locks_by_id(const Document& doc, LayerId id) {
  auto path = layer_path_by_id(doc, id);
  return path ? effective_locks_at_path(doc, *path) : Locks{};
}

}  // namespace av::doc
