// Stepping the layer selection up and down the rows the Layers panel shows:
// a collapsed group is one row and the layers inside it are skipped.

#include <algorithm>

#include "engine/command_params.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/layer_lookups.h"
#include "engine/session.h"

namespace av::engine {

namespace {

enum class NavDirection : std::uint8_t { Above, Below, Top, Bottom };

// The row of the active layer, or of its nearest enclosing group that has one.
std::optional<std::size_t> current_row(const doc::Document& d, const std::vector<LayerId>& rows,
                                       std::optional<LayerId> active) {
  if (!active) return std::nullopt;
  const std::optional<doc::LayerPath> path = doc::layer_path_by_id(d, *active);
  if (!path) return std::nullopt;
  for (std::size_t len = path->size(); len > 0; --len) {
    const doc::LayerPath prefix(path->begin(), path->begin() + static_cast<std::ptrdiff_t>(len));
    const doc::Layer* l = doc::layer_at_path(d, prefix);
    if (!l) continue;
    const auto at = std::find(rows.begin(), rows.end(), l->id);
    if (at != rows.end()) return static_cast<std::size_t>(at - rows.begin());
  }
  return std::nullopt;
}

Availability pred_document_layers(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{Unavailable{"no document open"}};
  if (entry->document->layers.empty()) return core::Err{Unavailable{"the document has no layers"}};
  return Done{};
}

CommandResult<json::Value> navigate(Session& s, NavDirection direction, bool adds) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  const std::vector<LayerId> rows = visible_layer_ids_top_down(d.layers);
  if (rows.empty()) return core::Err{CommandError::failed("the document has no layers")};
  const std::size_t last = rows.size() - 1;
  const std::optional<std::size_t> c = current_row(d, rows, entry->active_layer);
  std::size_t target = 0;
  switch (direction) {
    case NavDirection::Above: target = c && *c > 0 ? *c - 1 : 0; break;
    case NavDirection::Below: target = c ? std::min(*c + 1, last) : last; break;
    case NavDirection::Top: target = 0; break;
    case NavDirection::Bottom: target = last; break;
  }
  const LayerId id = rows[target];
  if (!adds) {
    AV_TRY(session_select_layer(s, id));
  } else {
    std::vector<LayerId> selected = doc_selected_layers_in_tree_order(*entry);
    if (std::find(selected.begin(), selected.end(), id) == selected.end()) selected.push_back(id);
    AV_TRY(set_layer_selection(s, std::move(selected), id, entry->anchor_layer));
  }
  json::Array ids;
  for (LayerId l : session_selected_layers(s)) ids.emplace_back(l);
  return json::Value(
      json::Object{{"layer", json::Value(id)}, {"selected", json::Value(std::move(ids))}});
}

CommandRow nav_row(std::string_view id, std::string_view label, std::string_view shortcut,
                   NavDirection direction, bool adds) {
  return command_row(
      CommandSpec{.id = id,
                  .label = label,
                  .grammar = "{} (follows the Layers panel's rows; collapsed groups are one row)",
                  .predicate = pred_document_layers,
                  .shortcut = shortcut,
                  .undoable = true},
      kNoParams, [direction, adds](Session& s, const NoParams&) {
        return navigate(s, direction, adds);
      });
}

}  // namespace

std::vector<CommandRow> layer_nav_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(nav_row("layer.selectAbove", "Select Layer Above", "Alt+]", NavDirection::Above,
                         false));
  rows.push_back(nav_row("layer.selectBelow", "Select Layer Below", "Alt+[", NavDirection::Below,
                         false));
  rows.push_back(
      nav_row("layer.selectTop", "Select Top Layer", "Alt+.", NavDirection::Top, false));
  rows.push_back(
      nav_row("layer.selectBottom", "Select Bottom Layer", "Alt+,", NavDirection::Bottom, false));
  rows.push_back(nav_row("layer.addAboveToSelection", "Add Layer Above to Selection",
                         "Alt+Shift+]", NavDirection::Above, true));
  rows.push_back(nav_row("layer.addBelowToSelection", "Add Layer Below to Selection",
                         "Alt+Shift+[", NavDirection::Below, true));
  return rows;
}

}  // namespace av::engine
