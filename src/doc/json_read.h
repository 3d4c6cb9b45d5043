#pragma once
// Record-reading steps shared by the document model's JSON readers (module
// internal). Every step either fills its output or returns the one error of
// the read, with the fixed texts of the JSON layer ("invalid type: ...",
// "missing field `x`", ...). Records accept their object form (unknown keys
// ignored, visited in key order) and their array form (fields in
// declaration order).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"
#include "json/value.h"

namespace av::doc::jr {

using json::Error;
using json::Value;
using Status = std::optional<Error>;  // empty = ok

// Numbers. f32 converts any number to the nearest float (beyond the float
// range: an infinity); the integer readers take integers in range only.
Status read_f32(const Value& v, float& out);
Status read_f64(const Value& v, double& out);
Status read_u8(const Value& v, std::uint8_t& out);
Status read_u16(const Value& v, std::uint16_t& out);
Status read_u32(const Value& v, std::uint32_t& out);
Status read_u64(const Value& v, std::uint64_t& out);
Status read_i32(const Value& v, std::int32_t& out);
Status read_bool(const Value& v, bool& out);
Status read_string(const Value& v, std::string& out);

// A unit variant: "Name" or {"Name": null}. unit_expect is the expectation
// for a non-null payload ("unit" or "unit variant").
Status read_unit_variant(const Value& v, std::span<const std::string_view> names,
                         std::string_view unit_expect, std::size_t& out);

// A variant that may carry data: "Name" (content null) or {"Name": content}.
// Gives the index and the content (null for the string form).
Status read_variant(const Value& v, std::span<const std::string_view> names, std::size_t& index,
                    const Value*& content);

// A fixed array of exactly N numbers ("an array of length N").
Status read_f32_array(const Value& v, float* out, std::size_t n);
Status read_f64_array(const Value& v, double* out, std::size_t n);
// A pair ("a tuple of size 2") of two numbers.
Status read_f32_pair(const Value& v, float& a, float& b);

// The array of a list ("a sequence").
Status expect_sequence(const Value& v, const Value::Array*& out);

// One field of a record: its key and whether it has no default.
struct Field {
  std::string_view key;
  bool required;
};

// Reads a record in object or array form. `read_field(i, value)` decodes
// field i into the caller's record (which holds the defaults beforehand).
// Wrong kinds: "invalid type: F, expected struct <name>".
template <typename ReadField>
Status read_record(const Value& v, std::string_view name, std::span<const Field> fields,
                   ReadField&& read_field);

// Non-template parts of read_record.
Error record_type_error(const Value& v, std::string_view name);
Status record_missing(std::span<const Field> fields, const std::vector<bool>& seen);
Status record_short_array(std::span<const Field> fields, std::size_t count, std::string_view name);

template <typename ReadField>
Status read_record(const Value& v, std::string_view name, std::span<const Field> fields,
                   ReadField&& read_field) {
  if (const auto* obj = v.object_if()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& m : *obj) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != m.key) continue;
        seen[i] = true;
        if (Status s = read_field(i, m.value)) return s;
        break;
      }
    }
    return record_missing(fields, seen);
  }
  if (const auto* arr = v.array_if()) {
    // Elements are read in order before the length is judged.
    const std::size_t n = arr->size() < fields.size() ? arr->size() : fields.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (Status s = read_field(i, (*arr)[i])) return s;
    }
    if (Status s = record_short_array(fields, arr->size(), name)) return s;
    if (arr->size() > fields.size())
      return json::invalid_length(arr->size(), json::kExpectFewerElements);
    return std::nullopt;
  }
  return record_type_error(v, name);
}

// A list whose elements are read by read_elem(value, element&).
template <typename T, typename ReadElem>
Status read_list(const Value& v, std::vector<T>& out, ReadElem&& read_elem) {
  const Value::Array* arr = nullptr;
  if (Status s = expect_sequence(v, arr)) return s;
  std::vector<T> items;
  items.reserve(arr->size());
  for (const Value& e : *arr) {
    T item{};
    if (Status s = read_elem(e, item)) return s;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return std::nullopt;
}

// Writing: a float field widened exactly; NaN and infinities become null.
inline Value f32_value(float f) {
  return Value(f);
}

}  // namespace av::doc::jr
