#include "doc/text_style_json.h"

#include <array>
#include <cstdio>

#include "doc/json_forms_internal.h"
#include "doc/json_read.h"
#include "json/value.h"

namespace av::doc {

using jr::Status;
using json::Object;
using json::Value;

namespace jr {

Status read_color(const Value& v, std::string_view unit_expect, Color& out) {
  static constexpr Field kFields[] = {{"mode", true}, {"c", true}, {"alpha", true}};
  Color c;
  Status s = read_record(v, "Color", kFields, [&](std::size_t i, const Value& f) -> Status {
    switch (i) {
      case 0: {
        std::size_t mode = 0;
        if (Status e = read_unit_variant(f, kColorModeNames, unit_expect, mode)) return e;
        c.mode = static_cast<ColorMode>(mode);
        return std::nullopt;
      }
      case 1: {
        std::array<float, 4> comps{};
        if (Status e = read_f32_array(f, comps.data(), 4)) return e;
        c.c0 = comps[0], c.c1 = comps[1], c.c2 = comps[2], c.c3 = comps[3];
        return std::nullopt;
      }
      default:
        return read_f32(f, c.alpha);
    }
  });
  if (s) return s;
  out = c;
  return std::nullopt;
}

Value write_color(const Color& c) {
  Object o;
  o.insert_or_assign("mode", Value(std::string(color_mode_variant_name(c.mode))));
  o.insert_or_assign("c", Value(Value::Array{Value(c.c0), Value(c.c1), Value(c.c2), Value(c.c3)}));
  o.insert_or_assign("alpha", Value(c.alpha));
  return Value(std::move(o));
}

}  // namespace jr

namespace {

constexpr std::string_view kUnitVariant = "unit variant";
constexpr std::string_view kKerningNames[] = {"Metrics", "Optical", "Off"};
constexpr std::string_view kCapsNames[] = {"Normal", "SmallCaps", "AllCaps"};
constexpr std::string_view kAlignNames[] = {
    "Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"};
constexpr std::string_view kDirectionNames[] = {"Auto", "Ltr", "Rtl"};

constexpr jr::Field kCharFields[] = {{"font_family", false},
                                     {"font_style", false},
                                     {"postscript_name", false},
                                     {"weight", false},
                                     {"italic", false},
                                     {"size_pt", false},
                                     {"color", false},
                                     {"tracking", false},
                                     {"leading_pt", false},
                                     {"baseline_shift_pt", false},
                                     {"horizontal_scale", false},
                                     {"vertical_scale", false},
                                     {"underline", false},
                                     {"strikethrough", false},
                                     {"faux_bold", false},
                                     {"faux_italic", false},
                                     {"kerning", false},
                                     {"kern", false},
                                     {"caps", false},
                                     {"ligatures", false},
                                     {"discretionary_ligatures", false},
                                     {"features", false},
                                     {"variations", false},
                                     {"language", false},
                                     {"style_sheet", false}};

constexpr jr::Field kParagraphFields[] = {
    {"align", false},           {"first_line_indent_pt", false},
    {"start_indent_pt", false}, {"end_indent_pt", false},
    {"space_before_pt", false}, {"space_after_pt", false},
    {"auto_leading", false},    {"direction", false},
    {"hyphenate", false},       {"style_sheet", false}};

template <typename E>
Status read_enum(const Value& v, std::span<const std::string_view> names, E& out) {
  std::size_t i = 0;
  if (Status s = jr::read_unit_variant(v, names, kUnitVariant, i)) return s;
  out = static_cast<E>(i);
  return std::nullopt;
}

Status read_opt_string(const Value& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::string s;
  if (Status e = jr::read_string(v, s)) return e;
  out = std::move(s);
  return std::nullopt;
}

Status read_opt_u32(const Value& v, std::optional<std::uint32_t>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  std::uint32_t x = 0;
  if (Status e = jr::read_u32(v, x)) return e;
  out = x;
  return std::nullopt;
}

Status read_feature(const Value& v, FontFeature& out) {
  static constexpr jr::Field kFields[] = {{"tag", true}, {"value", true}};
  return jr::read_record(v, "FontFeature", kFields, [&](std::size_t i, const Value& f) -> Status {
    return i == 0 ? jr::read_string(f, out.tag) : jr::read_u16(f, out.value);
  });
}

Status read_variation(const Value& v, FontVariation& out) {
  static constexpr jr::Field kFields[] = {{"axis", true}, {"value", true}};
  return jr::read_record(v, "FontVariation", kFields, [&](std::size_t i, const Value& f) -> Status {
    return i == 0 ? jr::read_string(f, out.axis) : jr::read_f32(f, out.value);
  });
}

Status read_char_field(CharStyle& s, std::size_t i, const Value& f) {
  switch (i) {
    case 0:
      return jr::read_string(f, s.font_family);
    case 1:
      return jr::read_string(f, s.font_style);
    case 2:
      return read_opt_string(f, s.postscript_name);
    case 3:
      return jr::read_u16(f, s.weight);
    case 4:
      return jr::read_bool(f, s.italic);
    case 5:
      return jr::read_f32(f, s.size_pt);
    case 6:
      return jr::read_color(f, kUnitVariant, s.color);
    case 7:
      return jr::read_f32(f, s.tracking);
    case 8: {
      if (f.is_null()) {
        s.leading_pt.reset();
        return std::nullopt;
      }
      float x = 0;
      if (Status e = jr::read_f32(f, x)) return e;
      s.leading_pt = x;
      return std::nullopt;
    }
    case 9:
      return jr::read_f32(f, s.baseline_shift_pt);
    case 10:
      return jr::read_f32(f, s.horizontal_scale);
    case 11:
      return jr::read_f32(f, s.vertical_scale);
    case 12:
      return jr::read_bool(f, s.underline);
    case 13:
      return jr::read_bool(f, s.strikethrough);
    case 14:
      return jr::read_bool(f, s.faux_bold);
    case 15:
      return jr::read_bool(f, s.faux_italic);
    case 16:
      return read_enum(f, kKerningNames, s.kerning);
    case 17:
      return jr::read_f32(f, s.kern);
    case 18:
      return read_enum(f, kCapsNames, s.caps);
    case 19:
      return jr::read_bool(f, s.ligatures);
    case 20:
      return jr::read_bool(f, s.discretionary_ligatures);
    case 21:
      return jr::read_list(f, s.features, read_feature);
    case 22:
      return jr::read_list(f, s.variations, read_variation);
    case 23:
      return read_opt_string(f, s.language);
    default:
      return read_opt_u32(f, s.style_sheet);
  }
}

Status read_paragraph_field(ParagraphStyle& s, std::size_t i, const Value& f) {
  switch (i) {
    case 0:
      return read_enum(f, kAlignNames, s.align);
    case 1:
      return jr::read_f32(f, s.first_line_indent_pt);
    case 2:
      return jr::read_f32(f, s.start_indent_pt);
    case 3:
      return jr::read_f32(f, s.end_indent_pt);
    case 4:
      return jr::read_f32(f, s.space_before_pt);
    case 5:
      return jr::read_f32(f, s.space_after_pt);
    case 6:
      return jr::read_f32(f, s.auto_leading);
    case 7:
      return read_enum(f, kDirectionNames, s.direction);
    case 8:
      return jr::read_bool(f, s.hyphenate);
    default:
      return read_opt_u32(f, s.style_sheet);
  }
}

Value opt_string_value(const std::optional<std::string>& s) {
  return s ? Value(*s) : Value();
}

// Rust-style debug quoting of a key: quotes, escapes for quote, backslash,
// tab, CR and LF, and \u{hex} for other control characters.
std::string debug_quoted(std::string_view key) {
  std::string out = "\"";
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    char buf[16];
    if (c < 0x20 || c == 0x7f) {
      std::snprintf(buf, sizeof buf, "\\u{%x}", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < key.size() && static_cast<unsigned char>(key[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(key[i + 1]) <= 0x9F) {
      // C1 control characters U+0080..U+009F.
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(key[i + 1]));
      out += buf;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

template <typename Style, typename Write, typename Read>
core::Result<Style, std::string> patch_style(const Style& base, const Object& patch, Write&& write,
                                             Read&& read) {
  Value written = write(base);
  if (patch.empty()) return read(std::move(written));
  Object* obj = written.object_if();
  if (!obj) return core::Err{std::string("style is not an object")};
  for (const auto& m : patch) {
    if (m.key == "style_sheet") continue;
    Value* slot = obj->find(m.key);
    if (!slot) return core::Err{"unknown style attribute " + debug_quoted(m.key)};
    *slot = m.value;
  }
  return read(std::move(written));
}

}  // namespace

Value color_to_json_value(const Color& color) {
  return jr::write_color(color);
}

core::Result<Color, std::string> color_from_json_value(Value value) {
  Color c;
  if (Status s = jr::read_color(value, kUnitVariant, c)) return core::Err{s->message()};
  return c;
}

Value char_style_to_json_value(const CharStyle& s) {
  Object o;
  o.insert_or_assign("font_family", Value(s.font_family));
  o.insert_or_assign("font_style", Value(s.font_style));
  o.insert_or_assign("postscript_name", opt_string_value(s.postscript_name));
  o.insert_or_assign("weight", Value(s.weight));
  o.insert_or_assign("italic", Value(s.italic));
  o.insert_or_assign("size_pt", Value(s.size_pt));
  o.insert_or_assign("color", jr::write_color(s.color));
  o.insert_or_assign("tracking", Value(s.tracking));
  o.insert_or_assign("leading_pt", s.leading_pt ? Value(*s.leading_pt) : Value());
  o.insert_or_assign("baseline_shift_pt", Value(s.baseline_shift_pt));
  o.insert_or_assign("horizontal_scale", Value(s.horizontal_scale));
  o.insert_or_assign("vertical_scale", Value(s.vertical_scale));
  o.insert_or_assign("underline", Value(s.underline));
  o.insert_or_assign("strikethrough", Value(s.strikethrough));
  o.insert_or_assign("faux_bold", Value(s.faux_bold));
  o.insert_or_assign("faux_italic", Value(s.faux_italic));
  o.insert_or_assign("kerning", Value(std::string(kerning_name(s.kerning))));
  o.insert_or_assign("kern", Value(s.kern));
  o.insert_or_assign("caps", Value(std::string(caps_name(s.caps))));
  o.insert_or_assign("ligatures", Value(s.ligatures));
  o.insert_or_assign("discretionary_ligatures", Value(s.discretionary_ligatures));
  Value::Array features;
  for (const auto& f : s.features) {
    Object fo;
    fo.insert_or_assign("tag", Value(f.tag));
    fo.insert_or_assign("value", Value(f.value));
    features.emplace_back(std::move(fo));
  }
  o.insert_or_assign("features", Value(std::move(features)));
  Value::Array variations;
  for (const auto& v : s.variations) {
    Object vo;
    vo.insert_or_assign("axis", Value(v.axis));
    vo.insert_or_assign("value", Value(v.value));
    variations.emplace_back(std::move(vo));
  }
  o.insert_or_assign("variations", Value(std::move(variations)));
  o.insert_or_assign("language", opt_string_value(s.language));
  if (s.style_sheet) o.insert_or_assign("style_sheet", Value(*s.style_sheet));
  return Value(std::move(o));
}

Value paragraph_style_to_json_value(const ParagraphStyle& s) {
  Object o;
  o.insert_or_assign("align", Value(std::string(text_align_name(s.align))));
  o.insert_or_assign("first_line_indent_pt", Value(s.first_line_indent_pt));
  o.insert_or_assign("start_indent_pt", Value(s.start_indent_pt));
  o.insert_or_assign("end_indent_pt", Value(s.end_indent_pt));
  o.insert_or_assign("space_before_pt", Value(s.space_before_pt));
  o.insert_or_assign("space_after_pt", Value(s.space_after_pt));
  o.insert_or_assign("auto_leading", Value(s.auto_leading));
  o.insert_or_assign("direction", Value(std::string(text_direction_name(s.direction))));
  o.insert_or_assign("hyphenate", Value(s.hyphenate));
  if (s.style_sheet) o.insert_or_assign("style_sheet", Value(*s.style_sheet));
  return Value(std::move(o));
}

core::Result<CharStyle, std::string> char_style_from_json_value(Value value) {
  CharStyle s;
  Status st = jr::read_record(value, "CharStyle", kCharFields, [&s](std::size_t i, const Value& f) {
    return read_char_field(s, i, f);
  });
  if (st) return core::Err{st->message()};
  return s;
}

core::Result<ParagraphStyle, std::string> paragraph_style_from_json_value(Value value) {
  ParagraphStyle s;
  Status st = jr::read_record(
      value, "ParagraphStyle", kParagraphFields,
      [&s](std::size_t i, const Value& f) { return read_paragraph_field(s, i, f); });
  if (st) return core::Err{st->message()};
  return s;
}

core::Result<CharStyle, std::string> patch_char_style(const CharStyle& base, const Object& patch) {
  return patch_style(base, patch, char_style_to_json_value, char_style_from_json_value);
}

core::Result<ParagraphStyle, std::string> patch_paragraph_style(const ParagraphStyle& base,
                                                                const Object& patch) {
  return patch_style(base, patch, paragraph_style_to_json_value, paragraph_style_from_json_value);
}

}  // namespace av::doc
