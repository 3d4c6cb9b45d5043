#include "engine/layer/layer_selection.h"

#include <algorithm>

#include "engine/history.h"
#include "engine/session.h"

namespace av::engine {

namespace {

bool in_tree(const doc::Document& d, LayerId id) { return doc::layer_by_id(d, id) != nullptr; }

}  // namespace

CommandResult<Done> set_layer_selection(Session& s, std::vector<LayerId> layers,
                                        std::optional<LayerId> active,
                                        std::optional<LayerId> anchor) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  for (LayerId id : layers) {
    if (!in_tree(d, id)) return core::Err{CommandError::no_such_layer(id)};
  }
  if (active && !in_tree(d, *active)) return core::Err{CommandError::no_such_layer(*active)};
  if (!active && !layers.empty()) active = layers.back();
  if (active && std::find(layers.begin(), layers.end(), *active) == layers.end())
    layers.push_back(*active);
  entry->active_layer = active;
  entry->selected_layers = std::move(layers);
  entry->anchor_layer = anchor ? anchor : active;
  doc_sync_layer_selection(*entry);
  const bool was_saved = entry->saved_revision == entry->revision;
  entry->revision += 1;
  if (was_saved) entry->saved_revision = entry->revision;
  entry->changed_region = color::Rect{};
  return Done{};
}

void set_layer_selection_after_edit(Session& s, std::vector<LayerId> layers,
                                    std::optional<LayerId> active) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return;
  entry->selected_layers = std::move(layers);
  if (active) {
    entry->active_layer = active;
    entry->anchor_layer = active;
  }
  doc_sync_layer_selection(*entry);
  history_set_selection_state(entry->history, doc_selection_state(*entry));
}

std::vector<LayerId> session_selected_layers(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return {};
  return doc_selected_layers_in_tree_order(*entry);
}

Availability pred_selected_layers(const Session& s) {
  if (session_selected_layers(s).empty()) return core::Err{Unavailable{"no layer selected"}};
  return Done{};
}

Availability pred_selected_layers_in_document(const Session& s) {
  if (!session_active_document(s)) return core::Err{Unavailable{"no document open"}};
  return pred_selected_layers(s);
}

std::vector<std::uint64_t> link_group_ids(const doc::Document& d,
                                          const std::vector<LayerId>& layers) {
  std::vector<std::uint64_t> out;
  for (LayerId id : layers) {
    const doc::Layer* l = doc::layer_by_id(d, id);
    if (l && l->link_group) out.push_back(*l->link_group);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace av::engine
