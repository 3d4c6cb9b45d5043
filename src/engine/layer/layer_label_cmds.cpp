// The Layers panel's colour label of layers: the layer given or the selected
// layers, each with everything inside it.

#include <fmt/format.h>

#include "engine/command_params.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer/layer_selection.h"
#include "engine/layer_lookups.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

constexpr std::string_view kId = "layer.setLabelColor";

struct LabelColorParams {
  doc::LabelColor color = doc::LabelColor::None;
  std::optional<LayerId> layer;
};

CommandResult<Done> read_label_color(const ParamContext& cx, std::string_view key,
                                     LabelColorParams& out) {
  if (!cx.params.is_object())
    return core::Err{CommandError::invalid_params(kId, "expected an object")};
  const json::Value* v = cx.params.find(key);
  const std::optional<doc::LabelColor> c =
      v && v->is_string() ? doc::parse_label_color(v->as_string()) : std::nullopt;
  if (!c) {
    return core::Err{CommandError::invalid_params(
        kId,
        "`color` must be a layer colour id (none, red, orange, yellow, green, seafoam, blue, "
        "indigo, magenta, fuchsia, violet, gray)")};
  }
  out.color = *c;
  return Done{};
}

constexpr std::string_view kColorWords[] = {"none",    "red",    "orange", "yellow",
                                            "green",   "seafoam", "blue",  "indigo",
                                            "magenta", "fuchsia", "violet", "gray"};

// The layer is checked once the document is known to be there; the key is
// declared here and read by the handler.
const auto kLabelColor = param_record<LabelColorParams>(
    param::custom<LabelColorParams>("color", ParamType::Choice, read_label_color)
        .with_choices(kColorWords),
    param::custom<LabelColorParams>("layer", ParamType::Number, nullptr));

CommandResult<json::Value> cmd_set_label_color(Session& s, const LabelColorParams& p,
                                               const json::Value& params) {
  OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  const doc::Document& d = *entry->document;
  std::vector<LayerId> targets;
  if (const json::Value* l = params.find("layer")) {
    if (!l->is_u64())
      return core::Err{CommandError::invalid_params(kId, "`layer` must be an unsigned integer")};
    targets = {l->as_u64()};
  } else {
    targets = doc_selected_layers_in_tree_order(*entry);
    if (targets.empty()) return core::Err{CommandError::invalid_params(kId, "no layer selected")};
  }
  std::vector<doc::LayerPath> roots;
  for (LayerId id : targets) {
    std::optional<doc::LayerPath> path = doc::layer_path_by_id(d, id);
    if (!path) return core::Err{CommandError::no_such_layer(id)};
    roots.push_back(std::move(*path));
  }
  bool changed = false;
  const std::vector<doc::FlatLayer> flat = doc::layer_tree_flatten_paths(d);
  const std::vector<std::pair<doc::LayerPath, LayerId>> listed =
      layers_under_roots(flat, roots, p.color, changed);
  json::Array ids;
  for (const auto& [path, id] : listed) ids.emplace_back(id);
  if (changed) {
    AV_TRY(edit_active_document(
        s, "Layer Color", [&](doc::Document& copy, std::optional<LayerId>&) -> CommandResult<Done> {
          for (const auto& [path, id] : listed) {
            doc::Layer* l = doc::layer_at_path(copy, path);
            if (!l) return core::Err{CommandError::no_such_layer(id)};
            l->label = p.color;
          }
          return Done{};
        }));
    // A label shows only in the Layers panel: no pixel to draw again.
    if (OpenDocument* e = session_active_document(s)) e->changed_region = color::Rect{};
  }
  return json::Value(json::Object{{"changed", json::Value(changed)},
                                  {"color", json::Value(std::string(doc::label_color_word(p.color)))},
                                  {"layers", json::Value(std::move(ids))}});
}

}  // namespace

CommandRow layer_set_label_color_row() {
  return command_row(
      CommandSpec{.id = kId,
                  .label = "Layer Color",
                  .grammar = "{\"color\":\"none|red|orange|yellow|green|seafoam|blue|indigo|"
                             "magenta|fuchsia|violet|gray\",\"layer\":id?} (no layer: selected "
                             "layers; groups include descendants)",
                  .predicate = pred_selected_layers_in_document,
                  .undoable = true},
      kLabelColor, cmd_set_label_color);
}

}  // namespace av::engine
