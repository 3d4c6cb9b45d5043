// Adjustment layers (new, change settings), adjustments applied directly to
// pixels for the sixteen editable kinds of the generated rows, and
// Desaturate.

#include <array>

#include <fmt/format.h>

#include "doc/adjustment.h"
#include "engine/adjust/adjust_in_place.h"
#include "engine/adjust/adjust_rows.h"
#include "engine/adjust/adjustment_params.h"
#include "engine/adjust/curves_eyedropper.h"
#include "engine/layer_helpers.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

constexpr std::array<AdjustmentKindRow, 16> kAdjustmentKinds{{
    {"brightnessContrast", "Brightness/Contrast\u2026",
     R"({"brightness":-150..150=0,"contrast":-50..100=0,"legacy":bool=false})", std::nullopt},
    {"levels", "Levels\u2026",
     R"({"inBlack":0..253=0,"gamma":0.01..9.99=1,"inWhite":2..255=255,"outBlack":0..255=0,"outWhite":0..255=255,"red":json,"green":json,"blue":json} (top level = composite; per channel {"inBlack","gamma","inWhite","outBlack","outWhite"} under red/green/blue, gray, cyan/magenta/yellow/black or lightness/a/b))",
     "Cmd+L"},
    {"curves", "Curves\u2026",
     "{\"points\":json,\"red\":json,\"green\":json,\"blue\":json,\"eyedropper\":json} (curves as "
     "[[in,out],\u2026] "
     "in 0..255, 2..19 points: points = composite; red/green/blue, gray, cyan/magenta/yellow/black "
     "or "
     "lightness/a/b per channel; eyedropper = the dialog's Set Black/Neutral Gray/White Point "
     "picker "
     "{\"point\":\"black|gray|white\",\"at\":[x,y]} or {\"point\",\u2026,\"color\":[r,g,b] 0..1}, "
     "RGB and "
     "Grayscale (no gray) only, applied over the given curves)",
     "Cmd+M"},
    {"exposure", "Exposure\u2026",
     R"({"exposure":-20..20=0,"offset":-0.5..0.5=0,"gamma":0.01..9.99=1})", std::nullopt},
    {"vibrance", "Vibrance\u2026", R"({"vibrance":-100..100=0,"saturation":-100..100=0})",
     std::nullopt},
    {"hueSaturation", "Hue/Saturation\u2026",
     R"({"hue":-180..180=0,"saturation":-100..100=0,"lightness":-100..100=0,"colorize":bool=false,"reds":json,"yellows":json,"greens":json,"cyans":json,"blues":json,"magentas":json} (per range {"hue","saturation","lightness","range":[4 hue degrees]}; colorize: hue 0..360, saturation 0..100))",
     "Cmd+U"},
    {"colorBalance", "Color Balance\u2026",
     R"({"shadows":json,"midtones":json,"highlights":json,"preserveLuminosity":bool=true} (each tone [cyan-red, magenta-green, yellow-blue] in -100..100))",
     "Cmd+B"},
    {"blackWhite", "Black & White\u2026",
     R"({"reds":-200..300=40,"yellows":-200..300=60,"greens":-200..300=40,"cyans":-200..300=60,"blues":-200..300=20,"magentas":-200..300=80,"tint":bool=false,"tintColor":"#rrggbb"})",
     "Cmd+Alt+Shift+B"},
    {"photoFilter", "Photo Filter\u2026",
     R"({"filter":"warming85|warmingLBA|warming81|cooling80|coolingLBB|cooling82|red|orange|yellow|green|cyan|blue|violet|magenta|sepia|deepRed|deepBlue|deepEmerald|deepYellow|underwater","color":"#rrggbb","density":0..100=25,"preserveLuminosity":bool=true})",
     std::nullopt},
    {"channelMixer", "Channel Mixer\u2026",
     R"({"red":json,"green":json,"blue":json,"gray":json,"monochrome":bool=false} (per output channel [red %, green %, blue %, constant %] in -200..200; gray = the monochrome mix))",
     std::nullopt},
    {"invert", "Invert", "{}", "Cmd+I"},
    {"posterize", "Posterize\u2026", R"({"levels":2..255=4})", std::nullopt},
    {"threshold", "Threshold\u2026", R"({"level":1..255=128})", std::nullopt},
    {"gradientMap", "Gradient Map\u2026",
     "{\"stops\":json,\"reverse\":bool=false,\"dither\":bool=false} (stops [[location 0..1, "
     "\"#rrggbb\"], \u2026], "
     "2..64)",
     std::nullopt},
    {"selectiveColor", "Selective Color\u2026",
     R"({"method":"relative|absolute"="relative","colors":"reds|yellows|greens|cyans|blues|magentas|whites|neutrals|blacks"="reds","cyan":-100..100=0,"magenta":-100..100=0,"yellow":-100..100=0,"black":-100..100=0,"reds":json} (per-range [c,m,y,k] arrays: reds yellows greens cyans blues magentas whites neutrals blacks))",
     std::nullopt},
    {"colorLookup", "Color Lookup\u2026",
     R"({"lut":"none|warm|cool|tealOrange|bleachBypass|fadedFilm|dayForNight|monoContrast|crossProcess"="none","file":text,"interpolation":"trilinear|tetrahedral"="trilinear","dither":bool=false,"data":json} (file: .cube/.3dl/.look path; data: file text + "fileName"))",
     std::nullopt},
}};

constexpr std::string_view kAdjustmentLayerGrammarTail =
    " + {\"path\":\"work\"|saved path name|{\u2026path}? (the active path: becomes the vector "
    "mask; else the "
    "selection is the layer mask)}";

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
    std::optional<doc::Adjustment> picked;
    AV_TRY_ASSIGN(picked, curves_eyedropper_from_params(s, params));
    if (picked) return std::move(*picked);
  }
  return adjustment_from_params(kind, params, nullptr, mode);
}

// The handlers of the generated rows: each row binds its kind.
CommandResult<json::Value> cmd_adjustment_layer_new(Session& s, const json::Value& params,
                                                    std::string_view kind) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return core::Err{CommandError::no_active_document()};
  std::optional<doc::Adjustment> adjustment;
  AV_TRY_ASSIGN(adjustment, build_adjustment(s, kind, params, entry->document->mode));
  const std::string name = display_name(kind);
  const std::string command_id = "layer.newAdjustmentLayer." + std::string(kind);
  return insert_new_content_layer(s, params, command_id, fmt::format("New {} Layer", name), name,
                                  doc::LayerContent(std::move(*adjustment)));
}

CommandResult<json::Value> cmd_adjust_in_place(Session& s, const json::Value& params,
                                               std::string_view kind) {
  const OpenDocument* entry = session_active_document(s);
  const color::ColorMode mode = entry ? entry->document->mode : color::ColorMode::Rgb;
  std::optional<doc::Adjustment> adjustment;
  AV_TRY_ASSIGN(adjustment, build_adjustment(s, kind, params, mode));
  return apply_adjustment_in_place(s, display_name(kind), std::move(*adjustment), params);
}

CommandResult<json::Value> cmd_set_adjustment(Session& s, const json::Value& params) {
  LayerId id = 0;
  AV_TRY_ASSIGN(id, param_target_layer_id(s, params));
  const json::Value settings = adjustment_settings_params(params);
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

CommandResult<json::Value> cmd_desaturate(Session& s, const json::Value& params) {
  doc::Adjustment::HueSaturation hs;
  hs.hue = 0.0f;
  hs.saturation = -100.0f;
  hs.lightness = 0.0f;
  hs.colorize = false;
  const std::array<std::array<float, 4>, 6> bounds{{{-45, -15, 15, 45},
                                                    {15, 45, 75, 105},
                                                    {75, 105, 135, 165},
                                                    {135, 165, 195, 225},
                                                    {195, 225, 255, 285},
                                                    {255, 285, 315, 345}}};
  for (std::size_t i = 0; i < 6; ++i) hs.ranges[i] = doc::HueRange{0.0f, 0.0f, 0.0f, bounds[i]};
  return apply_adjustment_in_place(s, "Desaturate", doc::Adjustment{hs}, params);
}

}  // namespace

std::span<const AdjustmentKindRow> adjustment_kind_rows() {
  return kAdjustmentKinds;
}

bool is_adjustment_kind(std::string_view kind) {
  for (const AdjustmentKindRow& k : kAdjustmentKinds) {
    if (k.key == kind) return true;
  }
  return false;
}

std::vector<CommandRow> adjustment_rows() {
  std::vector<CommandRow> rows;
  rows.reserve(kAdjustmentKinds.size() * 2);
  for (const AdjustmentKindRow& k : kAdjustmentKinds) {
    const std::string layer_id = "layer.newAdjustmentLayer." + std::string(k.key);
    const std::string layer_grammar =
        std::string(k.grammar) + std::string(kAdjustmentLayerGrammarTail);
    rows.push_back(command_row(CommandSpec{.id = layer_id,
                                           .label = k.label,
                                           .menu_path = {"Layer", "New Adjustment Layer"},
                                           .grammar = layer_grammar,
                                           .predicate = pred_document_open,
                                           .undoable = true},
                               [kind = k.key](Session& s, const json::Value& params) {
                                 return cmd_adjustment_layer_new(s, params, kind);
                               }));
    const std::string in_place_id = "image.adjustments." + std::string(k.key);
    rows.push_back(
        command_row(CommandSpec{.id = in_place_id,
                                .label = k.label,
                                .menu_path = {"Image", "Adjustments"},
                                .grammar = k.grammar,
                                .predicate = pred_pixel_or_channel_target,
                                .shortcut = k.shortcut,
                                .undoable = true,
                                .flags = CommandFlag::Fadeable | CommandFlag::MaskTarget},
                    [kind = k.key](Session& s, const json::Value& params) {
                      return cmd_adjust_in_place(s, params, kind);
                    }));
  }
  return rows;
}

CommandRow set_adjustment_row() {
  return command_row(CommandSpec{.id = "layer.setAdjustment",
                                 .label = "Adjustment Properties",
                                 .grammar = "{\"layer\":id?, \u2026params of that adjustment kind}",
                                 .predicate = pred_active_layer,
                                 .undoable = true},
                     cmd_set_adjustment);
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
                     cmd_desaturate);
}

}  // namespace av::engine
