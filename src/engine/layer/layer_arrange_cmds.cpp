// Aligning the selected layers to one another, the selection or the canvas,
// and distributing three or more of them evenly: whole-pixel moves along one
// axis, given to linked layers too, with position locks respected.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "compose/content_bounds.h"
#include "core/saturate.h"
#include "engine/command_params.h"
#include "engine/layer/layer_moves.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

// The six edges in the order of the rows (and of align_layer_moves' modes):
// top, vertical centres and bottom move vertically, the others horizontally.
struct Edge {
  std::string_view name;
  std::string_view label;
};
constexpr std::array<Edge, 6> kEdges = {{{"topEdges", "Top Edges"},
                                         {"verticalCenters", "Vertical Centers"},
                                         {"bottomEdges", "Bottom Edges"},
                                         {"leftEdges", "Left Edges"},
                                         {"horizontalCenters", "Horizontal Centers"},
                                         {"rightEdges", "Right Edges"}}};

bool moves_vertically(std::uint8_t edge) { return edge <= 2; }

// The edge's key of a rectangle (x0, y0, x1, y1), in doubled pixels.
std::int64_t edge_key(std::uint8_t edge, const std::array<std::int32_t, 4>& b) {
  const bool v = moves_vertically(edge);
  const std::int64_t lo = v ? b[1] : b[0];
  const std::int64_t hi = v ? b[3] : b[2];
  switch (edge % 3) {
    case 0: return 2 * lo;
    case 1: return lo + hi;
    default: return 2 * hi;
  }
}

std::int64_t edge_key(std::uint8_t edge, const color::Rect& r) {
  return edge_key(edge, std::array<std::int32_t, 4>{r.x0, r.y0, r.x1, r.y1});
}

// A real number to the nearest whole pixel, halves away from zero, NaN 0.
std::int32_t round_pixels(double v) { return core::saturating_cast<std::int32_t>(std::round(v)); }

Availability pred_three_selected_layers(const Session& s) {
  if (session_selected_layers(s).size() < 3)
    return core::Err{Unavailable{"select three or more layers to distribute"}};
  return Done{};
}

// Gives each move to the linked layers too, keeps the outermost ones and
// applies them in one step.
CommandResult<json::Value> apply_moves(Session& s, std::string_view label,
                                       const std::vector<LayerMove>& planned) {
  std::size_t moved = 0;
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const std::vector<LayerMove> moves = outermost_layer_entries(d, planned);
        AV_TRY(translate_layers(d, moves));
        moved = static_cast<std::size_t>(std::count_if(
            moves.begin(), moves.end(), [](const LayerMove& m) { return m.dx != 0 || m.dy != 0; }));
        return Done{};
      }));
  return json::Value(json::Object{{"moved", json::Value(static_cast<std::uint64_t>(moved))}});
}

// ---- align -------------------------------------------------------------------------------------

struct AlignParams {
  std::string to = "auto";
};

// Any string is kept and checked once the layers are known to have content.
CommandResult<Done> read_align_to(const ParamContext& cx, std::string_view key, AlignParams& out) {
  if (const json::Value* t = cx.params.find(key); t && t->is_string()) out.to = t->as_string();
  return Done{};
}

constexpr std::string_view kAlignTargets[] = {"auto", "layers", "selection", "canvas"};

const auto kAlign = param_record<AlignParams>(
    param::custom<AlignParams>("to", ParamType::Choice, read_align_to)
        .with_choices(kAlignTargets)
        .with_default("auto"));

CommandResult<json::Value> align_layers(Session& s, std::uint8_t edge, const AlignParams& p) {
  const std::string id = fmt::format("layer.align.{}", kEdges[edge].name);
  const std::vector<LayerId> selected = session_selected_layers(s);
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  const std::vector<LayerBounds> entries = layer_bounds_entries(d, selected);
  if (entries.empty())
    return core::Err{CommandError::failed("the selected layers have no content to align")};
  const color::Rect canvas{0, 0, d.size.width, d.size.height};
  color::Rect layers_union;
  for (const LayerBounds& e : entries) {
    layers_union = color::rect_unite(
        layers_union, color::Rect{e.bounds[0], e.bounds[1], e.bounds[2], e.bounds[3]});
  }
  const auto selection_bounds = [&]() { return compose::cached_content_bounds(*d.selection); };
  color::Rect target;
  if (p.to == "canvas") {
    target = canvas;
  } else if (p.to == "selection") {
    if (!d.selection) return core::Err{CommandError::failed("there is no selection to align to")};
    target = selection_bounds();
  } else if (p.to == "layers") {
    target = layers_union;
  } else if (p.to == "auto") {
    if (selected.size() == 1)
      target = d.selection ? selection_bounds() : canvas;
    else
      target = layers_union;
  } else {
    return core::Err{CommandError::invalid_params(
        id, fmt::format("`to` must be auto|layers|selection|canvas, not `{}`", p.to))};
  }
  if (target.x1 <= target.x0 || target.y1 <= target.y0)
    return core::Err{CommandError::failed("nothing to align to")};
  return apply_moves(s, "Align", align_layer_moves(entries, edge, edge_key(edge, target), d));
}

// ---- distribute --------------------------------------------------------------------------------

enum class Spread : std::uint8_t { Edge, Horizontally, Vertically };

CommandResult<std::vector<LayerBounds>> distribution_entries(Session& s) {
  const std::vector<LayerId> selected = session_selected_layers(s);
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  std::vector<LayerBounds> entries = layer_bounds_entries(*entry->document, selected);
  if (entries.size() < 3) {
    return core::Err{
        CommandError::failed("distributing needs three or more layers with content")};
  }
  return entries;
}

CommandResult<json::Value> distribute_by_edge(Session& s, std::uint8_t edge) {
  std::vector<LayerBounds> entries;
  AV_TRY_ASSIGN(entries, distribution_entries(s));
  std::stable_sort(entries.begin(), entries.end(), [edge](const LayerBounds& a, const LayerBounds& b) {
    return edge_key(edge, a.bounds) < edge_key(edge, b.bounds);
  });
  const double first = static_cast<double>(edge_key(edge, entries.front().bounds));
  const double span = static_cast<double>(edge_key(edge, entries.back().bounds)) - first;
  const double steps = static_cast<double>(entries.size() - 1);
  std::vector<LayerMove> items;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double target = first + static_cast<double>(i) * span / steps;
    const double key = static_cast<double>(edge_key(edge, entries[i].bounds));
    const std::int32_t shift = round_pixels((target - key) * 0.5);
    items.push_back(moves_vertically(edge) ? LayerMove{entries[i].id, 0, shift}
                                           : LayerMove{entries[i].id, shift, 0});
  }
  return apply_moves(s, "Distribute",
                     distribute_layer_moves(items, *session_active_document(s)->document));
}

CommandResult<json::Value> distribute_gaps(Session& s, bool vertical) {
  std::vector<LayerBounds> entries;
  AV_TRY_ASSIGN(entries, distribution_entries(s));
  const std::size_t lo = vertical ? 1 : 0;
  const std::size_t hi = vertical ? 3 : 2;
  std::stable_sort(entries.begin(), entries.end(),
                   [lo, hi](const LayerBounds& a, const LayerBounds& b) {
                     const std::int64_t sa = std::int64_t{a.bounds[lo]} + a.bounds[hi];
                     const std::int64_t sb = std::int64_t{b.bounds[lo]} + b.bounds[hi];
                     if (sa != sb) return sa < sb;
                     return a.bounds[lo] < b.bounds[lo];
                   });
  double sizes = 0;
  for (const LayerBounds& e : entries)
    sizes += static_cast<double>(std::int64_t{e.bounds[hi]} - e.bounds[lo]);
  const double start = entries.front().bounds[lo];
  const double gap = (static_cast<double>(entries.back().bounds[hi]) - start - sizes) /
                     static_cast<double>(entries.size() - 1);
  std::vector<LayerMove> items;
  double p = start;
  for (const LayerBounds& e : entries) {
    const std::int32_t shift =
        core::clamp_i32(std::int64_t{round_pixels(p)} - std::int64_t{e.bounds[lo]});
    items.push_back(vertical ? LayerMove{e.id, 0, shift} : LayerMove{e.id, shift, 0});
    p += static_cast<double>(std::int64_t{e.bounds[hi]} - e.bounds[lo]) + gap;
  }
  return apply_moves(s, "Distribute",
                     distribute_layer_moves(items, *session_active_document(s)->document));
}

CommandRow align_row(std::uint8_t edge) {
  return command_row(
      CommandSpec{.id = fmt::format("layer.align.{}", kEdges[edge].name),
                  .label = kEdges[edge].label,
                  .menu_path = {"Layer", "Align"},
                  .grammar = "{\"to\":\"auto|layers|selection|canvas\"=\"auto\"} (auto: the "
                             "selection bounds with one layer and an active selection, else the "
                             "selected layers' bounds)",
                  .predicate = pred_selected_layers_in_document,
                  .undoable = true},
      kAlign, [edge](Session& s, const AlignParams& p) { return align_layers(s, edge, p); });
}

CommandRow distribute_row(std::string id, std::string_view label, std::string_view grammar,
                          Spread spread, std::uint8_t edge) {
  return command_row(CommandSpec{.id = id,
                                 .label = label,
                                 .menu_path = {"Layer", "Distribute"},
                                 .grammar = grammar,
                                 .predicate = pred_three_selected_layers,
                                 .undoable = true},
                     kNoParams, [spread, edge](Session& s, const NoParams&) {
                       if (spread == Spread::Edge) return distribute_by_edge(s, edge);
                       return distribute_gaps(s, spread == Spread::Vertically);
                     });
}

}  // namespace

std::vector<CommandRow> layer_align_distribute_rows() {
  std::vector<CommandRow> rows;
  for (std::uint8_t e = 0; e < kEdges.size(); ++e) rows.push_back(align_row(e));
  for (std::uint8_t e = 0; e < kEdges.size(); ++e) {
    rows.push_back(distribute_row(fmt::format("layer.distribute.{}", kEdges[e].name),
                                  kEdges[e].label, "{}", Spread::Edge, e));
  }
  rows.push_back(distribute_row("layer.distribute.horizontally", "Horizontally",
                                "{} (equal horizontal gaps)", Spread::Horizontally, 0));
  rows.push_back(distribute_row("layer.distribute.vertically", "Vertically",
                                "{} (equal vertical gaps)", Spread::Vertically, 0));
  return rows;
}

}  // namespace av::engine
