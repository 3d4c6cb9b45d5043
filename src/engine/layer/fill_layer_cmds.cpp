// New colour and gradient fill layers.

#include "core/ascii.h"
#include "engine/layer/layer_rows.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine/session.h"

namespace av::engine {

namespace {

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

CommandResult<json::Value> cmd_fill_layer_solid(Session& s, const json::Value& params) {
  const Rgba c = param_color(params, "color", s.foreground);
  return insert_new_content_layer(s, params, "layer.newFillLayer.solidColor",
                                  "New Color Fill Layer", "Color Fill",
                                  doc::LayerContent(doc::Fill{doc::Fill::Solid{rgb_color(c)}}));
}

CommandResult<json::Value> cmd_fill_layer_gradient(Session& s, const json::Value& params) {
  const Rgba from = param_color(params, "from", s.foreground);
  const Rgba to = param_color(params, "to", s.background);
  doc::Fill::Gradient gradient;
  gradient.stops = {doc::ColorStop{0.0f, rgb_color(from)}, doc::ColorStop{1.0f, rgb_color(to)}};
  gradient.angle = 90.0f;
  if (const json::Value* a = params.find("angle"); a && a->is_number()) {
    gradient.angle = static_cast<float>(a->number_to_f64());
  }
  if (const json::Value* st = params.find("style"); st && st->is_string()) {
    gradient.style = gradient_style_from_name(st->as_string());
  }
  if (const json::Value* rv = params.find("reverse"); rv && rv->is_bool())
    gradient.reverse = rv->as_bool();
  gradient.scale = 1.0f;
  gradient.dither = false;
  gradient.align = true;
  return insert_new_content_layer(s, params, "layer.newFillLayer.gradient",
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
      cmd_fill_layer_solid);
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
      cmd_fill_layer_gradient);
}

}  // namespace av::engine
