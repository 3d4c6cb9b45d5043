// New colour and gradient fill layers, and Desaturate.

#include <cmath>

#include "doc/adjustment.h"
#include "engine/canvas_ops.h"
#include "engine/core_cmds.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"

#include "core/ascii.h"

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

}  // namespace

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

}  // namespace av::engine
