// The commands that create, close, order and step through documents:
// file.new, file.close, document.activate, document.move, edit.undo and
// edit.redo.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/saturate.h"
#include "engine/command_params.h"
#include "engine/document/document_presets.h"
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

// ---- file.new ---------------------------------------------------------------------------

struct FileNewParams {
  std::int32_t width = 1920;
  std::int32_t height = 1080;
  color::ColorMode mode = color::ColorMode::Rgb;
  color::SampleDepth depth = color::SampleDepth::U8;
  std::string background = "white";
  // "backgroundColor" as given (even a null), looked at only for the
  // background "backgroundColor".
  std::optional<json::Value> background_color;
  float resolution = 72.0f;
  std::string name = "Untitled";
};

template <std::int32_t FileNewParams::*Side>
CommandResult<Done> read_side(const ParamContext& cx, std::string_view key, FileNewParams& out) {
  out.*Side = param_side(cx.params, key, out.*Side);
  return Done{};
}

// 8, 16 or 32 bits; any other number of bits is 8, a value that is no
// unsigned integer leaves the depth as it is.
CommandResult<Done> read_depth(const ParamContext& cx, std::string_view key, FileNewParams& out) {
  const json::Value* d = cx.params.find(key);
  if (!d || !d->is_u64()) return Done{};
  out.depth = d->as_u64() == 16   ? color::SampleDepth::U16
              : d->as_u64() == 32 ? color::SampleDepth::F32
                                  : color::SampleDepth::U8;
  return Done{};
}

// Any string: the names and "#rrggbb" are told apart when the document is made.
CommandResult<Done> read_background(const ParamContext& cx, std::string_view key,
                                    FileNewParams& out) {
  if (const json::Value* b = cx.params.find(key); b && b->is_string())
    out.background = b->as_string();
  return Done{};
}

CommandResult<Done> read_background_color(const ParamContext& cx, std::string_view key,
                                          FileNewParams& out) {
  if (const json::Value* v = cx.params.find(key)) out.background_color = *v;
  return Done{};
}

constexpr ParamChoice<color::ColorMode> kColorModes[] = {
    {"rgb", color::ColorMode::Rgb},
    {"gray", color::ColorMode::Grayscale},
    {"grayscale", color::ColorMode::Grayscale},
    {"cmyk", color::ColorMode::Cmyk},
    {"lab", color::ColorMode::Lab},
};
constexpr std::string_view kDepthNames[] = {"8", "16", "32"};

// Every key is read leniently: a value of the wrong kind (or an unknown mode)
// keeps the default.
const auto kFileNew = param_record<FileNewParams>(
    param::custom<FileNewParams>("width", ParamType::Number, read_side<&FileNewParams::width>)
        .with_default("1920"),
    param::custom<FileNewParams>("height", ParamType::Number, read_side<&FileNewParams::height>)
        .with_default("1080"),
    param::choice("mode", &FileNewParams::mode,
                  std::span<const ParamChoice<color::ColorMode>>(kColorModes), 0)
        .lenient(),
    param::custom<FileNewParams>("depth", ParamType::Choice, read_depth)
        .with_choices(kDepthNames)
        .with_default("8"),
    param::custom<FileNewParams>("background", ParamType::Text, read_background)
        .with_default("white"),
    param::custom<FileNewParams>("backgroundColor", ParamType::Json, read_background_color),
    param::number("resolution", &FileNewParams::resolution, 1, 30000, 72).lenient(),
    param::text("name", &FileNewParams::name).lenient());

CommandResult<json::Value> cmd_file_new(Session& s, const FileNewParams& p) {
  std::string name = p.name;
  doc::Document document;
  if (p.background == "transparent") {
    document = doc::document_new(std::move(name), p.width, p.height, p.mode, p.depth);
    doc::Layer layer = layer_new_named(
        "Layer 1", doc::LayerContent(raster::surface_new(doc_layer_pixel_format(p.mode, p.depth))));
    document.layers.push_back(std::move(layer));
  } else {
    doc::Color fill{color::ColorMode::Rgb, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    if (p.background == "backgroundColor") {
      std::array<float, 3> rgb{};
      AV_TRY_ASSIGN(rgb, read_background_color_param(
                             p.background_color ? &*p.background_color : nullptr,
                             {s.background[0], s.background[1], s.background[2]}, "file.new"));
      fill = doc::Color{color::ColorMode::Rgb, rgb[0], rgb[1], rgb[2], 0.0f, 1.0f};
    } else if (p.background == "black") {
      fill = doc::Color{color::ColorMode::Rgb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    } else if (auto hex = parse_hex_color(p.background)) {
      fill = doc::Color{color::ColorMode::Rgb, (*hex)[0], (*hex)[1], (*hex)[2], 0.0f, 1.0f};
    }
    document =
        document_new_with_background(std::move(name), p.width, p.height, p.mode, p.depth, fill);
  }
  document.resolution_dpi = p.resolution;
  const std::size_t index = session_add_document(s, std::move(document), std::nullopt);
  return json::Value(json::Object{{"document", json::Value(static_cast<std::uint64_t>(index))}});
}

// ---- file.close, document.activate, document.move -------------------------------------

// "document": the document to close when it is an index, else the active one.
struct FileCloseParams {
  std::optional<std::size_t> document;
};
const auto kFileClose =
    param_record<FileCloseParams>(param::index("document", &FileCloseParams::document).lenient());

CommandResult<json::Value> cmd_file_close(Session& s, const FileCloseParams& p) {
  std::optional<std::size_t> index = p.document;
  if (!index) index = s.active;
  if (!index) return core::Err{CommandError::no_active_document()};
  if (!session_close_document(s, *index)) return core::Err{CommandError::no_active_document()};
  return json::Value();
}

CommandResult<json::Value> cmd_undo(Session& s, const NoParams&) {
  return json::Value(session_undo_step(s));
}

CommandResult<json::Value> cmd_redo(Session& s, const NoParams&) {
  return json::Value(session_redo_step(s));
}

struct DocumentActivateParams {
  std::uint64_t document = 0;
};
const auto kDocumentActivate =
    param_record<DocumentActivateParams>(param::index("document", &DocumentActivateParams::document)
                                             .required()
                                             .refused_with("missing `{key}`"));

CommandResult<json::Value> cmd_document_activate(Session& s, const DocumentActivateParams& p) {
  if (p.document >= s.documents.size())
    return core::Err{CommandError::failed(fmt::format("no document at index {}", p.document))};
  s.active = static_cast<std::size_t>(p.document);
  return json::Value();
}

// Tab indices: a null is refused like any other value that is no index.
struct DocumentMoveParams {
  std::optional<std::uint64_t> document;
  std::uint64_t to = 0;
};
const auto kDocumentMove =
    param_record<DocumentMoveParams>(param::index("document", &DocumentMoveParams::document)
                                         .null_refused()
                                         .refused_with("`{key}` must be a tab index"),
                                     param::index("to", &DocumentMoveParams::to)
                                         .null_refused()
                                         .required()
                                         .refused_with("`{key}` must be a tab index"));

CommandResult<json::Value> cmd_document_move(Session& s, const DocumentMoveParams& p) {
  std::uint64_t index = 0;
  if (p.document) {
    index = *p.document;
  } else if (s.active) {
    index = *s.active;
  } else {
    return core::Err{CommandError::no_active_document()};
  }
  if (index >= s.documents.size()) return core::Err{CommandError::no_active_document()};
  const std::uint64_t target = std::min<std::uint64_t>(p.to, s.documents.size() - 1);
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
      kFileNew, cmd_file_new);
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
                     kFileClose, cmd_file_close);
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
                     kNoParams, cmd_undo);
}

CommandRow edit_redo_row() {
  return command_row(CommandSpec{.id = "edit.redo",
                                 .label = "Redo",
                                 .menu_path = {"Edit"},
                                 .grammar = "{}",
                                 .predicate = pred_can_redo,
                                 .shortcut = "Cmd+Shift+Z",
                                 .undoable = true},
                     kNoParams, cmd_redo);
}

CommandRow document_activate_row() {
  return command_row(CommandSpec{.id = "document.activate",
                                 .label = "Activate Document",
                                 .grammar = R"({"document":index})",
                                 .predicate = pred_document_open},
                     kDocumentActivate, cmd_document_activate);
}

CommandRow document_move_row() {
  return command_row(CommandSpec{.id = "document.move",
                                 .label = "Move Document",
                                 .grammar = R"({"document":index?,"to":index})",
                                 .predicate = pred_document_open},
                     kDocumentMove, cmd_document_move);
}

}  // namespace av::engine
