#include "engine/history.h"

#include <limits>
#include <unordered_set>
#include <utility>

#include "engine/history_internal.h"

namespace av::engine {

namespace {

using u128 = unsigned __int128;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturate(u128 v) {
  return v > kU64Max ? kU64Max : static_cast<std::uint64_t>(v);
}

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kU64Max : r;
}

void track(std::optional<TileAccounting>& acc, const DocumentPtr& doc) {
  if (acc && doc) history_track_snapshot_tiles(*acc, *doc);
}
void untrack(std::optional<TileAccounting>& acc, const DocumentPtr& doc) {
  if (acc && doc) history_untrack_snapshot_tiles(*acc, *doc);
}

// Adds to `sum` the bytes of the version's tiles not yet in `seen`, skipping
// whole maps already in `seen_maps` (their tiles are all in `seen`).
void add_unseen(const doc::Document& doc, std::unordered_set<const void*>& seen_maps,
                std::unordered_set<const void*>& seen, std::uint64_t& sum) {
  for_each_version_surface(doc, [&](const raster::Surface& surface) {
    const void* map = surface.tile_map_identity();
    if (!map || !seen_maps.insert(map).second) return;
    for (const auto& [key, tile] : surface.tiles()) {
      if (seen.insert(tile.identity()).second) sum = add_sat(sum, tile.size());
    }
  });
}

// Bytes of the current version's tiles that the accounting does not hold,
// each counted once. Only maps the history does not hold are walked: after
// an edit, those of the surfaces the edit changed.
u128 unaccounted_bytes(const TileAccounting& acc, const doc::Document& current) {
  std::unordered_set<const void*> seen_maps;
  std::unordered_set<const void*> seen;
  u128 sum = 0;
  for_each_version_surface(current, [&](const raster::Surface& surface) {
    const void* map = surface.tile_map_identity();
    if (!map || acc.maps.count(map) != 0 || !seen_maps.insert(map).second) return;
    for (const auto& [key, tile] : surface.tiles()) {
      if (acc.tiles.count(tile.identity()) == 0 && seen.insert(tile.identity()).second)
        sum += tile.size();
    }
  });
  return sum;
}

}  // namespace

void history_track_snapshot_tiles(TileAccounting& acc, const doc::Document& snapshot) {
  for_each_version_surface(snapshot, [&](const raster::Surface& surface) {
    const void* map = surface.tile_map_identity();
    if (!map) return;
    auto [held, first] = acc.maps.try_emplace(map, 0);
    held->second += 1;
    if (!first) return;
    for (const auto& [key, tile] : surface.tiles()) {
      auto [it, inserted] = acc.tiles.try_emplace(tile.identity());
      if (inserted) {
        it->second.bytes = tile.size();
        acc.total_bytes += tile.size();
      }
      it->second.count += 1;
    }
  });
}

void history_untrack_snapshot_tiles(TileAccounting& acc, const doc::Document& snapshot) {
  for_each_version_surface(snapshot, [&](const raster::Surface& surface) {
    auto held = acc.maps.find(surface.tile_map_identity());
    if (held == acc.maps.end()) return;
    held->second -= 1;
    if (held->second != 0) return;
    acc.maps.erase(held);
    for (const auto& [key, tile] : surface.tiles()) {
      auto it = acc.tiles.find(tile.identity());
      if (it == acc.tiles.end()) continue;
      it->second.count -= 1;
      if (it->second.count == 0) {
        acc.total_bytes -= it->second.bytes;
        acc.tiles.erase(it);
      }
    }
  });
}

void history_push_step(DocHistory& h, std::string label, DocumentPtr previous,
                       LayerSelectionState new_selection) {
  if (h.memory_budget == 0) {
    h.accounting.reset();
  } else {
    track(h.accounting, previous);
  }
  HistoryEntry entry{std::move(h.selection), std::move(h.label), std::move(previous)};
  h.label = std::move(label);
  h.selection = std::move(new_selection);
  h.undo.push_back(std::move(entry));
  history_clear_redo(h);
  while (h.undo.size() > h.max_states) {
    untrack(h.accounting, h.undo.front().snapshot);
    h.undo.pop_front();
  }
}

namespace {

// Takes the newest step of `from` as the current version; the current one
// becomes the newest step of `to`.
template <typename From, typename To>
std::optional<RestoredVersion> step_to(DocHistory& h, From& from, To& to, DocumentPtr current) {
  if (from.empty()) return std::nullopt;
  HistoryEntry taken = std::move(from.back());
  from.pop_back();
  untrack(h.accounting, taken.snapshot);
  track(h.accounting, current);
  HistoryEntry back{std::move(h.selection), std::move(h.label), std::move(current)};
  h.label = std::move(taken.label);
  h.selection = taken.selection;
  to.push_back(std::move(back));
  return RestoredVersion{std::move(taken.snapshot), std::move(taken.selection)};
}

}  // namespace

std::optional<RestoredVersion> history_undo(DocHistory& h, DocumentPtr current) {
  return step_to(h, h.undo, h.redo, std::move(current));
}

std::optional<RestoredVersion> history_redo(DocHistory& h, DocumentPtr current) {
  return step_to(h, h.redo, h.undo, std::move(current));
}

std::uint64_t history_trim_to_memory_budget(DocHistory& h, const doc::Document& current) {
  if (h.undo.size() < 2 || h.memory_budget == 0) return 0;
  if (!h.accounting) {
    h.accounting.emplace();
    for (const HistoryEntry& e : h.undo) track(h.accounting, e.snapshot);
    for (const HistoryEntry& e : h.redo) track(h.accounting, e.snapshot);
  }
  // The measure is the tiles of the current version, redo and undo, each
  // once; it shrinks as the oldest steps go. Dropping the oldest steps until
  // it fits keeps exactly the newest steps that fit, and always the newest.
  const TileAccounting& acc = *h.accounting;
  std::uint64_t drop = 0;
  while (h.undo.size() > 1 && acc.total_bytes + unaccounted_bytes(acc, current) > h.memory_budget) {
    untrack(h.accounting, h.undo.front().snapshot);
    h.undo.pop_front();
    ++drop;
  }
  return drop;
}

void history_set_selection_state(DocHistory& h, LayerSelectionState state) {
  h.selection = std::move(state);
}

bool history_discard_last_step(DocHistory& h) {
  history_clear_redo(h);
  if (h.undo.empty()) return false;
  untrack(h.accounting, h.undo.back().snapshot);
  h.undo.pop_back();
  return true;
}

void history_clear_redo(DocHistory& h) {
  for (const HistoryEntry& e : h.redo) untrack(h.accounting, e.snapshot);
  h.redo.clear();
}

void history_clear(DocHistory& h) {
  h.undo.clear();
  h.redo.clear();
  h.accounting.reset();
}

std::uint64_t history_memory_bytes(const DocHistory& h, const doc::Document& current) {
  if (h.accounting)
    return saturate(h.accounting->total_bytes + unaccounted_bytes(*h.accounting, current));
  std::unordered_set<const void*> seen_maps;
  std::unordered_set<const void*> seen;
  std::uint64_t sum = 0;
  add_unseen(current, seen_maps, seen, sum);
  for (const HistoryEntry& e : h.undo) {
    if (e.snapshot) add_unseen(*e.snapshot, seen_maps, seen, sum);
  }
  for (const HistoryEntry& e : h.redo) {
    if (e.snapshot) add_unseen(*e.snapshot, seen_maps, seen, sum);
  }
  return sum;
}

std::uint64_t history_reclaimable_bytes(const DocHistory& h, const doc::Document& current) {
  std::unordered_set<const void*> seen_maps;
  std::unordered_set<const void*> seen;
  std::uint64_t current_bytes = 0;
  add_unseen(current, seen_maps, seen, current_bytes);
  std::uint64_t sum = 0;
  for (const HistoryEntry& e : h.undo) {
    if (e.snapshot) add_unseen(*e.snapshot, seen_maps, seen, sum);
  }
  for (const HistoryEntry& e : h.redo) {
    if (e.snapshot) add_unseen(*e.snapshot, seen_maps, seen, sum);
  }
  return sum;
}

std::vector<std::string> history_labels(const DocHistory& h) {
  std::vector<std::string> out;
  out.reserve(h.undo.size() + 1);
  for (const HistoryEntry& e : h.undo) out.push_back(e.label);
  out.push_back(h.label);
  return out;
}

}  // namespace av::engine
