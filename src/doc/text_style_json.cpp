#include "doc/text_style_json.h"

#include <cstdio>

#include "doc/record_codecs.h"

namespace av::doc {

using json::Object;
using json::Value;

namespace {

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
core::Result<Style, json::Error> patch_style(const Style& base, const Object& patch, Write&& write,
                                             Read&& read) {
  Value written = write(base);
  if (patch.empty()) return read(std::move(written));
  Object* obj = written.object_if();
  if (!obj) return core::Err{json::Error("style is not an object")};
  for (const auto& m : patch) {
    if (m.key == "style_sheet") continue;
    Value* slot = obj->find(m.key);
    if (!slot) return core::Err{json::Error("unknown style attribute " + debug_quoted(m.key))};
    *slot = m.value;
  }
  return read(std::move(written));
}

}  // namespace

Value color_to_json_value(const Color& color) {
  return json::to_value(color);
}

core::Result<Color, json::Error> color_from_json_value(Value value) {
  return json::from_value<Color, json::ColorCodec<json::UnitText::UnitVariant>>(std::move(value));
}

Value char_style_to_json_value(const CharStyle& s) {
  return json::to_value(s);
}

Value paragraph_style_to_json_value(const ParagraphStyle& s) {
  return json::to_value(s);
}

core::Result<CharStyle, json::Error> char_style_from_json_value(Value value) {
  return json::from_value<CharStyle>(std::move(value));
}

core::Result<ParagraphStyle, json::Error> paragraph_style_from_json_value(Value value) {
  return json::from_value<ParagraphStyle>(std::move(value));
}

core::Result<CharStyle, json::Error> patch_char_style(const CharStyle& base, const Object& patch) {
  return patch_style(base, patch, char_style_to_json_value, char_style_from_json_value);
}

core::Result<ParagraphStyle, json::Error> patch_paragraph_style(const ParagraphStyle& base,
                                                                const Object& patch) {
  return patch_style(base, patch, paragraph_style_to_json_value, paragraph_style_from_json_value);
}

}  // namespace av::doc
