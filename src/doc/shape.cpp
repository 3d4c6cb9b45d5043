#include "doc/shape.h"

#include "doc/text_form.h"

namespace av::doc {

std::string_view stroke_align_name(StrokeAlign v) noexcept {
  switch (v) {
    case StrokeAlign::Inside:
      return "Inside";
    case StrokeAlign::Center:
      return "Center";
    case StrokeAlign::Outside:
      return "Outside";
  }
  return "?";
}

std::string_view line_cap_name(LineCap v) noexcept {
  switch (v) {
    case LineCap::Butt:
      return "Butt";
    case LineCap::Round:
      return "Round";
    case LineCap::Square:
      return "Square";
  }
  return "?";
}

std::string_view line_join_name(LineJoin v) noexcept {
  switch (v) {
    case LineJoin::Miter:
      return "Miter";
    case LineJoin::Round:
      return "Round";
    case LineJoin::Bevel:
      return "Bevel";
  }
  return "?";
}

namespace detail {

void write(TextForm& t, const ShapeStroke& s) {
  t.open("ShapeStroke");
  t.key("width"), t.f32(s.width);
  t.key("paint"), write(t, s.paint);
  t.key("opacity"), t.f32(s.opacity);
  t.key("align"), t.enum_name(stroke_align_name(s.align), static_cast<std::uint8_t>(s.align));
  t.key("cap"), t.enum_name(line_cap_name(s.cap), static_cast<std::uint8_t>(s.cap));
  t.key("join"), t.enum_name(line_join_name(s.join), static_cast<std::uint8_t>(s.join));
  t.key("miter_limit"), t.f32(s.miter_limit);
  t.key("dashes"), t.f32_list(s.dashes);
  t.key("dash_offset"), t.f32(s.dash_offset);
  t.close();
}

}  // namespace detail

std::string to_text(const ShapeStroke& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
