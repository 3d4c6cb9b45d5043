// New colour and gradient fill layers, and Desaturate.

#include <cmath>

#include "doc/adjustment.h"
#include "engine/canvas_ops.h"
#include "engine/core_cmds.h"
#include "engine/layer_helpers.h"
#include "engine/params.h"
#include "engine/session.h"
#include "engine/transaction.h"

namespace av::engine {

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

doc::GradientStyle gradient_style_from_name(std::string_view name) {
  if (ascii_iequals(name, "radial")) return doc::GradientStyle::Radial;
  if (ascii_iequals(name, "angle")) return doc::GradientStyle::Angle;
  if (ascii_iequals(name, "reflected")) return doc::GradientStyle::Reflected;
  if (ascii_iequals(name, "diamond")) return doc::GradientStyle::Diamond;
  return doc::GradientStyle::Linear;
}

doc::Color rgb_color(const Rgba& c) {
  return doc::Color{color::ColorMode::Rgb, c[0], c[1], c[2], 0.0f, c[3]};
}

// The steps every new fill layer shares: the starting mask, the place above
// the active layer, and becoming active.
CommandResult<json::Value> insert_fill_layer(Session& s, const json::Value& params,
                                             std::string_view id, std::string_view label,
                                             std::string_view base_name, doc::Fill fill) {
  LayerId created = 0;
  auto r = edit_active_document(
      s, label, [&](doc::Document& d, std::optional<LayerId>& active) -> CommandResult<Done> {
        doc::Layer layer(doc::LayerContent(std::move(fill)));
        layer.name = doc::unique_layer_name(d, base_name);
        auto masked = apply_fill_layer_shape_or_mask(d, layer, params, id);
        if (!masked.ok()) return core::Err{std::move(masked).error()};
        created = doc::document_insert_layer(d, active, std::move(layer));
        active = created;
        return Done{};
      });
  if (!r.ok()) return core::Err{std::move(r).error()};
  return json::Value(json::Object{{"layer", json::Value(created)}});
}

}  // namespace

CommandResult<json::Value> cmd_fill_layer_solid(Session& s, const json::Value& params) {
  const Rgba c = param_color(params, "color", s.foreground);
  return insert_fill_layer(s, params, "layer.newFillLayer.solidColor", "New Color Fill Layer",
                           "Color Fill", doc::Fill{doc::Fill::Solid{rgb_color(c)}});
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
  return insert_fill_layer(s, params, "layer.newFillLayer.gradient", "New Gradient Fill Layer",
                           "Gradient Fill", doc::Fill{std::move(gradient)});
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
