#pragma once
// Reading and writing the parameter records in tests: the error text of a
// read (from a value and from text, "ok" when it reads), and a value written
// as compact text. (schema_test_util.h has the forms where success is "".)

#include <string>
#include <string_view>

#include "json/codec.h"
#include "json/writer.h"
#include "json_test_util.h"

namespace av::engine::test::reads {

// The message of reading text as a value of T by codec C, or "ok".
template <typename T, typename C = json::Codec<T>>
std::string value_error(std::string_view text) {
  auto r = json::from_value<T, C>(J(text));
  return r.ok() ? std::string("ok") : r.error().message();
}
// The full text of reading T straight from text, or "ok".
template <typename T, typename C = json::Codec<T>>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T, C>(text);
  return r.ok() ? std::string("ok") : r.error().text();
}
// T read from the value of text; a failed read fails the test.
template <typename T, typename C = json::Codec<T>>
T read_ok(std::string_view text) {
  auto r = json::from_value<T, C>(J(text));
  if (!r.ok()) {
    ADD_FAILURE() << text << ": " << r.error().message();
    return T{};
  }
  return std::move(r).value();
}
inline std::string compact(const json::Value& v) {
  return json::to_string(v);
}

}  // namespace av::engine::test::reads
