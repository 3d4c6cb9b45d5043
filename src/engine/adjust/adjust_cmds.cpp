// Adjustment layers (new, change settings), adjustments applied directly to
// pixels for the sixteen editable kinds of the generated rows, and
// Desaturate.

#include <array>

#include <fmt/format.h>

#include "doc/adjustment.h"
#include "engine/json_params.h"
#include "engine/adjust/adjust_in_place.h"
#include "engine/adjust/adjust_rows.h"
#include "engine/adjust/adjustment_params.h"
#include "engine/adjust/curves_eyedropper.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

constexpr std::string_view kAdjustmentLayerGrammarTail =
    " + {\"path\":\"work\"|saved path name|{\u2026path}? (the active path: becomes the vector "
    "mask; else the "
    "selection is the layer mask)}";

// The display name of a kind: its row label without the trailing ellipsis.
std::string display_name(const AdjustmentKindParams& kind) {
  std::string_view label = kind.label;
  constexpr std::string_view kEllipsis = "\u2026";
  if (label.ends_with(kEllipsis)) label.remove_suffix(kEllipsis.size());
  return std::string(label);
}

// The key of the kind a stored adjustment is of.
std::optional<std::string_view> kind_key_of(doc::Adjustment::Kind kind) {
  for (const AdjustmentKindParams& k : adjustment_kind_params()) {
    if (k.variant == kind) return k.key;
  }
  return std::nullopt;
}

// The adjustment a command builds: Curves resolve their eyedropper first.
CommandResult<doc::Adjustment> build_adjustment(Session& s, std::string_view kind,
                                                const json::Value& params, color::ColorMode mode) {
  if (kind == "curves") {
    std::optional<doc::Adjustment> picked;
    AV_TRY_ASSIGN(picked, curves_eyedropper_from_params(s, params));
    if (picked) return std::move(*picked);
  }
  return adjustment_from_params(kind, params, nullptr, mode);
}

// The handlers of the generated rows: each row binds its kind. The kind's
// settings are read by its declaration in the document's colour mode; the
// parameters go on to the in-place step only for the target the runner reads.
CommandResult<json::Value> cmd_adjustment_layer_new(Session& s, const json::Value& params,
                                                    const AdjustmentKindParams& kind) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  std::optional<doc::Adjustment> adjustment;
  AV_TRY_ASSIGN(adjustment, build_adjustment(s, kind.key, params, entry->document->mode));
  const std::string command_id = "layer.newAdjustmentLayer." + std::string(kind.key);
  NewLayerPath path;
  AV_TRY_ASSIGN(path, adjustment_layer_path_from_params(command_id, params));
  const std::string name = display_name(kind);
  return insert_new_content_layer(s, path.path, command_id, fmt::format("New {} Layer", name), name,
                                  doc::LayerContent(std::move(*adjustment)));
}

CommandResult<json::Value> cmd_adjust_in_place(Session& s, const json::Value& params,
                                               const AdjustmentKindParams& kind) {
  const OpenDocument* entry = session_active_document(s);
  const color::ColorMode mode = entry ? entry->document->mode : color::ColorMode::Rgb;
  std::optional<doc::Adjustment> adjustment;
  AV_TRY_ASSIGN(adjustment, build_adjustment(s, kind.key, params, mode));
  return apply_adjustment_in_place(s, display_name(kind), std::move(*adjustment), params);
}

// Adjustment Properties: the layer by declaration; the settings are those of
// the layer's own kind, so they are read once the layer is found.
CommandResult<json::Value> cmd_set_adjustment(Session& s, const LayerParams& p,
                                              const json::Value& params) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, target_layer_id(s, p.layer));
  const json::Value settings = params_without_reserved_keys(params, ReservedKeys::Adjustment);
  const bool has_settings = settings.is_object() && !settings.as_object().empty();
  AV_TRY(edit_active_document(
      s, "Modify Adjustment",
      [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        doc::Layer* layer = doc::layer_by_id(d, id);
        if (!layer) return core::Err{CommandError::no_such_layer(id)};
        auto* current = std::get_if<doc::Adjustment>(&layer->content.value);
        if (!current) return core::Err{CommandError::failed("not an adjustment layer")};
        const std::optional<std::string_view> kind = kind_key_of(current->kind());
        if (current->kind() == doc::Adjustment::Kind::Unsupported || !kind) {
          return core::Err{
              CommandError::failed("this adjustment can't be edited (kept as imported)")};
        }
        AV_TRY_ASSIGN(*current,
                      has_settings
                          ? adjustment_from_params(*kind, params, current, d.mode)
                          : adjustment_from_params(*kind, json::Value::object(), nullptr, d.mode));
        return Done{};
      }));
  return json::Value();
}

struct DesaturateParams {};
const auto kDesaturate = param_record<DesaturateParams>();

CommandResult<json::Value> cmd_desaturate(Session& s, const DesaturateParams&,
                                          const json::Value& params) {
  doc::Adjustment::HueSaturation hs = hue_saturation_defaults();
  hs.saturation = -100.0f;
  return apply_adjustment_in_place(s, "Desaturate", doc::Adjustment{hs}, params);
}

}  // namespace

bool is_adjustment_kind(std::string_view kind) {
  return find_adjustment_kind_params(kind) != nullptr;
}

std::vector<CommandRow> adjustment_rows() {
  std::vector<CommandRow> rows;
  rows.reserve(adjustment_kind_params().size() * 2);
  for (const AdjustmentKindParams& k : adjustment_kind_params()) {
    const std::string layer_id = "layer.newAdjustmentLayer." + std::string(k.key);
    const std::string layer_grammar =
        std::string(k.grammar) + std::string(kAdjustmentLayerGrammarTail);
    const CommandSpec layer_spec{.id = layer_id,
                                 .label = k.label,
                                 .menu_path = {"Layer", "New Adjustment Layer"},
                                 .grammar = layer_grammar,
                                 .predicate = pred_document_open,
                                 .undoable = true};
    CommandRow layer_row = command_row(layer_spec, [&k](Session& s, const json::Value& params) {
      return cmd_adjustment_layer_new(s, params, k);
    });
    layer_row.params = row_params_schema(*adjustment_layer_params_schema(k.key), layer_spec);
    rows.push_back(std::move(layer_row));
    const std::string in_place_id = "image.adjustments." + std::string(k.key);
    const CommandSpec in_place_spec{.id = in_place_id,
                                    .label = k.label,
                                    .menu_path = {"Image", "Adjustments"},
                                    .grammar = k.grammar,
                                    .predicate = pred_pixel_or_channel_target,
                                    .shortcut = k.shortcut,
                                    .undoable = true,
                                    .flags = CommandFlag::Fadeable | CommandFlag::MaskTarget};
    CommandRow in_place_row = command_row(
        in_place_spec,
        [&k](Session& s, const json::Value& params) { return cmd_adjust_in_place(s, params, k); });
    in_place_row.params = row_params_schema(*k.schema, in_place_spec);
    rows.push_back(std::move(in_place_row));
  }
  return rows;
}

CommandRow set_adjustment_row() {
  return command_row(CommandSpec{.id = "layer.setAdjustment",
                                 .label = "Adjustment Properties",
                                 .grammar = "{\"layer\":id?, \u2026params of that adjustment kind}",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     kLayerParams, cmd_set_adjustment);
}

CommandRow desaturate_row() {
  return command_row(CommandSpec{.id = "image.adjustments.desaturate",
                                 .label = "Desaturate",
                                 .menu_path = {"Image", "Adjustments"},
                                 .grammar = "{}",
                                 .predicate = pred_pixel_layer,
                                 .shortcut = "Cmd+Shift+U",
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::Fadeable)},
                     kDesaturate, cmd_desaturate);
}

}  // namespace av::engine
