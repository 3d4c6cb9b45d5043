#include "engine/command_error.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace av::engine {

CommandError CommandError::unknown_command(std::string_view id) {
  return CommandError{CommandErrorKind::UnknownCommand, std::string(id), {}, 0};
}
CommandError CommandError::not_available(std::string_view id, std::string_view reason) {
  return CommandError{CommandErrorKind::NotAvailable, std::string(id), std::string(reason), 0};
}
CommandError CommandError::invalid_params(std::string_view id, std::string_view message) {
  return CommandError{CommandErrorKind::InvalidParams, std::string(id), std::string(message), 0};
}
CommandError CommandError::no_active_document() {
  return CommandError{CommandErrorKind::NoActiveDocument, {}, {}, 0};
}
CommandError CommandError::no_such_layer(LayerId layer) {
  return CommandError{CommandErrorKind::NoSuchLayer, {}, {}, layer};
}
CommandError CommandError::failed(std::string text) {
  return CommandError{CommandErrorKind::Failed, {}, std::move(text), 0};
}
CommandError CommandError::cancelled() {
  return CommandError{CommandErrorKind::Cancelled, {}, {}, 0};
}

std::string layer_id_debug(LayerId id) {
  return fmt::format("LayerId({})", id);
}

std::string command_error_fmt(const CommandError& e) {
  switch (e.kind) {
    case CommandErrorKind::UnknownCommand:
      return fmt::format("unknown command `{}`", e.id);
    case CommandErrorKind::NotAvailable:
      return fmt::format("command `{}` is not available right now: {}", e.id, e.text);
    case CommandErrorKind::InvalidParams:
      return fmt::format("invalid parameters for `{}`: {}", e.id, e.text);
    case CommandErrorKind::NoActiveDocument:
      return "no active document";
    case CommandErrorKind::NoSuchLayer:
      return "no such layer " + layer_id_debug(e.layer);
    case CommandErrorKind::Failed:
      return e.text;
    case CommandErrorKind::Cancelled:
      return "cancelled";
  }
  return e.text;
}

CommandError command_error_invalid_params(std::string_view id, std::string_view message) {
  return CommandError::invalid_params(id, message);
}
CommandError command_error_invalid_params_nonempty(std::string_view id, std::string_view message) {
  return CommandError::invalid_params(id, message);
}
CommandError command_error_invalid_params_owned(std::string_view id, std::string message) {
  return CommandError{CommandErrorKind::InvalidParams, std::string(id), std::move(message), 0};
}

namespace {
CommandError fixed(std::string_view id, std::string message) {
  return command_error_invalid_params_owned(id, std::move(message));
}
}  // namespace

CommandError crop_params_error(std::string m) {
  return fixed("image.crop", std::move(m));
}
CommandError merge_to_hdr_params_error(std::string m) {
  return fixed("file.automate.mergeToHdrPro", std::move(m));
}
CommandError plugin_install_params_error(std::string m) {
  return fixed("plugin.install", std::move(m));
}
CommandError effects_expanded_params_error(std::string_view m) {
  return fixed("layer.setEffectsExpanded", std::string(m));
}
CommandError effects_expanded_params_error_owned(std::string m) {
  return fixed("layer.setEffectsExpanded", std::move(m));
}
CommandError artboard_set_params_error(std::string m) {
  return fixed("layer.artboard.set", std::move(m));
}
CommandError magnetic_lasso_params_error(std::string m) {
  return fixed("select.magneticLasso", std::move(m));
}
CommandError layer_mask_view_params_error(std::string m) {
  return fixed("view.layerMask", std::move(m));
}
CommandError transform_params_error(std::string m) {
  return fixed("edit.transform", std::move(m));
}
CommandError variables_define_params_error(std::string m) {
  return fixed("image.variables.define", std::move(m));
}
CommandError set_expanded_params_error(std::string_view m) {
  return fixed("layer.setExpanded", std::string(m));
}
CommandError set_expanded_params_error_owned(std::string m) {
  return fixed("layer.setExpanded", std::move(m));
}
CommandError copy_to_document_params_error(std::string m) {
  return fixed("layer.copyToDocument", std::move(m));
}
CommandError label_color_params_error(std::string m) {
  return fixed("layer.setLabelColor", std::move(m));
}
CommandError brush_group_rename_params_error(std::string m) {
  return fixed("brush.presets.renameGroup", std::move(m));
}
CommandError transform_selection_params_error(std::string m) {
  return fixed("select.transformSelection", std::move(m));
}
CommandError auto_align_params_error(std::string m) {
  return fixed("edit.autoAlignLayers", std::move(m));
}
CommandError define_brush_params_error(std::string m) {
  return fixed("brush.defineFromSelection", std::move(m));
}
CommandError vanishing_point_params_error(std::string_view m) {
  return fixed("filter.vanishingPoint", std::string(m));
}
CommandError fill_params_error(std::string m) {
  return fixed("edit.fill", std::move(m));
}
CommandError camera_raw_params_error(std::string m) {
  return fixed("filter.cameraRaw", std::move(m));
}
CommandError color_table_params_error(std::string m) {
  return fixed("image.mode.colorTable", std::move(m));
}
CommandError type_navigate_params_error(std::string m) {
  return fixed("type.navigate", std::move(m));
}
CommandError type_edit_params_error(std::string m) {
  return fixed("type.edit", std::move(m));
}
CommandError check_spelling_params_error(std::string m) {
  return fixed("edit.checkSpelling", std::move(m));
}

CommandError effect_index_error(LayerId layer, std::uint64_t index) {
  return fixed("layer.setEffectsVisible",
               fmt::format("layer {} has no effect at index {}", layer, index));
}
CommandError unknown_blend_mode_error(std::string_view name) {
  return fixed("gradient.fill.create", fmt::format("unknown blend mode `{}`", name));
}
CommandError invalid_params_not_a_type_layer(std::string_view id, LayerId layer) {
  return fixed(id, fmt::format("layer {} is not a type layer", layer));
}

CommandError failed_no_active_layer() {
  return CommandError::failed("no active layer");
}
CommandError failed_layer_without_pixels(std::string_view article, std::string_view kind) {
  return CommandError::failed(
      fmt::format("the active layer is {} {} layer without pixels", article, kind));
}
CommandError failed_export(std::string_view path, std::string_view error_text) {
  return CommandError::failed(fmt::format("export `{}`: {}", path, error_text));
}
CommandError failed_from_text(std::string text) {
  return CommandError::failed(std::move(text));
}
CommandError command_panic_error(std::string_view id) {
  return CommandError::failed(
      fmt::format("`{}` failed with an internal error (logged); the document is unchanged", id));
}

std::optional<std::vector<float>> gradient_midpoints_param(std::span<const json::Value> items) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const json::Value& v : items) {
    if (!v.is_number()) return std::nullopt;
    const auto f = static_cast<float>(v.number_to_f64());
    if (!std::isfinite(f)) return std::nullopt;
    out.push_back(f < 0.05f ? 0.05f : (f > 0.95f ? 0.95f : f));
  }
  return out;
}

json::Value rect_to_json_array(const color::Rect& r) {
  return json::Value(
      json::Array{json::Value(r.x0), json::Value(r.y0), json::Value(r.x1), json::Value(r.y1)});
}

}  // namespace av::engine
