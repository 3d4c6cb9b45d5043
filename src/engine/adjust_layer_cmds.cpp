// Adjustment layers (new, change settings) and adjustments applied directly
// to pixels, for the sixteen editable kinds of the generated rows.

#include <fmt/format.h>

#include "engine/adjustment_params.h"
#include "engine/canvas_ops.h"
#include "engine/core_cmds.h"
#include "engine/curves_eyedropper.h"
#include "engine/layer_helpers.h"
#include "engine/registry.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

std::string kind_of(const json::Value& params) {
  if (const json::Value* k = params.find("__kind"); k && k->is_string()) return k->as_string();
  return "invert";
}

// The display name of a kind: its row label without the trailing ellipsis.
std::string display_name(std::string_view kind) {
  for (const AdjustmentKindRow& row : adjustment_kind_rows()) {
    if (row.key != kind) continue;
    std::string_view label = row.label;
    constexpr std::string_view kEllipsis = "\u2026";
    if (label.size() >= kEllipsis.size() &&
        label.substr(label.size() - kEllipsis.size()) == kEllipsis) {
      label.remove_suffix(kEllipsis.size());
    }
    return std::string(label);
  }
  return std::string(kind);
}

// The key of the kind a stored adjustment is of.
std::optional<std::string_view> kind_key_of(doc::Adjustment::Kind kind) {
  for (const AdjustmentKindRow& row : adjustment_kind_rows()) {
    if (adjustment_variant_of_kind(row.key) == kind) return row.key;
  }
  return std::nullopt;
}

// The adjustment a command builds: Curves resolve their eyedropper first.
CommandResult<doc::Adjustment> build_adjustment(Session& s, std::string_view kind,
                                                const json::Value& params, color::ColorMode mode) {
  if (kind == "curves") {
    auto picked = curves_eyedropper_from_params(s, params);
    if (!picked.ok()) return core::Err{std::move(picked).error()};
    if (*picked) return std::move(**picked);
  }
  return adjustment_from_params(kind, params, nullptr, mode);
}

}  // namespace

CommandResult<json::Value> cmd_adjustment_layer_new(Session& s, const json::Value& params) {
  const std::string kind = kind_of(params);
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  auto adjustment = build_adjustment(s, kind, params, entry->document->mode);
  if (!adjustment.ok()) return core::Err{std::move(adjustment).error()};
  const std::string name = display_name(kind);
  const std::string command_id = "layer.newAdjustmentLayer." + kind;
  return insert_new_content_layer(s, params, command_id, fmt::format("New {} Layer", name), name,
                                  doc::LayerContent(std::move(adjustment).value()));
}

CommandResult<json::Value> cmd_adjust_in_place(Session& s, const json::Value& params) {
  const std::string kind = kind_of(params);
  const OpenDocument* entry = session_active_document(s);
  const color::ColorMode mode = entry ? entry->document->mode : color::ColorMode::Rgb;
  auto adjustment = build_adjustment(s, kind, params, mode);
  if (!adjustment.ok()) return core::Err{std::move(adjustment).error()};
  return apply_adjustment_in_place(s, display_name(kind), std::move(adjustment).value(), params);
}

CommandResult<json::Value> cmd_set_adjustment(Session& s, const json::Value& params) {
  auto target = param_target_layer_id(s, params);
  if (!target.ok()) return core::Err{std::move(target).error()};
  const LayerId id = *target;
  const json::Value settings = adjustment_settings_params(params);
  const bool has_settings = settings.is_object() && !settings.as_object().empty();
  auto r = edit_active_document(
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
        auto rebuilt = has_settings
                           ? adjustment_from_params(*kind, params, current, d.mode)
                           : adjustment_from_params(*kind, json::Value::object(), nullptr, d.mode);
        if (!rebuilt.ok()) return core::Err{std::move(rebuilt).error()};
        *current = std::move(rebuilt).value();
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  return json::Value();
}

}  // namespace av::engine
