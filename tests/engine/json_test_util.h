#pragma once
// JSON in the engine's tests: values written as JSON text, and values shown
// as JSON text in failure messages.

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace av::json {
// Failure messages show values as JSON text.
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << to_string(v);
}
}  // namespace av::json

namespace av::engine::test {

// The value of a JSON text written in a test.
inline json::Value J(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) {
    ADD_FAILURE() << "bad JSON in test: " << text;
    return json::Value();
  }
  return std::move(v).value();
}

}  // namespace av::engine::test
