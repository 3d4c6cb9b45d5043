#pragma once
// The undo history of one open document: the earlier versions undo returns
// to, the versions redo returns to, and the label and layer selection of the
// current version. Versions are whole shared documents whose pixel tiles are
// shared between versions, so the memory of the history is measured by
// counting every shared tile once.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/command_error.h"

namespace av::doc {
struct Document;
}

namespace av::engine {

using DocumentPtr = std::shared_ptr<const doc::Document>;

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

}  // namespace av::engine
