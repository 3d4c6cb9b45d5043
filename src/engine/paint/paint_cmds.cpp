// Brush strokes: one stroke of the brush engine painted into the active
// layer (or its mask, an alpha channel, the quick mask) as one undo step.

#include <optional>
#include <string>
#include <vector>

#include "doc/document.h"
#include "engine/command_params.h"
#include "engine/paint/loose_field_internal.h"
#include "engine/paint/paint_rows.h"
#include "engine/paint/paint_state.h"
#include "engine/paint/stroke_params.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "paint/render.h"

namespace av::engine {

namespace {

struct PaintStrokeParams {
  std::vector<StrokePoint> points;
  std::uint64_t points_seed = 0;  // the seed of a stroke that names none
  json::Value brush, preset, size, hardness, opacity, flow, spacing, color, mode, erase, smoothing,
      zoom, seed, target, auto_erase;
};

CommandResult<Done> read_points(const ParamContext& cx, std::string_view key,
                                PaintStrokeParams& out) {
  const json::Value* v = cx.params.is_object() ? cx.params.find(key) : nullptr;
  static const json::Value kNull;
  AV_TRY_ASSIGN(out.points, parse_stroke_points(v ? *v : kNull, cx.id));
  out.points_seed = stroke_seed_from_points(v);
  return Done{};
}

constexpr ParamRange kUnit{0, 1};
constexpr std::string_view kModeChoices[] = {"normal", "multiply", "screen"};

const auto kPaintStroke = param_record<PaintStrokeParams>(
    param::custom<PaintStrokeParams>("points", ParamType::Json, read_points),
    loose("brush", &PaintStrokeParams::brush),
    loose("preset", &PaintStrokeParams::preset).typed(ParamType::Text),
    loose("size", &PaintStrokeParams::size).typed(ParamType::Number, ParamRange{0.5, 5000}),
    loose("hardness", &PaintStrokeParams::hardness).typed(ParamType::Number, kUnit),
    loose("opacity", &PaintStrokeParams::opacity).typed(ParamType::Number, kUnit),
    loose("flow", &PaintStrokeParams::flow).typed(ParamType::Number, kUnit),
    loose("spacing", &PaintStrokeParams::spacing).typed(ParamType::Number, ParamRange{0, 10}),
    loose("color", &PaintStrokeParams::color).typed(ParamType::Color, std::nullopt, "foreground"),
    loose("mode", &PaintStrokeParams::mode).typed(ParamType::Text, std::nullopt, "normal"),
    loose("erase", &PaintStrokeParams::erase).typed(ParamType::Bool),
    loose("smoothing", &PaintStrokeParams::smoothing).typed(ParamType::Number, kUnit),
    loose("zoom", &PaintStrokeParams::zoom).typed(ParamType::Number, std::nullopt, "1"),
    loose("seed", &PaintStrokeParams::seed).typed(ParamType::Number),
    loose("target", &PaintStrokeParams::target)
        .typed(ParamType::Json, std::nullopt, "Channels panel target"));

const auto kPaintPencil = param_record<PaintStrokeParams>(
    param::custom<PaintStrokeParams>("points", ParamType::Json, read_points),
    loose("brush", &PaintStrokeParams::brush),
    loose("preset", &PaintStrokeParams::preset).typed(ParamType::Text),
    loose("size", &PaintStrokeParams::size).typed(ParamType::Number, ParamRange{0.5, 5000}),
    loose("hardness", &PaintStrokeParams::hardness).typed(ParamType::Number, kUnit),
    loose("opacity", &PaintStrokeParams::opacity).typed(ParamType::Number, kUnit),
    loose("flow", &PaintStrokeParams::flow).typed(ParamType::Number, kUnit),
    loose("color", &PaintStrokeParams::color).typed(ParamType::Color, std::nullopt, "foreground"),
    loose("mode", &PaintStrokeParams::mode).typed(ParamType::Text, std::nullopt, "normal"),
    loose("erase", &PaintStrokeParams::erase).typed(ParamType::Bool),
    loose("autoErase", &PaintStrokeParams::auto_erase).typed(ParamType::Bool, std::nullopt, "false"),
    loose("zoom", &PaintStrokeParams::zoom).typed(ParamType::Number, std::nullopt, "1"),
    loose("seed", &PaintStrokeParams::seed).typed(ParamType::Number),
    loose("target", &PaintStrokeParams::target)
        .typed(ParamType::Json, std::nullopt, "Channels panel target"));

const json::Value* given(const json::Value& v) { return v.is_null() ? nullptr : &v; }

json::Value damage_result(Session& s, const color::Rect& r) {
  if (OpenDocument* entry = session_active_document(s)) entry->state<StrokeDamageState>().damage = r;
  json::Array a;
  a.push_back(json::Value(static_cast<std::int64_t>(r.x0)));
  a.push_back(json::Value(static_cast<std::int64_t>(r.y0)));
  a.push_back(json::Value(static_cast<std::int64_t>(r.x1 > r.x0 ? std::int64_t{r.x1} - r.x0 : 0)));
  a.push_back(json::Value(static_cast<std::int64_t>(r.y1 > r.y0 ? std::int64_t{r.y1} - r.y0 : 0)));
  json::Object o;
  o.insert_or_assign("damage", json::Value(std::move(a)));
  return json::Value(std::move(o));
}

// The surface the stroke paints in the document copy and whether its
// transparency is locked.
CommandResult<std::pair<raster::Surface*, bool>> stroke_surface(doc::Document& d,
                                                                const StrokeRequest& request,
                                                                const json::Value& params) {
  if (request.target.kind == PaintTarget::Kind::QuickMask ||
      request.target.kind == PaintTarget::Kind::Channel) {
    raster::Surface* surface = nullptr;
    AV_TRY_ASSIGN(surface, resolve_mask_or_channel_target(d, request.target));
    return std::pair{surface, false};
  }
  raster::Surface* surface = nullptr;
  AV_TRY_ASSIGN(surface, ensure_layer_unlocked(d, *request.layer, params));
  bool lock = false;
  if (request.target.kind == PaintTarget::Kind::Pixels) {
    if (auto path = doc::layer_path_by_id(d, *request.layer))
      lock = doc::effective_locks_at_path(d, *path).transparency;
  }
  return std::pair{surface, lock};
}

CommandResult<json::Value> paint_stroke_run(Session& s, const json::Value& params,
                                            std::string_view id, std::string_view label,
                                            const std::vector<StrokePoint>& points,
                                            BrushSettings settings, bool auto_erase) {
  const std::array<float, 4> compare = settings.color;
  StrokeRequest request;
  AV_TRY_ASSIGN(request, stroke_target_from_params(s, params, std::move(settings)));
  if (!session_active_document(s)) return core::Err{CommandError::no_active_document()};
  const std::array<float, 4> background = s.background;
  color::Rect changed;
  AV_TRY(edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const std::optional<raster::Surface> mask = d.selection;
        std::pair<raster::Surface*, bool> target{};
        AV_TRY_ASSIGN(target, stroke_surface(d, request, params));
        BrushSettings brush = request.brush;
        if (target.second && brush.erase) {
          // Erasing where transparency is locked paints the background colour.
          brush.erase = false;
          brush.color = background;
        }
        if (auto_erase)
          auto_erase_color(brush, *target.first, points.empty() ? nullptr : &points.front(), compare,
                           background);
        auto painted = paint::render_brush_stroke(
            *target.first, brush, points, mask ? &*mask : nullptr, target.second, request.zoom);
        if (!painted.ok()) return core::Err{stroke_overflow_error(painted.error(), id)};
        changed = painted.value();
        return Done{};
      }));
  return damage_result(s, changed);
}

StrokeBrushParams brush_params(const PaintStrokeParams& p) {
  StrokeBrushParams bp;
  bp.preset = given(p.preset);
  bp.brush = given(p.brush);
  bp.size = given(p.size);
  bp.hardness = given(p.hardness);
  bp.opacity = given(p.opacity);
  bp.flow = given(p.flow);
  bp.spacing = given(p.spacing);
  bp.smoothing = given(p.smoothing);
  bp.color = given(p.color);
  bp.erase = given(p.erase);
  bp.seed = given(p.seed);
  bp.mode = given(p.mode);
  return bp;
}

CommandResult<json::Value> cmd_paint_stroke(Session& s, const PaintStrokeParams& p,
                                            const json::Value& params) {
  const StrokeBrushParams bp = brush_params(p);
  BrushSettings settings;
  AV_TRY_ASSIGN(settings, resolve_stroke_brush(s, bp, "paint.stroke"));
  if (!p.seed.is_u64()) settings.seed = p.points_seed;
  apply_stroke_mode(settings, bp.mode);
  const std::string_view label = settings.erase ? "Eraser" : "Brush Tool";
  return paint_stroke_run(s, params, "paint.stroke", label, p.points, std::move(settings), false);
}

CommandResult<json::Value> cmd_paint_pencil(Session& s, const PaintStrokeParams& p,
                                            const json::Value& params) {
  const StrokeBrushParams bp = brush_params(p);
  BrushSettings settings;
  AV_TRY_ASSIGN(settings, pencil_brush_from_params(s, bp, bp.hardness, bp.flow));
  if (!p.seed.is_u64()) settings.seed = p.points_seed;
  const std::string_view label = settings.erase ? "Eraser" : "Pencil";
  const bool auto_erase = p.auto_erase.is_bool() && p.auto_erase.as_bool();
  return paint_stroke_run(s, params, "paint.pencil", label, p.points, std::move(settings),
                          auto_erase);
}

}  // namespace

CommandRow paint_stroke_row() {
  return command_row(
      CommandSpec{
          .id = "paint.stroke",
          .label = "Brush Stroke",
          .grammar =
              R"({"points":[[x,y,pressure?,tiltX?,tiltY?,rotation?,timeMs?,wheel?],…],"brush":{…BrushSettings}?,"preset":name?,"size":0.5..5000 px?,"hardness":0..1?,"opacity":0..1?,"flow":0..1?,"spacing":0..10?,"color":"#rrggbb"?=foreground,"mode":"normal|multiply|screen|…"="normal","erase":bool?,"smoothing":0..1?,"zoom":number=1,"seed":u64?,"target":"pixels"|"mask"|"quickMask"|{"channel":i}=Channels panel target})",
          .predicate = pred_paintable_layer,
          .undoable = true,
          .flags = CommandFlags(CommandFlag::Fadeable)},
      kPaintStroke, cmd_paint_stroke);
}

std::vector<CommandRow> brush_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row(
      CommandSpec{
          .id = "paint.pencil",
          .label = "Pencil",
          .grammar =
              R"({"points":[[x,y,pressure?,tiltX?,tiltY?,rotation?,timeMs?,wheel?],…],"brush":{…}?,"preset":name?,"size":0.5..5000 px?,"opacity":0..1?,"color":"#rrggbb"?=foreground,"mode":"normal|multiply|screen|…"="normal","erase":bool?,"autoErase":bool=false,"seed":u64?,"target":"pixels"|"mask"|"quickMask"|{"channel":i}=Channels panel target})",
          .predicate = pred_paintable_layer,
          .undoable = true,
          .flags = CommandFlags(CommandFlag::Fadeable)},
      kPaintPencil, cmd_paint_pencil));
  for (CommandRow& row : brush_preset_command_rows()) rows.push_back(std::move(row));
  for (CommandRow& row : brush_tool_command_rows()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace av::engine
