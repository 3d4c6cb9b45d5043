#include "doc/text_style.h"

#include "doc/text_form.h"

namespace av::doc {

CharStyle char_style_clone(const CharStyle& style) {
  return style;
}

std::string_view kerning_name(Kerning v) noexcept {
  switch (v) {
    case Kerning::Metrics:
      return "Metrics";
    case Kerning::Optical:
      return "Optical";
    case Kerning::Off:
      return "Off";
  }
  return "?";
}
std::string_view caps_name(Caps v) noexcept {
  switch (v) {
    case Caps::Normal:
      return "Normal";
    case Caps::SmallCaps:
      return "SmallCaps";
    case Caps::AllCaps:
      return "AllCaps";
  }
  return "?";
}
std::string_view text_align_name(TextAlign v) noexcept {
  switch (v) {
    case TextAlign::Left:
      return "Left";
    case TextAlign::Center:
      return "Center";
    case TextAlign::Right:
      return "Right";
    case TextAlign::JustifyLeft:
      return "JustifyLeft";
    case TextAlign::JustifyCenter:
      return "JustifyCenter";
    case TextAlign::JustifyRight:
      return "JustifyRight";
    case TextAlign::JustifyAll:
      return "JustifyAll";
  }
  return "?";
}
std::string_view text_direction_name(TextDirection v) noexcept {
  switch (v) {
    case TextDirection::Auto:
      return "Auto";
    case TextDirection::Ltr:
      return "Ltr";
    case TextDirection::Rtl:
      return "Rtl";
  }
  return "?";
}
std::string_view text_orientation_name(TextOrientation v) noexcept {
  switch (v) {
    case TextOrientation::Horizontal:
      return "Horizontal";
    case TextOrientation::Vertical:
      return "Vertical";
  }
  return "?";
}
std::string_view text_antialias_name(TextAntialias v) noexcept {
  switch (v) {
    case TextAntialias::None:
      return "None";
    case TextAntialias::Sharp:
      return "Sharp";
    case TextAntialias::Crisp:
      return "Crisp";
    case TextAntialias::Strong:
      return "Strong";
    case TextAntialias::Smooth:
      return "Smooth";
    case TextAntialias::Windows:
      return "Windows";
    case TextAntialias::WindowsLcd:
      return "WindowsLcd";
  }
  return "?";
}

namespace detail {

namespace {
void write_opt_str(TextForm& t, const std::optional<std::string>& v) {
  if (v) {
    t.some_open(), t.str(*v), t.some_close();
  } else {
    t.none();
  }
}
void write_opt_u32(TextForm& t, const std::optional<std::uint32_t>& v) {
  if (v) {
    t.some_open(), t.u64(*v), t.some_close();
  } else {
    t.none();
  }
}
}  // namespace

void write(TextForm& t, const CharStyle& s) {
  t.open("CharStyle");
  t.key("font_family"), t.str(s.font_family);
  t.key("font_style"), t.str(s.font_style);
  t.key("postscript_name"), write_opt_str(t, s.postscript_name);
  t.key("weight"), t.u64(s.weight);
  t.key("italic"), t.boolean(s.italic);
  t.key("size_pt"), t.f32(s.size_pt);
  t.key("color"), write(t, s.color);
  t.key("tracking"), t.f32(s.tracking);
  t.key("leading_pt");
  if (s.leading_pt) {
    t.some_open(), t.f32(*s.leading_pt), t.some_close();
  } else {
    t.none();
  }
  t.key("baseline_shift_pt"), t.f32(s.baseline_shift_pt);
  t.key("horizontal_scale"), t.f32(s.horizontal_scale);
  t.key("vertical_scale"), t.f32(s.vertical_scale);
  t.key("underline"), t.boolean(s.underline);
  t.key("strikethrough"), t.boolean(s.strikethrough);
  t.key("faux_bold"), t.boolean(s.faux_bold);
  t.key("faux_italic"), t.boolean(s.faux_italic);
  t.key("kerning"), t.enumerator(kerning_name(s.kerning), s.kerning);
  t.key("kern"), t.f32(s.kern);
  t.key("caps"), t.enumerator(caps_name(s.caps), s.caps);
  t.key("ligatures"), t.boolean(s.ligatures);
  t.key("discretionary_ligatures"), t.boolean(s.discretionary_ligatures);
  t.key("features"), t.list_open();
  for (const FontFeature& f : s.features) {
    t.list_sep(), t.open("FontFeature"), t.key("tag"), t.str(f.tag), t.key("value"), t.u64(f.value),
        t.close();
  }
  t.list_close();
  t.key("variations"), t.list_open();
  for (const FontVariation& v : s.variations) {
    t.list_sep(), t.open("FontVariation"), t.key("axis"), t.str(v.axis), t.key("value"),
        t.f32(v.value), t.close();
  }
  t.list_close();
  t.key("language"), write_opt_str(t, s.language);
  t.key("style_sheet"), write_opt_u32(t, s.style_sheet);
  t.close();
}

void write(TextForm& t, const ParagraphStyle& s) {
  t.open("ParagraphStyle");
  t.key("align"), t.enumerator(text_align_name(s.align), s.align);
  t.key("first_line_indent_pt"), t.f32(s.first_line_indent_pt);
  t.key("start_indent_pt"), t.f32(s.start_indent_pt);
  t.key("end_indent_pt"), t.f32(s.end_indent_pt);
  t.key("space_before_pt"), t.f32(s.space_before_pt);
  t.key("space_after_pt"), t.f32(s.space_after_pt);
  t.key("auto_leading"), t.f32(s.auto_leading);
  t.key("direction"), t.enumerator(text_direction_name(s.direction), s.direction);
  t.key("hyphenate"), t.boolean(s.hyphenate);
  t.key("style_sheet"), write_opt_u32(t, s.style_sheet);
  t.close();
}

}  // namespace detail

std::string to_text(const CharStyle& v) {
  return detail::text_of(v);
}
std::string to_text(const ParagraphStyle& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
