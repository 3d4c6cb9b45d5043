#pragma once
// The undo history of one open document: the earlier versions undo returns
// to, the versions redo returns to, and the label and layer selection of the
// current version. Versions are whole shared documents whose pixel tiles are
// shared between versions, so the memory of the history is measured by
// counting every shared tile once.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/document.h"

namespace av::engine {

using LayerId = std::uint64_t;
using doc::DocumentPtr;

// The layer targeting of one document version.
struct LayerSelectionState {
  std::optional<LayerId> active;
  std::vector<LayerId> selected;

  friend bool operator==(const LayerSelectionState&, const LayerSelectionState&) = default;
};

// One undo or redo step: an earlier (or later) version with its label and
// layer selection.
struct HistoryEntry {
  LayerSelectionState selection;
  std::string label;
  DocumentPtr snapshot;
};

// The tiles the snapshots of a history hold, each counted once however many
// snapshots share it. Counted per tile map first: a surface whose map is
// already held adds only a reference to that map, without a look at its
// tiles; the tiles of a map are counted (by the identity of their buffers)
// when the map is first held and uncounted when the last reference to it
// goes. Tracked maps are never written (versions are immutable), so the
// identity of a map stands for its tiles while it is held.
struct TileAccounting {
  struct Entry {
    unsigned __int128 count = 0;  // entries of held maps that hold the buffer
    std::uint64_t bytes = 0;
  };
  std::unordered_map<const void*, Entry> tiles;
  // Per tile map: the surfaces of tracked versions that read it.
  std::unordered_map<const void*, unsigned __int128> maps;
  unsigned __int128 total_bytes = 0;
};

struct DocHistory {
  std::optional<TileAccounting> accounting;
  std::deque<HistoryEntry> undo;  // oldest first
  std::uint64_t max_states = 50;
  std::uint64_t memory_budget = 0;  // bytes; 0 = no budget
  std::vector<HistoryEntry> redo;   // the step redo restores first is last
  std::string label = "Open";
  LayerSelectionState selection;
};

struct RestoredVersion {
  DocumentPtr snapshot;
  LayerSelectionState selection;
};

// Calls f(surface) for every surface of the version that holds pixels: per
// layer in tree order its content surface (pixels, or the rendered cache of
// text, shape and smart layers) and its mask, then every alpha channel, then
// the quick mask.
template <typename F>
void for_each_version_surface(const doc::Document& document, F&& f);

// Calls f(tile) for every tile of those surfaces, in the same order.
template <typename F>
void for_each_version_tile(const doc::Document& document, F&& f);

// Moves the current version into the undo list as a step and makes a new
// version current: the commit step of the command transaction.
void history_push_step(DocHistory& history, std::string label, DocumentPtr previous,
                       LayerSelectionState new_selection);
std::optional<RestoredVersion> history_undo(DocHistory& history, DocumentPtr current);
std::optional<RestoredVersion> history_redo(DocHistory& history, DocumentPtr current);
// Drops the oldest undo steps that do not fit the memory budget (keeping the
// newest); answers how many were dropped.
std::uint64_t history_trim_to_memory_budget(DocHistory& history, const doc::Document& current);
void history_set_selection_state(DocHistory& history, LayerSelectionState state);
// Clears redo and drops the newest undo step without restoring it.
bool history_discard_last_step(DocHistory& history);
void history_clear_redo(DocHistory& history);
void history_clear(DocHistory& history);
// Bytes of the tiles of the history and the current version, each once.
std::uint64_t history_memory_bytes(const DocHistory& history, const doc::Document& current);
// Bytes of the tiles only the history holds.
std::uint64_t history_reclaimable_bytes(const DocHistory& history, const doc::Document& current);
// Undo labels oldest first, then the current label.
std::vector<std::string> history_labels(const DocHistory& history);

void history_track_snapshot_tiles(TileAccounting& accounting, const doc::Document& snapshot);
void history_untrack_snapshot_tiles(TileAccounting& accounting, const doc::Document& snapshot);

// ---- inline template ----

template <typename F>
void for_each_version_surface(const doc::Document& document, F&& f) {
  for (const doc::FlatLayer& flat : doc::layer_tree_flatten_paths(document)) {
    const doc::Layer& layer = *flat.layer;
    const auto& value = layer.content.value;
    if (const auto* raster = std::get_if<raster::Surface>(&value)) {
      f(*raster);
    } else if (const auto* text = std::get_if<doc::TextContent>(&value)) {
      if (text->cache) f(*text->cache);
    } else if (const auto* shape = std::get_if<doc::ShapeContent>(&value)) {
      if (shape->cache) f(*shape->cache);
    } else if (const auto* smart = std::get_if<doc::SmartContent>(&value)) {
      if (smart->cache) f(*smart->cache);
    }
    if (layer.mask) f(layer.mask->surface);
  }
  for (const doc::Channel& channel : document.channels) f(channel.surface);
  if (document.quick_mask) f(document.quick_mask->surface);
}

template <typename F>
void for_each_version_tile(const doc::Document& document, F&& f) {
  for_each_version_surface(document, [&](const raster::Surface& surface) {
    for (const auto& [key, tile] : surface.tiles()) f(tile);
  });
}

}  // namespace av::engine
