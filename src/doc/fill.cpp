#include "doc/fill.h"

#include "doc/text_form.h"

namespace av::doc {

Fill fill_clone(const Fill& fill) {
  return fill;
}
bool fill_eq(const Fill& a, const Fill& b) {
  return a == b;
}
Gradient gradient_clone(const Gradient& gradient) {
  return gradient;
}

std::string_view gradient_style_name(GradientStyle style) noexcept {
  switch (style) {
    case GradientStyle::Linear:
      return "Linear";
    case GradientStyle::Radial:
      return "Radial";
    case GradientStyle::Angle:
      return "Angle";
    case GradientStyle::Reflected:
      return "Reflected";
    case GradientStyle::Diamond:
      return "Diamond";
  }
  return "?";
}

std::string_view color_mode_variant_name(ColorMode mode) noexcept {
  const auto i = static_cast<std::uint8_t>(mode);
  return i < color::kColorModeCount ? color::kColorModeNames[i] : std::string_view("?");
}

namespace detail {

void write(TextForm& t, const Color& c) {
  t.open("Color");
  t.key("mode");
  const auto m = static_cast<std::uint8_t>(c.mode);
  if (m < 8) {
    t.raw(color_mode_variant_name(c.mode));
  } else {
    t.u64(m);
  }
  t.key("c"), t.f32s(std::array<float, 4>{c.c0, c.c1, c.c2, c.c3});
  t.key("alpha"), t.f32(c.alpha);
  t.close();
}

void write(TextForm& t, const ColorStop& s) {
  t.raw("("), t.f32(s.location), t.raw(","), write(t, s.color), t.raw(")");
}

void write(TextForm& t, const OpacityStop& s) {
  t.raw("("), t.f32(s.location), t.raw(","), t.f32(s.opacity), t.raw(")");
}

namespace {
void write_style(TextForm& t, GradientStyle s) {
  const auto i = static_cast<std::uint8_t>(s);
  if (i < kGradientStyleCount) {
    t.raw(gradient_style_name(s));
  } else {
    t.u64(i);
  }
}
template <typename T>
void write_list(TextForm& t, const std::vector<T>& v) {
  t.list_open();
  for (const T& e : v) t.list_sep(), write(t, e);
  t.list_close();
}
}  // namespace

void write(TextForm& t, const Fill& f) {
  std::visit(
      [&t](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Fill::Solid>) {
          t.open("Solid");
          t.key("color"), write(t, v.color);
        } else if constexpr (std::is_same_v<V, Fill::Gradient>) {
          t.open("Gradient");
          t.key("stops"), write_list(t, v.stops);
          t.key("angle"), t.f32(v.angle);
          t.key("scale"), t.f32(v.scale);
          t.key("style"), write_style(t, v.style);
          t.key("reverse"), t.boolean(v.reverse);
          t.key("opacity_stops"), write_list(t, v.opacity_stops);
          t.key("midpoints"), t.f32_list(v.midpoints);
          t.key("offset"), t.f32s(v.offset);
          t.key("dither"), t.boolean(v.dither);
          t.key("align"), t.boolean(v.align);
        } else {
          t.open("Pattern");
          t.key("name"), t.str(v.name);
          t.key("scale"), t.f32(v.scale);
          t.key("id"), t.str(v.id);
          t.key("angle"), t.f32(v.angle);
          t.key("link"), t.boolean(v.link);
          t.key("phase"), t.f32s(v.phase);
        }
        t.close();
      },
      f.paint);
}

void write(TextForm& t, const Gradient& g) {
  t.open("Gradient");
  t.key("stops"), write_list(t, g.stops);
  t.key("opacity_stops"), write_list(t, g.opacity_stops);
  t.key("style"), write_style(t, g.style);
  t.key("angle"), t.f32(g.angle);
  t.key("scale"), t.f32(g.scale);
  t.key("reverse"), t.boolean(g.reverse);
  t.key("align"), t.boolean(g.align);
  t.key("offset"), t.f32s(g.offset);
  t.close();
}

}  // namespace detail

std::string to_text(const Color& v) {
  return detail::text_of(v);
}
std::string to_text(const ColorStop& v) {
  return detail::text_of(v);
}
std::string to_text(const OpacityStop& v) {
  return detail::text_of(v);
}
std::string to_text(const Fill& v) {
  return detail::text_of(v);
}
std::string to_text(const Gradient& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
