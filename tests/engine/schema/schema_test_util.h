#pragma once
// Reading parameter records in tests: the error text of a read (empty when
// it succeeds), and values written as compact JSON text (keys in byte order).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/result.h"
#include "json/error.h"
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

}  // namespace av::engine::test
