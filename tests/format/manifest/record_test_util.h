#pragma once
// Helpers of the manifest record tests: reading a text by a codec from the
// tree or as buffered content, writing in the manifest's text form, and the
// written text without its layout.

#include <string>
#include <string_view>

#include "format/manifest/manifest_text.h"
#include "json/reader.h"

namespace av::manifest_test {

// "ok", or the error of reading the text's value by codec C.
template <typename T, typename C = json::Codec<T>>
std::string read_as(std::string_view text, json::Source source) {
  auto v = json::parse(text);
  if (!v.ok()) return "parse: " + v.error().text();
  auto r = json::from_value<T, C>(std::move(v).value(), source);
  return r.ok() ? "ok" : r.error().message();
}

template <typename T, typename C = json::Codec<T>>
std::string written(const T& x) {
  std::string out;
  format::manifest_write<T, C>(x, out);
  return out;
}

// The text with the whitespace outside strings removed.
inline std::string compact(std::string_view text) {
  std::string out;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      escaped = !escaped && c == '\\';
      if (c == '"' && !escaped) in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\n') {
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace av::manifest_test
