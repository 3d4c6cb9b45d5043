#include "doc/text_form.h"

#include <fmt/format.h>

#include <cmath>

namespace av::doc::detail {

void TextForm::open(std::string_view type_name) {
  out += type_name;
  out += '{';
}

void TextForm::key(std::string_view field_name) {
  // No value ends in '{' (strings are quoted), so this marks the first field.
  if (!out.empty() && out.back() != '{') out += ',';
  out += field_name;
  out += '=';
}

namespace {
template <typename F>
void write_float(std::string& out, F v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v > 0 ? "inf" : "-inf";
  } else if (v == F(0)) {
    out += '0';  // 0.0 and -0.0 are equal values and give one text
  } else {
    fmt::format_to(std::back_inserter(out), "{}", v);
  }
}
}  // namespace

void TextForm::f32(float v) {
  write_float(out, v);
}
void TextForm::f64(double v) {
  write_float(out, v);
}
void TextForm::u64(std::uint64_t v) {
  fmt::format_to(std::back_inserter(out), "{}", v);
}
void TextForm::i64(std::int64_t v) {
  fmt::format_to(std::back_inserter(out), "{}", v);
}
void TextForm::boolean(bool v) {
  out += v ? "true" : "false";
}

void TextForm::str(std::string_view v) {
  out += '"';
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void TextForm::bytes(const std::uint8_t* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "0x";
  out.reserve(out.size() + size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
}

}  // namespace av::doc::detail
