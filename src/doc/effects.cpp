#include "doc/effects.h"

#include "doc/text_form.h"

namespace av::doc {

bool Effect::enabled() const noexcept {
  return std::visit(
      [](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, BevelEmboss>) {
          return v.enabled;
        } else {
          return v.common.enabled;
        }
      },
      fx);
}

Effects effects_clone(const Effects& effects) {
  return effects;
}
Glow glow_clone(const Glow& glow) {
  return glow;
}

std::string_view effect_kind_name(Effect::Kind kind) noexcept {
  static constexpr std::string_view kNames[Effect::kKindCount] = {
      "DropShadow",   "InnerShadow",     "OuterGlow",      "InnerGlow", "Stroke",
      "ColorOverlay", "GradientOverlay", "PatternOverlay", "Satin",     "BevelEmboss"};
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

std::string_view glow_technique_name(GlowTechnique v) noexcept {
  switch (v) {
    case GlowTechnique::Softer:
      return "Softer";
    case GlowTechnique::Precise:
      return "Precise";
  }
  return "?";
}
std::string_view glow_origin_name(GlowOrigin v) noexcept {
  switch (v) {
    case GlowOrigin::Center:
      return "Center";
    case GlowOrigin::Edge:
      return "Edge";
  }
  return "?";
}
std::string_view stroke_position_name(StrokePosition v) noexcept {
  switch (v) {
    case StrokePosition::Outside:
      return "Outside";
    case StrokePosition::Inside:
      return "Inside";
    case StrokePosition::Center:
      return "Center";
  }
  return "?";
}
std::string_view bevel_style_name(BevelStyle v) noexcept {
  switch (v) {
    case BevelStyle::OuterBevel:
      return "OuterBevel";
    case BevelStyle::InnerBevel:
      return "InnerBevel";
    case BevelStyle::Emboss:
      return "Emboss";
    case BevelStyle::PillowEmboss:
      return "PillowEmboss";
    case BevelStyle::StrokeEmboss:
      return "StrokeEmboss";
  }
  return "?";
}
std::string_view bevel_technique_name(BevelTechnique v) noexcept {
  switch (v) {
    case BevelTechnique::Smooth:
      return "Smooth";
    case BevelTechnique::ChiselHard:
      return "ChiselHard";
    case BevelTechnique::ChiselSoft:
      return "ChiselSoft";
  }
  return "?";
}

namespace detail {

namespace {}  // namespace

void write(TextForm& t, const FxCommon& c) {
  t.open("FxCommon");
  t.key("enabled"), t.boolean(c.enabled);
  t.key("blend"), t.enumerator(blend_mode_name(c.blend), c.blend);
  t.key("opacity"), t.f32(c.opacity);
  t.close();
}

void write(TextForm& t, const Contour& c) {
  if (const auto* custom = std::get_if<Contour::Custom>(&c.curve)) {
    t.open("Custom");
    t.key("name"), t.str(custom->name);
    t.key("points"), t.list_open();
    for (const CurvePoint& p : custom->points) t.list_sep(), write(t, p);
    t.list_close();
    t.close();
  } else {
    t.raw("Linear");
  }
}

void write(TextForm& t, const FxPaint& p) {
  switch (p.kind()) {
    case FxPaint::Kind::Color:
      t.raw("Color("), write(t, std::get<Color>(p.paint)), t.raw(")");
      break;
    case FxPaint::Kind::Gradient:
      t.raw("Gradient("), write(t, std::get<Gradient>(p.paint)), t.raw(")");
      break;
    case FxPaint::Kind::Pattern: {
      const auto& pat = std::get<FxPaint::Pattern>(p.paint);
      t.open("Pattern");
      t.key("name"), t.str(pat.name);
      t.key("id"), t.str(pat.id);
      t.key("scale"), t.f32(pat.scale);
      t.close();
      break;
    }
  }
}

namespace {

void write_fields(TextForm& t, const Shadow& s) {
  t.key("common"), write(t, s.common);
  t.key("color"), write(t, s.color);
  t.key("angle"), t.f32(s.angle);
  t.key("use_global_light"), t.boolean(s.use_global_light);
  t.key("distance"), t.f32(s.distance);
  t.key("spread"), t.f32(s.spread);
  t.key("size"), t.f32(s.size);
  t.key("contour"), write(t, s.contour);
  t.key("anti_alias"), t.boolean(s.anti_alias);
  t.key("noise"), t.f32(s.noise);
  t.key("knocks_out"), t.boolean(s.knocks_out);
}

void write_fields(TextForm& t, const Glow& g) {
  t.key("common"), write(t, g.common);
  t.key("paint"), write(t, g.paint);
  t.key("technique"), t.enumerator(glow_technique_name(g.technique), g.technique);
  t.key("spread"), t.f32(g.spread);
  t.key("size"), t.f32(g.size);
  t.key("contour"), write(t, g.contour);
  t.key("anti_alias"), t.boolean(g.anti_alias);
  t.key("range"), t.f32(g.range);
  t.key("jitter"), t.f32(g.jitter);
  t.key("noise"), t.f32(g.noise);
  t.key("source"), t.enumerator(glow_origin_name(g.source), g.source);
}

void write_fields(TextForm& t, const StrokeFx& s) {
  t.key("common"), write(t, s.common);
  t.key("size"), t.f32(s.size);
  t.key("position"), t.enumerator(stroke_position_name(s.position), s.position);
  t.key("paint"), write(t, s.paint);
}

void write_fields(TextForm& t, const Satin& s) {
  t.key("common"), write(t, s.common);
  t.key("color"), write(t, s.color);
  t.key("angle"), t.f32(s.angle);
  t.key("distance"), t.f32(s.distance);
  t.key("size"), t.f32(s.size);
  t.key("contour"), write(t, s.contour);
  t.key("anti_alias"), t.boolean(s.anti_alias);
  t.key("invert"), t.boolean(s.invert);
}

void write_fields(TextForm& t, const Bevel& b) {
  t.key("enabled"), t.boolean(b.enabled);
  t.key("style"), t.enumerator(bevel_style_name(b.style), b.style);
  t.key("technique"), t.enumerator(bevel_technique_name(b.technique), b.technique);
  t.key("depth"), t.f32(b.depth);
  t.key("up"), t.boolean(b.up);
  t.key("size"), t.f32(b.size);
  t.key("soften"), t.f32(b.soften);
  t.key("angle"), t.f32(b.angle);
  t.key("altitude"), t.f32(b.altitude);
  t.key("use_global_light"), t.boolean(b.use_global_light);
  t.key("gloss_contour"), write(t, b.gloss_contour);
  t.key("highlight"), write(t, b.highlight);
  t.key("highlight_color"), write(t, b.highlight_color);
  t.key("shadow"), write(t, b.shadow);
  t.key("shadow_color"), write(t, b.shadow_color);
  t.key("contour");
  if (b.contour) {
    t.some_open();
    t.open("BevelContour");
    t.key("contour"), write(t, b.contour->contour);
    t.key("range"), t.f32(b.contour->range);
    t.key("anti_alias"), t.boolean(b.contour->anti_alias);
    t.close();
    t.some_close();
  } else {
    t.none();
  }
  t.key("texture");
  if (b.texture) {
    const BevelTexture& x = *b.texture;
    t.some_open();
    t.open("BevelTexture");
    t.key("name"), t.str(x.name);
    t.key("id"), t.str(x.id);
    t.key("scale"), t.f32(x.scale);
    t.key("depth"), t.f32(x.depth);
    t.key("invert"), t.boolean(x.invert);
    t.key("link"), t.boolean(x.link);
    t.key("phase"), t.f32s(x.phase);
    t.close();
    t.some_close();
  } else {
    t.none();
  }
}

void write_fields(TextForm& t, const Effect::ColorOverlay& v) {
  t.key("common"), write(t, v.common);
  t.key("color"), write(t, v.color);
}

void write_fields(TextForm& t, const Effect::GradientOverlay& v) {
  t.key("common"), write(t, v.common);
  t.key("gradient"), write(t, v.gradient);
  t.key("dither"), t.boolean(v.dither);
}

void write_fields(TextForm& t, const Effect::PatternOverlay& v) {
  t.key("common"), write(t, v.common);
  t.key("name"), t.str(v.name);
  t.key("id"), t.str(v.id);
  t.key("scale"), t.f32(v.scale);
  t.key("angle"), t.f32(v.angle);
  t.key("link"), t.boolean(v.link);
  t.key("phase"), t.f32s(v.phase);
}

}  // namespace

void write(TextForm& t, const Effect& e) {
  t.open(effect_kind_name(e.kind()));
  std::visit([&t](const auto& v) { write_fields(t, v); }, e.fx);
  t.close();
}

void write(TextForm& t, const Effects& e) {
  t.open("Effects");
  t.key("enabled"), t.boolean(e.enabled);
  t.key("items"), t.list_open();
  for (const Effect& fx : e.items) t.list_sep(), write(t, fx);
  t.list_close();
  t.key("psd_raw");
  if (e.psd_raw) {
    t.some_open(), t.bytes(e.psd_raw->data(), e.psd_raw->size()), t.some_close();
  } else {
    t.none();
  }
  t.key("reference");
  if (e.reference) {
    t.some_open(), t.f64s(*e.reference), t.some_close();
  } else {
    t.none();
  }
  t.close();
}

}  // namespace detail

std::string to_text(const FxCommon& v) {
  return detail::text_of(v);
}
std::string to_text(const Contour& v) {
  return detail::text_of(v);
}
std::string to_text(const FxPaint& v) {
  return detail::text_of(v);
}
std::string to_text(const Effect& v) {
  return detail::text_of(v);
}
std::string to_text(const Effects& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
