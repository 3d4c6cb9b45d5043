#pragma once
// Reading records in tests: the error text of a read from a value or from
// text ("" when the read succeeds), so that tables of cases can name the
// record and the way it is read.

#include <string>
#include <string_view>

#include "json/codec.h"
#include "json/reader.h"

namespace av::engine::test {

// The message of reading T from the value of text ("" on success).
template <typename T>
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) return "bad JSON in test: " + std::string(text);
  auto r = json::from_value<T>(std::move(v).value());
  return r.ok() ? std::string() : r.error().message();
}

// The message (without its position) of reading T from text.
template <typename T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r.ok() ? std::string() : r.error().message();
}

using ReadError = std::string (*)(std::string_view);

struct ErrorCase {
  const char* what;
  ReadError read;
  const char* input;
  const char* error;  // "" when the input reads
};

template <typename T>
T read_value(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  auto r = json::from_value<T>(std::move(v).value());
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : T{};
}

template <typename T>
T read_text(std::string_view text) {
  auto r = json::from_text<T>(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().text());
  return r.ok() ? std::move(r).value() : T{};
}

template <typename T>
std::string compact(const T& x) {
  std::string out;
  json::write_json_compact(x, out);
  return out;
}

}  // namespace av::engine::test
