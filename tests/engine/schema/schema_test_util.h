#pragma once
// Reading parameter records in tests: the error text of a read (empty when
// it succeeds), and values written as compact JSON text (keys in byte order).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/result.h"
#include "json/codec.h"
#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "json_test_util.h"

namespace av::engine::test {

template <typename T>
std::string error_of(const core::Result<T, json::Error>& r) {
  return r.ok() ? std::string() : r.error().text();
}

// An error case: the JSON text given and the error text expected.
struct ErrorCase {
  std::string_view json;
  std::string_view error;
};

inline std::string text_of(const json::Value& v) {
  return json::to_string(v);
}

// Tables naming the record and the way it is read: the message of the
// error ("" when the input reads), without a position.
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

struct ReadErrorCase {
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
