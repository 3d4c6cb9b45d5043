#include "engine/registry.h"

#include <array>
#include <utility>

#include "engine/core_cmds.h"
#include "engine/core_rows.h"
#include "engine/session.h"

namespace av::engine {

CommandRegistry::CommandRegistry(std::vector<CommandRow> rows) : rows_(std::move(rows)) {
  index_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) index_.try_emplace(rows_[i].id, i);
}

const CommandRow* CommandRegistry::find(std::string_view id) const {
  if (index_.empty()) return nullptr;
  auto it = index_.find(id);
  if (it == index_.end() || it->second >= rows_.size()) return nullptr;
  return &rows_[it->second];
}

std::vector<CommandRow> build_command_registry() {
  std::vector<CommandRow> rows;
  rows.reserve(128);
  auto append = [&rows](std::vector<CommandRow> more) {
    for (CommandRow& r : more) rows.push_back(std::move(r));
  };
  // The table is assembled in one fixed order. Each command family adds its
  // rows at its own place when it is built; a family that does not exist yet
  // contributes nothing (no row without a handler is ever registered):
  //   core rows (file.new ... document.pixel); generated adjustment rows;
  //   layer_style; filters; filters_ext; filter.other.colorToAlpha;
  //   gallery_cmds; gradient_fill_cmds; type_cmds; edit.transform,
  //   select.float, select.drop; vector_cmds; the four path-editing rows;
  //   smartselect_cmds; layer.removeBackground, paint.symmetryFromPath,
  //   paint.symmetryDisable; edit_cmds; color_cmds; brush_cmds;
  //   brush_preset_cmds; paint.magicEraser, paint.backgroundEraser,
  //   brush.presets.importAbr, gradient.presets.importGrd; swatch_cmds;
  //   retouch_cmds; paint.redEye; image_cmds; selection_cmds;
  //   select.magneticLasso ... paint.gradient; extra_cmds; file_cmds;
  //   type_extra_cmds; type_styles_cmds; edit.checkSpelling ... type.navigate;
  //   smart_cmds; layer_multi_cmds; layer.copyToDocument; prefs;
  //   edit_menu_cmds; fill key rows; brush key rows; layer.stampVisible ...
  //   file.automate.cropAndStraightenPhotos; lens_cmds;
  //   filter.vanishingPoint; channel_cmds; adjust_cmds; layer_menu_cmds;
  //   layer.setLabelColor; mode_cmds; image.mode.multichannel; pattern_cmds;
  //   warp_cmds; comps_cmds; artboard_cmds; distort_cmds; analysis_cmds;
  //   notes_cmds; proof_sim; the six preset families; document_preset_cmds;
  //   filter.render.flame, .pictureFrame, .tree; slice_cmds; web_cmds;
  //   automate_cmds; print_cmds; layer.pickAt; layer_nav_cmds; then the run
  //   layer.new.frameFromLayers ... variables.list, which holds the job rows
  //   between file.export.renderVideo and file.import.wiaSupport;
  //   plugin_cmds; layer.setExpanded ... view.layerMask; actions_cmds.
  append(core_rows());
  append(generated_adjustment_rows(cmd_adjustment_layer_new, cmd_adjust_in_place));
  append(copy_to_document_rows());
  append(job_command_rows());
  append(wia_support_rows());
  return rows;
}

const CommandRegistry& command_registry() {
  static const CommandRegistry registry(build_command_registry());
  return registry;
}

const CommandRow* find_command(std::string_view id) {
  return command_registry().find(id);
}

std::span<const CommandRow> registry_rows() {
  return command_registry().rows();
}

// ---- predicates ---------------------------------------------------------------

namespace {

// "a" / "an" and the display name of a layer's kind.
std::pair<std::string_view, std::string_view> kind_words(const doc::Layer& layer) {
  const auto kind = layer.content.kind();
  return {kind == doc::LayerContent::Kind::Adjustment ? "an" : "a", doc::layer_content_label(kind)};
}

bool edits_go_to_channel(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry) return false;
  const doc::Document& d = *entry->document;
  if (d.quick_mask && entry->channel_target.kind == ChannelTarget::Kind::None) return true;
  return entry->channel_target.kind == ChannelTarget::Kind::Alpha &&
         entry->channel_target.index < d.channels.size();
}

}  // namespace

Refusal pred_always(const Session&) {
  return std::nullopt;
}

Refusal pred_document_open(const Session& s) {
  if (!session_active_document(s)) return std::string("no document open");
  return std::nullopt;
}

Refusal pred_active_layer(const Session& s) {
  auto layer = session_active_layer(s);
  if (!layer.ok()) return layer.error();
  return std::nullopt;
}

Refusal pred_selection(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || !entry->document->selection) return std::string("no selection");
  return std::nullopt;
}

Refusal pred_pixel_layer(const Session& s) {
  auto layer = session_active_layer(s);
  if (!layer.ok()) return layer.error();
  if ((*layer)->content.kind() == doc::LayerContent::Kind::Raster) return std::nullopt;
  auto [article, kind] = kind_words(**layer);
  return "active layer is " + std::string(article) + " " + std::string(kind) +
         " layer, not a pixel layer";
}

Refusal pred_pixel_or_channel_target(const Session& s) {
  if (edits_go_to_channel(s)) return std::nullopt;
  return pred_pixel_layer(s);
}

Refusal pred_paintable_layer(const Session& s) {
  if (edits_go_to_channel(s)) return std::nullopt;
  auto layer = session_active_layer(s);
  if (!layer.ok()) return layer.error();
  if ((*layer)->content.kind() == doc::LayerContent::Kind::Raster || (*layer)->mask)
    return std::nullopt;
  auto [article, kind] = kind_words(**layer);
  return "active layer is " + std::string(article) + " " + std::string(kind) +
         " layer without a mask";
}

Refusal pred_can_undo(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || entry->history.undo.empty()) return std::string("nothing to undo");
  return std::nullopt;
}

Refusal pred_can_redo(const Session& s) {
  const OpenDocument* entry = session_active_document(s);
  if (!entry || entry->history.redo.empty()) return std::string("nothing to redo");
  return std::nullopt;
}

// ---- generated and helper-made rows ------------------------------------------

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

std::vector<CommandRow> generated_adjustment_rows(CommandHandler new_layer_handler,
                                                  CommandHandler in_place_handler) {
  std::vector<CommandRow> rows;
  rows.reserve(kAdjustmentKinds.size() * 2);
  for (const AdjustmentKindRow& k : kAdjustmentKinds) {
    CommandRow layer_row;
    layer_row.id = "layer.newAdjustmentLayer." + std::string(k.key);
    layer_row.label = std::string(k.label);
    layer_row.menu_path = {"Layer", "New Adjustment Layer"};
    layer_row.grammar = std::string(k.grammar) + std::string(kAdjustmentLayerGrammarTail);
    layer_row.predicate = pred_document_open;
    layer_row.handler = new_layer_handler;
    layer_row.undoable = true;
    rows.push_back(std::move(layer_row));

    CommandRow in_place;
    in_place.id = "image.adjustments." + std::string(k.key);
    in_place.label = std::string(k.label);
    in_place.menu_path = {"Image", "Adjustments"};
    in_place.grammar = std::string(k.grammar);
    in_place.predicate = pred_pixel_or_channel_target;
    in_place.handler = in_place_handler;
    if (k.shortcut) in_place.shortcut = std::string(*k.shortcut);
    in_place.undoable = true;
    rows.push_back(std::move(in_place));
  }
  return rows;
}

CommandRow command_row(std::string id, std::string label, std::vector<std::string> menu_path,
                       std::string grammar, CommandPredicate predicate, CommandHandler handler,
                       std::optional<std::string> shortcut, bool undoable) {
  CommandRow r;
  r.id = std::move(id);
  r.label = std::move(label);
  r.menu_path = std::move(menu_path);
  r.grammar = std::move(grammar);
  r.predicate = predicate;
  r.handler = handler;
  r.shortcut = std::move(shortcut);
  r.undoable = undoable;
  return r;
}

CommandRow command_row(const CommandSpec& spec, CommandHandler handler) {
  CommandRow r;
  r.id = std::string(spec.id);
  r.label = std::string(spec.label);
  r.menu_path = spec.menu_path;
  r.grammar = std::string(spec.grammar);
  r.predicate = spec.predicate;
  r.handler = std::move(handler);
  if (spec.shortcut) r.shortcut = std::string(*spec.shortcut);
  r.undoable = spec.undoable;
  r.flags = spec.flags;
  r.script_event = spec.script_event;
  return r;
}

CommandRow path_edit_row(std::string_view id, std::string_view label, CommandHandler handler,
                         std::string_view params_text) {
  CommandRow row;
  row.id = std::string(id);
  row.label = std::string(label);
  row.grammar =
      "{\"name\":str|\"work\"|\"layer\"=\"work\",\"layer\":id? (with \"layer\": a shape layer's "
      "path or "
      "a vector mask)," +
      std::string(params_text) + "} \u2192 {name,path}";
  row.predicate = pred_document_open;
  row.handler = handler;
  row.undoable = true;
  return row;
}

}  // namespace av::engine
