#include "engine/effect_params.h"

#include <algorithm>
#include <string>

#include "color/color_space.h"
#include "core/ascii.h"
#include "core/saturate.h"
#include "engine/fx_keys.h"
#include "json/value.h"

namespace av::engine {

namespace {

using doc::Color;

Color rgb(float r, float g, float b) {
  return Color{color::ColorMode::Rgb, r, g, b, 0.0f, 1.0f};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One two-character pair as a hexadecimal number (an optional leading "+"),
// else 0.
float hex_pair(std::string_view pair) {
  if (!pair.empty() && pair.front() == '+') pair.remove_prefix(1);
  if (pair.empty()) return 0.0f;
  int value = 0;
  for (const char c : pair) {
    const int d = hex_digit(c);
    if (d < 0) return 0.0f;
    value = value * 16 + d;
  }
  return static_cast<float>(value) / 255.0f;
}

std::optional<float> number(const json::Object& o, std::string_view key) {
  const json::Value* v = o.find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return core::narrow_to_f32(v->number_to_f64());
}
std::optional<float> percent(const json::Object& o, std::string_view key, float lo, float hi) {
  const json::Value* v = o.find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return core::narrow_to_f32(std::clamp(v->number_to_f64() / 100.0, double{lo}, double{hi}));
}
std::optional<bool> flag(const json::Object& o, std::string_view key) {
  const json::Value* v = o.find(key);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}
const std::string* text(const json::Object& o, std::string_view key) {
  const json::Value* v = o.find(key);
  return v ? v->string_if() : nullptr;
}

template <typename T>
void set(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

void apply_color(Color& field, const json::Value& params, std::string_view key) {
  if (auto c = effect_param_color(params, key)) field = *c;
}

void apply_shadow(doc::Shadow& s, const json::Object& o, const json::Value& params, bool drop) {
  apply_color(s.color, params, "color");
  set(s.angle, number(o, "angle"));
  set(s.use_global_light, flag(o, "useGlobalLight"));
  set(s.distance, number(o, "distance"));
  set(s.spread, percent(o, drop ? "spread" : "choke", 0.0f, 1.0f));
  set(s.size, number(o, "size"));
  fx_contour_apply_json(s.contour, params);
  set(s.noise, percent(o, "noise", 0.0f, 1.0f));
  if (drop) set(s.knocks_out, flag(o, "knocksOut"));
}

void apply_glow(doc::Glow& g, const json::Object& o, const json::Value& params, bool outer) {
  if (auto c = effect_param_color(params, "color")) g.paint.paint = *c;
  if (const std::string* t = text(o, "technique"))
    g.technique = *t == "precise" ? doc::GlowTechnique::Precise : doc::GlowTechnique::Softer;
  set(g.spread, percent(o, outer ? "spread" : "choke", 0.0f, 1.0f));
  set(g.size, number(o, "size"));
  fx_contour_apply_json(g.contour, params);
  set(g.range, percent(o, "range", 0.01f, 1.0f));
  set(g.noise, percent(o, "noise", 0.0f, 1.0f));
  if (!outer) {
    if (const std::string* t = text(o, "source"))
      g.source = *t == "center" ? doc::GlowOrigin::Center : doc::GlowOrigin::Edge;
  }
}

// A stop colour as the display shows it, stored as Rgb with alpha 1.
Color display_rgb(const Color& c) {
  const color::ColorTriple t = color::color_to_display_rgb(c);
  return rgb(t[0], t[1], t[2]);
}

void apply_stroke(doc::StrokeFx& s, const json::Object& o, const json::Value& params) {
  set(s.size, number(o, "size"));
  if (const std::string* t = text(o, "position")) {
    s.position = *t == "inside"   ? doc::StrokePosition::Inside
                 : *t == "center" ? doc::StrokePosition::Center
                                  : doc::StrokePosition::Outside;
  }
  if (o.find("from")) {
    // The gradient is built whole from the parameters, whatever "from" holds.
    doc::Gradient g;
    g.stops = {{0.0f, display_rgb(effect_param_color(params, "from").value_or(rgb(0, 0, 0)))},
               {1.0f, display_rgb(effect_param_color(params, "to").value_or(rgb(1, 1, 1)))}};
    const std::string* style = text(o, "style");
    g.style = style ? gradient_style_from_name(*style) : doc::GradientStyle::Linear;
    g.angle = number(o, "angle").value_or(90.0f);
    g.scale = number(o, "scale").value_or(100.0f) / 100.0f;
    g.reverse = flag(o, "reverse").value_or(false);
    g.align = true;
    s.paint.paint = std::move(g);
  } else if (auto c = effect_param_color(params, "color")) {
    s.paint.paint = *c;
  }
}

void apply_gradient_overlay(doc::Effect::GradientOverlay& e, const json::Object& o,
                            const json::Value& params) {
  doc::Gradient& g = e.gradient;
  if (!g.stops.empty()) {
    apply_color(g.stops.front().color, params, "from");
    apply_color(g.stops.back().color, params, "to");
  }
  if (const std::string* t = text(o, "style")) g.style = gradient_style_from_name(*t);
  set(g.angle, number(o, "angle"));
  set(g.scale, percent(o, "scale", 0.01f, 10.0f));
  set(g.reverse, flag(o, "reverse"));
  set(e.dither, flag(o, "dither"));
}

void apply_pattern_overlay(doc::Effect::PatternOverlay& e, const json::Object& o) {
  if (const std::string* t = text(o, "pattern")) {
    // Looked up later by the commands, so an id or a name both work.
    e.name = *t;
    e.id.clear();
  }
  set(e.scale, percent(o, "scale", 0.01f, 10.0f));
  set(e.angle, number(o, "angle"));
  set(e.link, flag(o, "link"));
  set(e.phase[0], number(o, "phaseX"));
  set(e.phase[1], number(o, "phaseY"));
}

void apply_satin(doc::Satin& s, const json::Object& o, const json::Value& params) {
  apply_color(s.color, params, "color");
  set(s.angle, number(o, "angle"));
  set(s.distance, number(o, "distance"));
  set(s.size, number(o, "size"));
  set(s.invert, flag(o, "invert"));
}

void apply_bevel(doc::Bevel& b, const json::Object& o) {
  set(b.enabled, flag(o, "enabled"));
  if (const std::string* t = text(o, "style")) {
    b.style = *t == "outer"    ? doc::BevelStyle::OuterBevel
              : *t == "emboss" ? doc::BevelStyle::Emboss
              : *t == "pillow" ? doc::BevelStyle::PillowEmboss
              : *t == "stroke" ? doc::BevelStyle::StrokeEmboss
                               : doc::BevelStyle::InnerBevel;
  }
  if (const std::string* t = text(o, "technique")) {
    b.technique = *t == "chiselHard"   ? doc::BevelTechnique::ChiselHard
                  : *t == "chiselSoft" ? doc::BevelTechnique::ChiselSoft
                                       : doc::BevelTechnique::Smooth;
  }
  if (auto d = number(o, "depth")) b.depth = *d / 100.0f;
  if (const std::string* t = text(o, "direction")) b.up = *t != "down";
  set(b.size, number(o, "size"));
  set(b.soften, number(o, "soften"));
  set(b.angle, number(o, "angle"));
  set(b.altitude, number(o, "altitude"));
  set(b.use_global_light, flag(o, "useGlobalLight"));
  if (const std::string* t = text(o, "glossContour")) {
    if (auto c = contour_from_name(*t)) b.gloss_contour = std::move(*c);
  }
  if (auto on = flag(o, "contour")) {
    if (*on) {
      doc::BevelContour c;
      const std::string* name = text(o, "contourName");
      c.contour = name ? contour_from_name(*name).value_or(doc::Contour{}) : doc::Contour{};
      c.range = percent(o, "contourRange", 0.01f, 1.0f).value_or(0.5f);
      c.anti_alias = false;
      b.contour = std::move(c);
    } else {
      b.contour.reset();
    }
  } else if (const std::string* name = text(o, "contourName"); name && b.contour) {
    if (auto c = contour_from_name(*name)) b.contour->contour = std::move(*c);
  }
  if (const std::string* t = text(o, "texture"); t && !t->empty()) {
    doc::BevelTexture tex;
    tex.name = *t;
    tex.id = *t;
    tex.scale = percent(o, "textureScale", 0.01f, 10.0f).value_or(1.0f);
    tex.depth = percent(o, "textureDepth", -10.0f, 10.0f).value_or(1.0f);
    tex.invert = flag(o, "textureInvert").value_or(false);
    tex.link = flag(o, "textureLink").value_or(true);
    b.texture = std::move(tex);
  }
}

doc::FxCommon common(doc::BlendMode blend, float opacity) {
  return doc::FxCommon{true, blend, opacity};
}

doc::Shadow base_shadow(bool knocks_out) {
  doc::Shadow s;
  s.common = common(doc::BlendMode::Multiply, 0.75f);
  s.color = rgb(0, 0, 0);
  s.knocks_out = knocks_out;
  return s;
}

doc::Glow base_glow() {
  doc::Glow g;
  g.common = common(doc::BlendMode::Screen, 0.75f);
  g.paint.paint = rgb(1.0f, 1.0f, 190.0f / 255.0f);
  return g;
}

std::optional<doc::Effect> base_effect(std::string_view kind) {
  using E = doc::Effect;
  if (kind == "dropShadow") return E{E::DropShadow{base_shadow(true)}};
  if (kind == "innerShadow") return E{E::InnerShadow{base_shadow(false)}};
  if (kind == "outerGlow") return E{E::OuterGlow{base_glow()}};
  if (kind == "innerGlow") return E{E::InnerGlow{base_glow()}};
  if (kind == "stroke") {
    doc::StrokeFx s;
    s.common = common(doc::BlendMode::Normal, 1.0f);
    s.paint.paint = rgb(1, 0, 0);
    return E{E::Stroke{s}};
  }
  if (kind == "colorOverlay")
    return E{E::ColorOverlay{common(doc::BlendMode::Normal, 1.0f), rgb(1, 0, 0)}};
  if (kind == "gradientOverlay") {
    E::GradientOverlay g;
    g.common = common(doc::BlendMode::Normal, 1.0f);
    g.gradient.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
    return E{std::move(g)};
  }
  if (kind == "patternOverlay") {
    E::PatternOverlay p;
    p.common = common(doc::BlendMode::Normal, 1.0f);
    return E{std::move(p)};
  }
  if (kind == "satin") {
    doc::Satin s;
    s.common = common(doc::BlendMode::Multiply, 0.5f);
    s.color = rgb(0, 0, 0);
    return E{E::Satin{s}};
  }
  if (kind == "bevelEmboss") {
    doc::Bevel b;
    b.highlight = common(doc::BlendMode::Screen, 0.75f);
    b.highlight_color = rgb(1, 1, 1);
    b.shadow = common(doc::BlendMode::Multiply, 0.75f);
    b.shadow_color = rgb(0, 0, 0);
    return E{E::BevelEmboss{b}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<doc::Color> effect_param_color(const json::Value& params, std::string_view key) {
  const json::Object* o = params.object_if();
  const json::Value* v = o ? o->find(key) : nullptr;
  if (!v) return std::nullopt;
  if (const std::string* s = v->string_if()) {
    std::string_view t = *s;
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (t.size() < 6) return std::nullopt;
    return rgb(hex_pair(t.substr(0, 2)), hex_pair(t.substr(2, 2)), hex_pair(t.substr(4, 2)));
  }
  if (const json::Array* a = v->array_if(); a && a->size() >= 3) {
    const auto at = [&](std::size_t i) {
      return (*a)[i].is_number() ? core::narrow_to_f32((*a)[i].number_to_f64()) : 0.0f;
    };
    return rgb(at(0), at(1), at(2));
  }
  return std::nullopt;
}

doc::GradientStyle gradient_style_from_name(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  if (lower == "radial") return doc::GradientStyle::Radial;
  if (lower == "angle") return doc::GradientStyle::Angle;
  if (lower == "reflected") return doc::GradientStyle::Reflected;
  if (lower == "diamond") return doc::GradientStyle::Diamond;
  return doc::GradientStyle::Linear;
}

std::optional<doc::Effect> effect_from_params(std::string_view kind, const json::Value& params) {
  std::optional<doc::Effect> effect = base_effect(kind);
  if (effect) effect_apply_params(*effect, params);
  return effect;
}

void effect_apply_params(doc::Effect& effect, const json::Value& params) {
  const json::Object* o = params.object_if();
  if (!o) return;
  using E = doc::Effect;
  std::visit(
      [&](auto& fx) {
        using T = std::decay_t<decltype(fx)>;
        if constexpr (!std::is_same_v<T, E::BevelEmboss>) fx_common_apply_json(fx.common, params);
        if constexpr (std::is_same_v<T, E::DropShadow>) apply_shadow(fx, *o, params, true);
        if constexpr (std::is_same_v<T, E::InnerShadow>) apply_shadow(fx, *o, params, false);
        if constexpr (std::is_same_v<T, E::OuterGlow>) apply_glow(fx, *o, params, true);
        if constexpr (std::is_same_v<T, E::InnerGlow>) apply_glow(fx, *o, params, false);
        if constexpr (std::is_same_v<T, E::Stroke>) apply_stroke(fx, *o, params);
        if constexpr (std::is_same_v<T, E::ColorOverlay>) apply_color(fx.color, params, "color");
        if constexpr (std::is_same_v<T, E::GradientOverlay>) apply_gradient_overlay(fx, *o, params);
        if constexpr (std::is_same_v<T, E::PatternOverlay>) apply_pattern_overlay(fx, *o);
        if constexpr (std::is_same_v<T, E::Satin>) apply_satin(fx, *o, params);
        if constexpr (std::is_same_v<T, E::BevelEmboss>) apply_bevel(fx, *o);
      },
      effect.fx);
}

}  // namespace av::engine
