#include "engine/session.h"

#include <algorithm>
#include <unordered_set>

#include "doc/document.h"
#include "engine/change_region.h"
#include "engine/jobs.h"
#include "engine/services.h"

namespace av::engine {

namespace {

std::optional<LayerId> topmost_root_layer(const doc::Document& d) {
  if (d.layers.empty()) return std::nullopt;
  return d.layers.back().id;
}

// A layer of the tree with this id, reached through group children.
bool layer_exists(const doc::Document& d, LayerId id) {
  auto path = doc::layer_path_by_id(d, id);
  return path && doc::layer_at_path(d, *path) != nullptr;
}

bool contains(const std::vector<LayerId>& list, LayerId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

Session::~Session() {
  // Nobody will read what running jobs produce any more: let their threads
  // stop at their next look at the flag.
  for (JobRecord& job : jobs) {
    if (job.progress) job.progress->cancel.store(true);
  }
  if (job_start_slot && job_start_slot->progress) job_start_slot->progress->cancel.store(true);
}

Session session_new() {
  return Session{};
}

std::uint64_t next_document_id() {
  return doc::next_layer_id();
}

OpenDocument* session_active_document(Session& s) {
  if (!s.active || *s.active >= s.documents.size()) return nullptr;
  return &s.documents[*s.active];
}
const OpenDocument* session_active_document(const Session& s) {
  if (!s.active || *s.active >= s.documents.size()) return nullptr;
  return &s.documents[*s.active];
}

OpenDocument open_document_new(doc::Document document, std::optional<std::string> path) {
  OpenDocument entry;
  const std::optional<LayerId> top = topmost_root_layer(document);
  entry.active_layer = top;
  entry.anchor_layer = top;
  if (top) entry.selected_layers.push_back(*top);
  entry.history.selection = LayerSelectionState{top, entry.selected_layers};
  entry.document = std::make_shared<const doc::Document>(std::move(document));
  entry.source_path = std::move(path);
  return entry;
}

std::size_t session_add_document(Session& s, doc::Document document,
                                 std::optional<std::string> source_path) {
  for (std::size_t i = 0; i < s.documents.size();) {
    if (s.documents[i].document && s.documents[i].document->id == document.id) {
      document.id = next_document_id();
      i = 0;
    } else {
      ++i;
    }
  }
  OpenDocument entry = open_document_new(std::move(document), std::move(source_path));
  entry.history.max_states = std::max<std::uint32_t>(1, s.preferences.history_states);
  entry.history.memory_budget = static_cast<std::uint64_t>(s.preferences.memory_usage_mb) << 20;
  s.documents.push_back(std::move(entry));
  s.active = s.documents.size() - 1;
  return *s.active;
}

std::pair<std::size_t, json::Value> session_add_opened_document(Session& s,
                                                                doc::Document document) {
  json::Value report;
  if (auto policy = family_services().apply_color_policy) report = policy(s, document);
  const std::size_t index = session_add_document(s, std::move(document), std::nullopt);
  return {index, std::move(report)};
}

std::optional<OpenDocument> session_close_document(Session& s, std::size_t index) {
  if (index >= s.documents.size()) return std::nullopt;
  const std::uint64_t id = s.documents[index].document ? s.documents[index].document->id : 0;
  const OpenDocument& entry = s.documents[index];
  if (entry.revision != entry.saved_revision) {
    const bool is_child = std::any_of(s.smart_object_links.begin(), s.smart_object_links.end(),
                                      [&](const SmartObjectLink& l) { return l.child == id; });
    if (is_child) {
      if (auto write_back = family_services().smart_object_write_back) (void)write_back(s, index);
    }
  }
  std::erase_if(s.smart_object_links,
                [&](const SmartObjectLink& l) { return l.child == id || l.parent == id; });
  std::vector<std::uint64_t> to_cancel;
  for (const JobRecord& job : s.jobs) {
    if (job.document && *job.document == id) to_cancel.push_back(job.id);
  }
  for (std::uint64_t job : to_cancel) cancel_job(s, job);

  OpenDocument removed = std::move(s.documents[index]);
  s.documents.erase(s.documents.begin() + static_cast<std::ptrdiff_t>(index));
  if (s.documents.empty()) {
    s.active.reset();
  } else if (s.active && *s.active > index) {
    *s.active -= 1;
  } else if (!s.active || *s.active == index) {
    s.active = std::min(index, s.documents.size() - 1);
  }
  return removed;
}

CommandResult<Done> session_select_layer(Session& s, LayerId layer) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  if (!layer_exists(*entry->document, layer)) return core::Err{CommandError::no_such_layer(layer)};
  entry->active_layer = layer;
  entry->anchor_layer = layer;
  entry->selected_layers = {layer};
  const bool was_saved = entry->saved_revision == entry->revision;
  entry->revision += 1;
  if (was_saved) entry->saved_revision = entry->revision;
  entry->changed_region = color::Rect{};
  return Done{};
}

std::optional<std::size_t> session_move_document(Session& s, std::size_t from, std::size_t to) {
  if (from >= s.documents.size()) return std::nullopt;
  std::optional<std::uint64_t> active_id;
  if (const OpenDocument* a = session_active_document(s)) active_id = a->document->id;
  OpenDocument moved = std::move(s.documents[from]);
  s.documents.erase(s.documents.begin() + static_cast<std::ptrdiff_t>(from));
  const std::size_t at = std::min(to, s.documents.size());
  s.documents.insert(s.documents.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  s.active.reset();
  if (active_id) {
    for (std::size_t i = 0; i < s.documents.size(); ++i) {
      if (s.documents[i].document->id == *active_id) {
        s.active = i;
        break;
      }
    }
  }
  return at;
}

namespace {

bool history_step(Session& s, bool undo) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return false;
  const std::uint64_t id = entry->document->id;
  for (const JobRecord& job : s.jobs) {
    if (job.document && *job.document == id) return false;
  }
  entry->coalesce_key.reset();
  std::optional<RestoredVersion> restored = undo ? history_undo(entry->history, entry->document)
                                                 : history_redo(entry->history, entry->document);
  if (!restored) return false;
  const ChangedRegion region = doc_changed_region(*entry->document, *restored->snapshot);
  entry->document = std::move(restored->snapshot);
  doc_restore_layer_selection(*entry, std::move(restored->selection));
  entry->revision += 1;
  entry->changed_region = region;
  return true;
}

}  // namespace

bool session_undo_step(Session& s) {
  return history_step(s, true);
}
bool session_redo_step(Session& s) {
  return history_step(s, false);
}

void doc_sync_layer_selection(OpenDocument& e) {
  if (!e.active_layer) {
    e.selected_layers.clear();
    return;
  }
  if (!contains(e.selected_layers, *e.active_layer)) {
    e.selected_layers = {*e.active_layer};
  } else {
    std::unordered_set<LayerId> in_tree;
    for (const doc::Layer* layer : doc::layer_tree_flatten(*e.document)) in_tree.insert(layer->id);
    std::unordered_set<LayerId> seen;
    std::vector<LayerId> kept;
    kept.reserve(e.selected_layers.size());
    for (LayerId id : e.selected_layers) {
      if (in_tree.count(id) && seen.insert(id).second) kept.push_back(id);
    }
    e.selected_layers = std::move(kept);
  }
  if (e.anchor_layer && !contains(e.selected_layers, *e.anchor_layer))
    e.anchor_layer = e.active_layer;
}

void doc_restore_layer_selection(OpenDocument& e, LayerSelectionState state) {
  if (state.active && layer_exists(*e.document, *state.active)) {
    e.active_layer = state.active;
    e.selected_layers = std::move(state.selected);
  } else if (!(e.active_layer && layer_exists(*e.document, *e.active_layer))) {
    e.active_layer = topmost_root_layer(*e.document);
  }
  doc_sync_layer_selection(e);
  doc_clamp_channel_targets(e);
}

void doc_clamp_channel_targets(OpenDocument& e) {
  const doc::Document& d = *e.document;
  const std::size_t components = color::channel_count(d.mode);
  const std::size_t alphas = d.channels.size();
  switch (e.channel_target.kind) {
    case ChannelTarget::Kind::None:
      break;
    case ChannelTarget::Kind::Component:
      if (e.channel_target.index >= components) e.channel_target = ChannelTarget::none();
      break;
    case ChannelTarget::Kind::Alpha:
      if (e.channel_target.index >= alphas) e.channel_target = ChannelTarget::none();
      break;
  }
  if (e.component_visibility.size() > components) e.component_visibility.resize(components);
  if (e.alpha_visibility.size() > alphas) e.alpha_visibility.resize(alphas);
  if (e.mask_view && !active_mask_target(e)) e.mask_view.reset();
}

std::optional<MaskView> active_mask_target(const OpenDocument& e) {
  if (!e.mask_view || !e.active_layer || e.mask_view->layer != *e.active_layer || !e.document)
    return std::nullopt;
  const doc::Layer* layer = doc::layer_by_id(*e.document, e.mask_view->layer);
  if (!layer || !layer->mask) return std::nullopt;
  return e.mask_view;
}

std::string_view active_layer_error_text(ActiveLayerError error) {
  return error == ActiveLayerError::NoDocument ? "no document open" : "no active layer";
}

core::Result<const doc::Layer*, ActiveLayerError> session_active_layer(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{ActiveLayerError::NoDocument};
  if (!entry->active_layer) return core::Err{ActiveLayerError::NoActiveLayer};
  auto path = doc::layer_path_by_id(*entry->document, *entry->active_layer);
  const doc::Layer* layer = path ? doc::layer_at_path(*entry->document, *path) : nullptr;
  if (!layer) return core::Err{ActiveLayerError::NoActiveLayer};
  return layer;
}

std::vector<LayerId> doc_selected_layers_in_tree_order(const OpenDocument& e) {
  std::vector<LayerId> out;
  if (!e.active_layer) return out;
  const bool active_selected = contains(e.selected_layers, *e.active_layer);
  std::unordered_set<LayerId> wanted;
  if (active_selected) {
    wanted.insert(e.selected_layers.begin(), e.selected_layers.end());
  } else {
    wanted.insert(*e.active_layer);
  }
  for (const doc::Layer* layer : doc::layer_tree_flatten(*e.document)) {
    if (wanted.count(layer->id)) out.push_back(layer->id);
  }
  return out;
}

LayerSelectionState doc_selection_state(const OpenDocument& e) {
  return LayerSelectionState{e.active_layer, e.selected_layers};
}

bool document_is_unchanged(const std::vector<OpenDocument>& documents, std::size_t index,
                           const std::weak_ptr<const doc::Document>& version) {
  if (index >= documents.size()) return false;
  const DocumentPtr& current = documents[index].document;
  // Identity of the shared record, not equality of contents.
  const auto held = version.lock();
  return held && current && held.get() == current.get();
}

}  // namespace av::engine
