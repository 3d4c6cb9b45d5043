#pragma once
// The error of every engine command, its one text form, and the small
// builders that command handlers share to report bad parameters and failed
// edits the same way everywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "color/rect.h"
#include "core/result.h"
#include "json/value.h"

namespace av::engine {

using LayerId = std::uint64_t;

enum class CommandErrorKind : std::uint8_t {
  UnknownCommand = 0,
  NotAvailable = 1,
  InvalidParams = 2,
  NoActiveDocument = 3,
  NoSuchLayer = 4,
  Failed = 5,
  Cancelled = 6,
};

// One failure of a command. `id` is the command id of UnknownCommand,
// NotAvailable and InvalidParams; `text` the reason (NotAvailable), message
// (InvalidParams) or whole text (Failed); `layer` the id of NoSuchLayer.
struct CommandError {
  CommandErrorKind kind = CommandErrorKind::Failed;
  std::string id;
  std::string text;
  LayerId layer = 0;

  static CommandError unknown_command(std::string_view id);
  static CommandError not_available(std::string_view id, std::string_view reason);
  static CommandError invalid_params(std::string_view id, std::string_view message);
  static CommandError no_active_document();
  static CommandError no_such_layer(LayerId layer);
  static CommandError failed(std::string text);
  static CommandError cancelled();

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

// The text form: "unknown command `{}`", "command `{}` is not available right
// now: {}", "invalid parameters for `{}`: {}", "no active document", "no such
// layer LayerId({})", the Failed text as it is, "cancelled".
std::string command_error_fmt(const CommandError& error);
// The debug form of a layer id: "LayerId(42)".
std::string layer_id_debug(LayerId id);

template <typename T>
using CommandResult = core::Result<T, CommandError>;
// Result of an operation that has no value.
using Done = std::monostate;

// ---- Parameter error builders ----------------------------------------------

CommandError command_error_invalid_params(std::string_view id, std::string_view message);
CommandError command_error_invalid_params_nonempty(std::string_view id, std::string_view message);
CommandError command_error_invalid_params_owned(std::string_view id, std::string message);

// InvalidParams with one fixed command id, for the families that report many
// parameter errors of one command.
CommandError crop_params_error(std::string message);            // image.crop
CommandError merge_to_hdr_params_error(std::string message);    // file.automate.mergeToHdrPro
CommandError plugin_install_params_error(std::string message);  // plugin.install
CommandError effects_expanded_params_error(std::string_view message);   // layer.setEffectsExpanded
CommandError effects_expanded_params_error_owned(std::string message);  // layer.setEffectsExpanded
CommandError artboard_set_params_error(std::string message);            // layer.artboard.set
CommandError magnetic_lasso_params_error(std::string message);          // select.magneticLasso
CommandError layer_mask_view_params_error(std::string message);         // view.layerMask
CommandError transform_params_error(std::string message);               // edit.transform
CommandError variables_define_params_error(std::string message);        // image.variables.define
CommandError set_expanded_params_error(std::string_view message);       // layer.setExpanded
CommandError set_expanded_params_error_owned(std::string message);      // layer.setExpanded
CommandError copy_to_document_params_error(std::string message);        // layer.copyToDocument
CommandError label_color_params_error(std::string message);             // layer.setLabelColor
CommandError brush_group_rename_params_error(std::string message);      // brush.presets.renameGroup
CommandError transform_selection_params_error(std::string message);     // select.transformSelection
CommandError auto_align_params_error(std::string message);              // edit.autoAlignLayers
CommandError define_brush_params_error(std::string message);            // brush.defineFromSelection
CommandError vanishing_point_params_error(std::string_view message);    // filter.vanishingPoint
CommandError fill_params_error(std::string message);                    // edit.fill
CommandError camera_raw_params_error(std::string message);              // filter.cameraRaw
CommandError color_table_params_error(std::string message);             // image.mode.colorTable
CommandError type_navigate_params_error(std::string message);           // type.navigate
CommandError type_edit_params_error(std::string message);               // type.edit
CommandError check_spelling_params_error(std::string message);          // edit.checkSpelling

// layer.setEffectsVisible: "layer <id> has no effect at index <index>".
CommandError effect_index_error(LayerId layer, std::uint64_t index);
// gradient.fill.create: "unknown blend mode `<name>`".
CommandError unknown_blend_mode_error(std::string_view name);
// "layer {id} is not a type layer" under the given command id.
CommandError invalid_params_not_a_type_layer(std::string_view id, LayerId layer);

// ---- Failed builders ---------------------------------------------------------

// "no active layer".
CommandError failed_no_active_layer();
// "the active layer is <article> <Kind> layer without pixels".
CommandError failed_layer_without_pixels(std::string_view article, std::string_view kind);
// "export `<path>`: <error text>".
CommandError failed_export(std::string_view path, std::string_view error_text);
// The text of another error shown as it is.
CommandError failed_from_text(std::string text);
// The caught fault of a handler: "`<id>` failed with an internal error
// (logged); the document is unchanged". The fault itself is not kept.
CommandError command_panic_error(std::string_view id);

// ---- Value builders ----------------------------------------------------------

// The "midpoints" of a gradient: every element a number finite as f32, each
// clamped to 0.05..0.95; one bad element refuses the whole list.
std::optional<std::vector<float>> gradient_midpoints_param(std::span<const json::Value> items);
// [x0, y0, x1, y1] as integers.
json::Value rect_to_json_array(const color::Rect& rect);

}  // namespace av::engine
