// The commands that create, close, order and step through documents:
// file.new, file.close, document.activate, document.move, edit.undo and
// edit.redo.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/saturate.h"
#include "engine/document/document_rows.h"
#include "engine/document_new.h"
#include "engine/params.h"
#include "engine/session.h"

namespace av::engine {

namespace {

constexpr std::int64_t kMaxSide = 300000;

// "width" / "height" of file.new.
std::int32_t param_side(const json::Value& params, std::string_view key, std::int32_t fallback) {
  const json::Value* v = params.find(key);
  if (!v || !v->is_number()) return fallback;
  std::int64_t n = 0;
  if (v->is_u64()) {
    n = v->as_u64() > static_cast<std::uint64_t>(kMaxSide) ? kMaxSide
                                                           : static_cast<std::int64_t>(v->as_u64());
  } else if (v->is_i64()) {
    n = v->as_i64();
  } else {
    const double f = v->as_f64();
    if (!std::isfinite(f)) return fallback;
    n = core::saturating_cast<std::int64_t>(std::round(f));
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, kMaxSide));
}

color::ColorMode color_mode_from_name(std::string_view name) {
  if (name == "gray" || name == "grayscale") return color::ColorMode::Grayscale;
  if (name == "cmyk") return color::ColorMode::Cmyk;
  if (name == "lab") return color::ColorMode::Lab;
  return color::ColorMode::Rgb;
}

bool rgb_in_unit_range(const json::Value& v, std::array<float, 3>& out) {
  const json::Array* items = v.array_if();
  if (!items || items->size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const json::Value& e = (*items)[i];
    if (!e.is_number()) return false;
    const double f = e.number_to_f64();
    if (!std::isfinite(f) || f < 0.0 || f > 1.0) return false;
    out[i] = static_cast<float>(f);
  }
  return true;
}

// The "backgroundColor" member (or the session's background colour when it
// is absent) as an opaque RGB colour.
CommandResult<doc::Color> param_background_color(const json::Value& params,
                                                 const std::array<float, 4>& fallback,
                                                 std::string_view id) {
  std::array<float, 3> rgb{};
  bool ok = false;
  if (const json::Value* v = params.find("backgroundColor")) {
    ok = rgb_in_unit_range(*v, rgb);
  } else {
    ok = true;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!std::isfinite(fallback[i]) || fallback[i] < 0.0f || fallback[i] > 1.0f) ok = false;
      rgb[i] = fallback[i];
    }
  }
  if (!ok)
    return core::Err{CommandError::invalid_params(id, "`backgroundColor` must be [r,g,b] in 0..1")};
  return doc::Color{color::ColorMode::Rgb, rgb[0], rgb[1], rgb[2], 0.0f, 1.0f};
}

std::optional<std::size_t> param_index(const json::Value& params, std::string_view key) {
  const json::Value* v = params.find(key);
  if (!v || !v->is_u64()) return std::nullopt;
  const std::uint64_t n = v->as_u64();
  if (n > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  return static_cast<std::size_t>(n);
}

CommandResult<json::Value> cmd_file_new(Session& s, const json::Value& params) {
  const std::int32_t width = param_side(params, "width", 1920);
  const std::int32_t height = param_side(params, "height", 1080);
  color::ColorMode mode = color::ColorMode::Rgb;
  if (const json::Value* m = params.find("mode"); m && m->is_string())
    mode = color_mode_from_name(m->as_string());
  color::SampleDepth depth = color::SampleDepth::U8;
  if (const json::Value* d = params.find("depth"); d && d->is_u64()) {
    if (d->as_u64() == 16) depth = color::SampleDepth::U16;
    if (d->as_u64() == 32) depth = color::SampleDepth::F32;
  }
  float resolution = 72.0f;
  if (const json::Value* r = params.find("resolution"); r && r->is_number()) {
    resolution = static_cast<float>(std::clamp(r->number_to_f64(), 1.0, 30000.0));
  }
  std::string name = "Untitled";
  if (const json::Value* n = params.find("name"); n && n->is_string()) name = n->as_string();
  std::string background = "white";
  if (const json::Value* b = params.find("background"); b && b->is_string())
    background = b->as_string();

  doc::Document document;
  if (background == "transparent") {
    document = doc::document_new(std::move(name), width, height, mode, depth);
    doc::Layer layer = layer_new_named(
        "Layer 1", doc::LayerContent(raster::surface_new(doc_layer_pixel_format(mode, depth))));
    document.layers.push_back(std::move(layer));
  } else {
    doc::Color fill{color::ColorMode::Rgb, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    if (background == "backgroundColor") {
      AV_TRY_ASSIGN(fill, param_background_color(params, s.background, "file.new"));
    } else if (background == "black") {
      fill = doc::Color{color::ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    } else if (auto hex = parse_hex_color(background)) {
      fill = doc::Color{color::ColorMode::Rgb, (*hex)[0], (*hex)[1], (*hex)[2], 0.0f, 1.0f};
    }
    document = document_new_with_background(std::move(name), width, height, mode, depth, fill);
  }
  document.resolution_dpi = resolution;
  const std::size_t index = session_add_document(s, std::move(document), std::nullopt);
  return json::Value(json::Object{{"document", json::Value(static_cast<std::uint64_t>(index))}});
}

CommandResult<json::Value> cmd_file_close(Session& s, const json::Value& params) {
  std::optional<std::size_t> index = param_index(params, "document");
  if (!index) index = s.active;
  if (!index) return core::Err{CommandError::no_active_document()};
  if (!session_close_document(s, *index)) return core::Err{CommandError::no_active_document()};
  return json::Value();
}

CommandResult<json::Value> cmd_undo(Session& s, const json::Value&) {
  return json::Value(session_undo_step(s));
}

CommandResult<json::Value> cmd_redo(Session& s, const json::Value&) {
  return json::Value(session_redo_step(s));
}

CommandResult<json::Value> cmd_document_activate(Session& s, const json::Value& params) {
  const json::Value* v = params.find("document");
  if (!v || !v->is_u64())
    return core::Err{CommandError::invalid_params("document.activate", "missing `document`")};
  const std::uint64_t index = v->as_u64();
  if (index >= s.documents.size())
    return core::Err{CommandError::failed(fmt::format("no document at index {}", index))};
  s.active = static_cast<std::size_t>(index);
  return json::Value();
}

CommandResult<json::Value> cmd_document_move(Session& s, const json::Value& params) {
  std::optional<std::uint64_t> from;
  AV_TRY_ASSIGN(from, param_tab_index(params, "document"));
  std::optional<std::uint64_t> to;
  AV_TRY_ASSIGN(to, param_tab_index(params, "to"));
  if (!to) return core::Err{CommandError::invalid_params("document.move", "missing `to`")};
  std::uint64_t index = 0;
  if (from) {
    index = *from;
  } else if (s.active) {
    index = *s.active;
  } else {
    return core::Err{CommandError::no_active_document()};
  }
  if (index >= s.documents.size()) return core::Err{CommandError::no_active_document()};
  const std::uint64_t target = std::min<std::uint64_t>(*to, s.documents.size() - 1);
  auto at =
      session_move_document(s, static_cast<std::size_t>(index), static_cast<std::size_t>(target));
  if (!at) return core::Err{CommandError::no_active_document()};
  return json::Value(json::Object{{"document", json::Value(static_cast<std::uint64_t>(*at))}});
}

}  // namespace

CommandRow file_new_row() {
  return command_row(
      CommandSpec{
          .id = "file.new",
          .label = "New\u2026",
          .menu_path = {"File"},
          .grammar =
              R"({"width":u32=1920,"height":u32=1080,"mode":"rgb|gray|cmyk|lab"="rgb","depth":8|16|32=8,"background":"white|black|backgroundColor|transparent|#rrggbb"="white","backgroundColor":[r,g,b]? (0..1; defaults to toolbox colour),"resolution":ppi=72,"name":str})",
          .predicate = pred_always,
          .shortcut = "Cmd+N",
          .undoable = true,
          .flags = CommandFlags(CommandFlag::BusyExempt),
          .script_event = "newDocument"},
      cmd_file_new);
}

CommandRow file_close_row() {
  return command_row(CommandSpec{.id = "file.close",
                                 .label = "Close",
                                 .menu_path = {"File"},
                                 .grammar = R"({"document":index?})",
                                 .predicate = pred_document_open,
                                 .shortcut = "Cmd+W",
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::BusyExempt),
                                 .script_event = "closeDocument"},
                     cmd_file_close);
}

CommandRow edit_undo_row() {
  return command_row(CommandSpec{.id = "edit.undo",
                                 .label = "Undo",
                                 .menu_path = {"Edit"},
                                 .grammar = "{}",
                                 .predicate = pred_can_undo,
                                 .shortcut = "Cmd+Z",
                                 .undoable = true,
                                 .flags = CommandFlags(CommandFlag::ReturnsFloating)},
                     cmd_undo);
}

CommandRow edit_redo_row() {
  return command_row(CommandSpec{.id = "edit.redo",
                                 .label = "Redo",
                                 .menu_path = {"Edit"},
                                 .grammar = "{}",
                                 .predicate = pred_can_redo,
                                 .shortcut = "Cmd+Shift+Z",
                                 .undoable = true},
                     cmd_redo);
}

CommandRow document_activate_row() {
  return command_row(CommandSpec{.id = "document.activate",
                                 .label = "Activate Document",
                                 .grammar = R"({"document":index})",
                                 .predicate = pred_document_open},
                     cmd_document_activate);
}

CommandRow document_move_row() {
  return command_row(CommandSpec{.id = "document.move",
                                 .label = "Move Document",
                                 .grammar = R"({"document":index?,"to":index})",
                                 .predicate = pred_document_open},
                     cmd_document_move);
}

}  // namespace av::engine
