#include "engine/transaction.h"

#include <cstring>
#include <set>

#include <fmt/format.h>

#include "doc/document.h"
#include "raster/surface.h"

namespace av::engine {

namespace detail {

CommandResult<PreparedEdit> transaction_prepare(Session& s) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  PreparedEdit p{*s.active, entry->document, doc_selection_state(*entry), *entry->document,
                 entry->active_layer};
  return p;
}

CommandResult<Done> transaction_check(const Session& s, const PreparedEdit& p,
                                      std::string_view label) {
  const std::size_t depth = doc::document_max_group_depth(p.copy);
  // A tree already deeper than the limit (built by code) may still be edited
  // as long as the edit does not nest it further.
  if (depth > doc::kMaxGroupDepth && depth > doc::document_max_group_depth(*p.previous)) {
    return core::Err{CommandError::failed(fmt::format(
        "{} would nest layers deeper than {} groups",
        s.command_label.empty() ? label : std::string_view(s.command_label), doc::kMaxGroupDepth))};
  }
  return Done{};
}

void transaction_commit(Session& s, PreparedEdit p, std::string_view label) {
  OpenDocument& entry = s.documents[p.index];
  if (s.target_channel && p.active_layer) {
    doc_keep_edit_in_target_channel(*p.previous, p.copy, *p.active_layer, *s.target_channel);
  }
  entry.document = std::make_shared<const doc::Document>(std::move(p.copy));
  entry.active_layer = p.active_layer;
  doc_sync_layer_selection(entry);
  doc_clamp_channel_targets(entry);
  LayerSelectionState after = doc_selection_state(entry);
  const bool merge = s.coalesce_key && entry.coalesce_key &&
                     *s.coalesce_key == *entry.coalesce_key && !entry.history.undo.empty();
  if (merge) {
    history_set_selection_state(entry.history, std::move(after));
  } else {
    entry.history.selection = std::move(p.before);
    history_push_step(entry.history, std::string(label), std::move(p.previous), std::move(after));
    history_trim_to_memory_budget(entry.history, *entry.document);
  }
  entry.coalesce_key = s.coalesce_key;
  entry.revision += 1;
  entry.changed_region.reset();
}

}  // namespace detail

void doc_keep_edit_in_target_channel(const doc::Document& old_doc, doc::Document& edited,
                                     LayerId layer, std::uint32_t component) {
  const doc::Layer* before = doc::layer_by_id(old_doc, layer);
  doc::Layer* after = doc::layer_by_id(edited, layer);
  if (!before || !after) return;
  const auto* old_surface = std::get_if<raster::Surface>(&before->content.value);
  auto* new_surface = std::get_if<raster::Surface>(&after->content.value);
  if (!old_surface || !new_surface || !(old_surface->format() == new_surface->format())) return;
  // Not written by the edit: nothing to restore, and no tile to look at.
  if (raster::surface_shares_tiles(*old_surface, *new_surface)) return;
  const color::PixelFormat format = new_surface->format();
  if (component >= color::channel_count(format.mode)) return;
  const std::size_t sample_bytes = color::bytes_per_sample(format.sample);
  const std::size_t pixel_bytes = color::pixel_size(format);
  const std::size_t tile_bytes = raster::tile_byte_size(format);

  std::set<raster::TileKey> changed;
  for (const auto& [key, tile] : new_surface->tiles()) {
    const raster::TileBuffer* old_tile = old_surface->find_tile(key.tx, key.ty);
    if (!old_tile || !old_tile->same_buffer(tile)) changed.insert(key);
  }
  for (const auto& [key, tile] : old_surface->tiles()) {
    if (!new_surface->find_tile(key.tx, key.ty)) changed.insert(key);
  }
  const auto old_default = old_surface->default_pixel();
  const auto new_default = new_surface->default_pixel();
  std::vector<std::uint8_t> merged(tile_bytes);
  for (const raster::TileKey& key : changed) {
    const raster::TileBuffer* old_tile = old_surface->find_tile(key.tx, key.ty);
    const raster::TileBuffer* new_tile = new_surface->find_tile(key.tx, key.ty);
    for (std::size_t px = 0; px < raster::kTilePixels; ++px) {
      const std::uint8_t* o = old_tile && old_tile->size() == tile_bytes
                                  ? old_tile->data() + px * pixel_bytes
                                  : old_default.data();
      const std::uint8_t* n = new_tile && new_tile->size() == tile_bytes
                                  ? new_tile->data() + px * pixel_bytes
                                  : new_default.data();
      std::uint8_t* out = merged.data() + px * pixel_bytes;
      std::memcpy(out, o, pixel_bytes);
      std::memcpy(out + component * sample_bytes, n + component * sample_bytes, sample_bytes);
    }
    auto bytes = raster::surface_tile_mut(*new_surface, key.tx, key.ty);
    if (bytes.size() == tile_bytes) std::memcpy(bytes.data(), merged.data(), tile_bytes);
  }
}

}  // namespace av::engine
