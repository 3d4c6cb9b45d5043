// New colour and gradient fill layers.

#include <limits>

#include "core/ascii.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer_helpers.h"
#include "engine/layer_param.h"
#include "engine/params.h"
#include "engine/session.h"

namespace av::engine {

namespace {

constexpr std::string_view kGradientStyleNames[] = {"linear", "radial", "angle", "reflected",
                                                    "diamond"};

// Any case; a name not known is linear.
doc::GradientStyle gradient_style_from_name(std::string_view name) {
  if (core::ascii_iequals(name, "radial")) return doc::GradientStyle::Radial;
  if (core::ascii_iequals(name, "angle")) return doc::GradientStyle::Angle;
  if (core::ascii_iequals(name, "reflected")) return doc::GradientStyle::Reflected;
  if (core::ascii_iequals(name, "diamond")) return doc::GradientStyle::Diamond;
  return doc::GradientStyle::Linear;
}

doc::Color rgb_color(const Rgba& c) {
  return doc::Color{color::ColorMode::Rgb, c[0], c[1], c[2], 0.0f, c[3]};
}

// A colour not given is the command's (the foreground or background colour
// of the session).
struct SolidFillParams {
  std::optional<Rgba> color;
  json::Value path;  // null: not given
};
const auto kSolidFillParams = param_record<SolidFillParams>(
    param::color_opt<SolidFillParams, &SolidFillParams::color>("color").with_default("foreground"),
    param::new_layer_path(&SolidFillParams::path));

struct GradientFillParams {
  std::optional<Rgba> from;
  std::optional<Rgba> to;
  float angle = 90.0f;
  doc::GradientStyle style = doc::GradientStyle::Linear;
  bool reverse = false;
  json::Value path;  // null: not given
};

CommandResult<Done> read_style(const ParamContext& cx, std::string_view key,
                               GradientFillParams& p) {
  if (const json::Value* v = cx.params.find(key); v && v->is_string())
    p.style = gradient_style_from_name(v->as_string());
  return Done{};
}

using GP = GradientFillParams;
constexpr double kAnyAngle = std::numeric_limits<double>::infinity();
const auto kGradientFillParams = param_record<GP>(
    param::color_opt<GP, &GP::from>("from"), param::color_opt<GP, &GP::to>("to"),
    param::number("angle", &GP::angle, -kAnyAngle, kAnyAngle, 90).lenient(),
    param::custom<GP>("style", ParamType::Choice, read_style).with_choices(kGradientStyleNames),
    param::flag("reverse", &GP::reverse).lenient(), param::new_layer_path(&GP::path));

CommandResult<json::Value> cmd_fill_layer_solid(Session& s, const SolidFillParams& p) {
  const Rgba c = p.color.value_or(s.foreground);
  return insert_new_content_layer(s, p.path, "layer.newFillLayer.solidColor",
                                  "New Color Fill Layer", "Color Fill",
                                  doc::LayerContent(doc::Fill{doc::Fill::Solid{rgb_color(c)}}));
}

CommandResult<json::Value> cmd_fill_layer_gradient(Session& s, const GradientFillParams& p) {
  const Rgba from = p.from.value_or(s.foreground);
  const Rgba to = p.to.value_or(s.background);
  doc::Fill::Gradient gradient;
  gradient.stops = {doc::ColorStop{0.0f, rgb_color(from)}, doc::ColorStop{1.0f, rgb_color(to)}};
  gradient.angle = p.angle;
  gradient.style = p.style;
  gradient.reverse = p.reverse;
  gradient.scale = 1.0f;
  gradient.dither = false;
  gradient.align = true;
  return insert_new_content_layer(s, p.path, "layer.newFillLayer.gradient",
                                  "New Gradient Fill Layer", "Gradient Fill",
                                  doc::LayerContent(doc::Fill{std::move(gradient)}));
}

}  // namespace

CommandRow fill_layer_solid_color_row() {
  return command_row(
      CommandSpec{.id = "layer.newFillLayer.solidColor",
                  .label = "Solid Color\u2026",
                  .menu_path = {"Layer", "New Fill Layer"},
                  .grammar = "{\"color\":\"#rrggbb\"=foreground,\"path\":\"work\"|saved path "
                             "name|{\u2026path}? (the active path: becomes the "
                             "vector mask, making a shape; else the selection is the layer mask)}",
                  .predicate = pred_document_open,
                  .undoable = true},
      kSolidFillParams, cmd_fill_layer_solid);
}

CommandRow fill_layer_gradient_row() {
  return command_row(
      CommandSpec{.id = "layer.newFillLayer.gradient",
                  .label = "Gradient\u2026",
                  .menu_path = {"Layer", "New Fill Layer"},
                  .grammar = "{\"from\":\"#rrggbb\",\"to\":\"#rrggbb\",\"angle\":deg=90,\"style\":"
                             "\"linear|radial|angle|reflected|diamond\","
                             "\"reverse\":bool,\"path\":\"work\"|saved path name|{\u2026path}? "
                             "(the active path: becomes the vector mask; else "
                             "the selection is the layer mask)}",
                  .predicate = pred_document_open,
                  .undoable = true},
      kGradientFillParams, cmd_fill_layer_gradient);
}

}  // namespace av::engine
