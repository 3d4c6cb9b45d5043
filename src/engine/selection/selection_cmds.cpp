// The basic selections: all, none, inverse, rectangle or ellipse.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/command_params.h"
#include "engine/selection/selection_ops.h"
#include "engine/selection/selection_rows.h"
#include "engine/session.h"
#include "engine/transaction.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::engine {

namespace {

CommandResult<json::Value> cmd_select_all(Session& s, const NoParams&) {
  AV_TRY(edit_active_document(
      s, "Select All", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        d.selection = raster::surface_new_with_default(selection_surface_new().format(),
                                                       std::array<float, 1>{1.0f});
        return Done{};
      }));
  return json::Value();
}

CommandResult<json::Value> cmd_deselect(Session& s, const NoParams&) {
  AV_TRY(edit_active_document(
      s, "Deselect", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        d.selection.reset();
        return Done{};
      }));
  return json::Value();
}

CommandResult<json::Value> cmd_select_inverse(Session& s, const NoParams&) {
  AV_TRY(edit_active_document(
      s, "Inverse", [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
        const color::Rect canvas{0, 0, std::max(d.size.width, 0), std::max(d.size.height, 0)};
        raster::Surface inverted = selection_surface_new();
        // Where the old selection has no tile it holds its default value, so the
        // canvas starts as the inverted default (whole tiles share one buffer);
        // only the old selection's tiles need reading pixel by pixel.
        const float old_default =
            d.selection ? raster::surface_default_pixel_f32(*d.selection)[0] : 0.0f;
        raster::surface_fill_rect(inverted, canvas, std::array<float, 1>{1.0f - old_default});
        if (d.selection) {
          for (const auto& [key, tile] : d.selection->tiles()) {
            const color::Rect part =
                color::rect_intersect(raster::tile_rect(key.tx, key.ty), canvas);
            if (part.is_empty()) continue;
            std::vector<float> values = raster::surface_read_region_f32(*d.selection, part);
            for (float& v : values) v = 1.0f - v;
            raster::surface_write_region_f32(inverted, part, values);
          }
        }
        raster::surface_drop_default_tiles(inverted);
        d.selection = std::move(inverted);
        return Done{};
      }));
  return json::Value();
}

// The marquee: x, y, width and height are required coordinates; the other
// keys pass over a value of the wrong kind.
struct SelectRectParams {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  algo::SelectionCombineMode mode = algo::SelectionCombineMode::Replace;
  bool ellipse = false;
  bool anti_alias = true;
  float feather = 0.0f;
};

// Any string: a name not known replaces.
CommandResult<Done> read_mode(const ParamContext& cx, std::string_view key, SelectRectParams& p) {
  if (const json::Value* m = cx.params.find(key); m && m->is_string())
    p.mode = json::enum_from_name<algo::SelectionCombineMode>(m->as_string())
                 .value_or(algo::SelectionCombineMode::Replace);
  return Done{};
}

using SR = SelectRectParams;
const auto kSelectRectParams = param_record<SR>(
    param::coord("x", &SR::x).required(), param::coord("y", &SR::y).required(),
    param::coord("width", &SR::width).required(), param::coord("height", &SR::height).required(),
    param::custom<SR>("mode", ParamType::Choice, read_mode)
        .with_choices(json::EnumTraits<algo::SelectionCombineMode>::names)
        .with_default("replace"),
    param::flag("ellipse", &SR::ellipse, false).lenient(),
    param::flag("antiAlias", &SR::anti_alias, true).lenient(),
    param::number("feather", &SR::feather, 0, 1000, 0).lenient());

CommandResult<json::Value> cmd_select_rect(Session& s, const SelectRectParams& r) {
  auto add = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(a) + std::max(b, 0), std::numeric_limits<std::int32_t>::max()));
  };
  MarqueeParams p;
  p.rect = color::Rect{r.x, r.y, add(r.x, r.width), add(r.y, r.height)};
  p.mode = r.mode;
  p.ellipse = r.ellipse;
  p.anti_alias = r.anti_alias;
  p.feather = r.feather;
  AV_TRY(
      edit_active_document(s, p.ellipse ? "Elliptical Marquee" : "Rectangular Marquee",
                           [&](doc::Document& d, std::optional<LayerId>&) -> CommandResult<Done> {
                             marquee_selection_edit(d, p);
                             return Done{};
                           }));
  return json::Value();
}

}  // namespace

CommandRow select_all_row() {
  return command_row(CommandSpec{.id = "select.all",
                                 .label = "All",
                                 .menu_path = {"Select"},
                                 .grammar = "{}",
                                 .predicate = pred_document_open,
                                 .shortcut = "Cmd+A",
                                 .undoable = true},
                     kNoParams, cmd_select_all);
}

CommandRow select_deselect_row() {
  return command_row(CommandSpec{.id = "select.deselect",
                                 .label = "Deselect",
                                 .menu_path = {"Select"},
                                 .grammar = "{}",
                                 .predicate = pred_selection,
                                 .shortcut = "Cmd+D",
                                 .undoable = true},
                     kNoParams, cmd_deselect);
}

CommandRow select_inverse_row() {
  return command_row(CommandSpec{.id = "select.inverse",
                                 .label = "Inverse",
                                 .menu_path = {"Select"},
                                 .grammar = "{}",
                                 .predicate = pred_selection,
                                 .shortcut = "Cmd+Shift+I",
                                 .undoable = true},
                     kNoParams, cmd_select_inverse);
}

CommandRow select_rect_row() {
  return command_row(
      CommandSpec{
          .id = "select.rect",
          .label = "Rectangular Selection",
          .grammar =
              R"({"x":i32,"y":i32,"width":u32,"height":u32,"mode":"replace|add|subtract|intersect"="replace","ellipse":bool=false,"antiAlias":bool=true,"feather":px=0})",
          .predicate = pred_document_open,
          .undoable = true},
      kSelectRectParams, cmd_select_rect);
}

}  // namespace av::engine
