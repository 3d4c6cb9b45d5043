#include "doc/json_read.h"

#include "json/codec.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace av::doc::jr {

namespace {

template <typename U>
Status read_unsigned(const Value& v, U& out, std::string_view expect) {
  if (v.is_u64()) {
    if (v.as_u64() > std::numeric_limits<U>::max()) {
      return json::invalid_value(json::describe(v), expect);
    }
    out = static_cast<U>(v.as_u64());
    return std::nullopt;
  }
  if (v.is_i64()) return json::invalid_value(json::describe(v), expect);
  return json::invalid_type(json::describe(v), expect);
}

}  // namespace

Status read_f32(const Value& v, float& out) {
  if (!v.is_number()) return json::invalid_type(json::describe(v), "f32");
  out = json::narrow_f32(v);
  return std::nullopt;
}

Status read_f64(const Value& v, double& out) {
  if (!v.is_number()) return json::invalid_type(json::describe(v), "f64");
  out = v.number_to_f64();
  return std::nullopt;
}

Status read_u8(const Value& v, std::uint8_t& out) {
  return read_unsigned(v, out, "u8");
}
Status read_u16(const Value& v, std::uint16_t& out) {
  return read_unsigned(v, out, "u16");
}
Status read_u32(const Value& v, std::uint32_t& out) {
  return read_unsigned(v, out, "u32");
}
Status read_u64(const Value& v, std::uint64_t& out) {
  return read_unsigned(v, out, "u64");
}

Status read_i32(const Value& v, std::int32_t& out) {
  if (v.is_u64()) {
    if (v.as_u64() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return json::invalid_value(json::describe(v), "i32");
    }
    out = static_cast<std::int32_t>(v.as_u64());
    return std::nullopt;
  }
  if (v.is_i64()) {
    if (v.as_i64() < std::numeric_limits<std::int32_t>::min())
      return json::invalid_value(json::describe(v), "i32");
    out = static_cast<std::int32_t>(v.as_i64());
    return std::nullopt;
  }
  return json::invalid_type(json::describe(v), "i32");
}

Status read_bool(const Value& v, bool& out) {
  if (!v.is_bool()) return json::invalid_type(json::describe(v), json::kExpectBool);
  out = v.as_bool();
  return std::nullopt;
}

Status read_string(const Value& v, std::string& out) {
  if (!v.is_string()) return json::invalid_type(json::describe(v), json::kExpectString);
  out = v.as_string();
  return std::nullopt;
}

Status read_variant(const Value& v, std::span<const std::string_view> names, std::size_t& index,
                    const Value*& content) {
  static const Value kNull;
  std::string_view name;
  if (v.is_string()) {
    name = v.as_string();
    content = &kNull;
  } else if (const auto* obj = v.object_if()) {
    if (obj->size() != 1) return json::invalid_value(json::kFoundMap, json::kExpectSingleKey);
    name = obj->begin()->key;
    content = &obj->begin()->value;
  } else {
    return json::invalid_type(json::describe(v), json::kExpectStringOrMap);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      index = i;
      return std::nullopt;
    }
  }
  return json::unknown_variant(name, names);
}

Status read_unit_variant(const Value& v, std::span<const std::string_view> names,
                         std::string_view unit_expect, std::size_t& out) {
  const Value* content = nullptr;
  if (Status s = read_variant(v, names, out, content)) return s;
  if (!content->is_null()) return json::invalid_type(json::describe(*content), unit_expect);
  return std::nullopt;
}

namespace {
template <typename T, typename ReadOne>
Status read_fixed(const Value& v, T* out, std::size_t n, ReadOne&& one) {
  const std::string expect = "an array of length " + std::to_string(n);
  const auto* arr = v.array_if();
  if (!arr) return json::invalid_type(json::describe(v), expect);
  for (std::size_t i = 0; i < n && i < arr->size(); ++i) {
    if (Status s = one((*arr)[i], out[i])) return s;
  }
  if (arr->size() < n) return json::invalid_length(arr->size(), expect);
  if (arr->size() > n) return json::invalid_length(arr->size(), json::kExpectFewerElements);
  return std::nullopt;
}
}  // namespace

Status read_f32_array(const Value& v, float* out, std::size_t n) {
  return read_fixed(v, out, n, read_f32);
}
Status read_f64_array(const Value& v, double* out, std::size_t n) {
  return read_fixed(v, out, n, read_f64);
}

Status read_f32_pair(const Value& v, float& a, float& b) {
  static constexpr std::string_view kTuple = "a tuple of size 2";
  const auto* arr = v.array_if();
  if (!arr) return json::invalid_type(json::describe(v), kTuple);
  if (!arr->empty()) {
    if (Status s = read_f32((*arr)[0], a)) return s;
  }
  if (arr->size() >= 2) {
    if (Status s = read_f32((*arr)[1], b)) return s;
  }
  if (arr->size() < 2) return json::invalid_length(arr->size(), kTuple);
  if (arr->size() > 2) return json::invalid_length(arr->size(), json::kExpectFewerElements);
  return std::nullopt;
}

Status expect_sequence(const Value& v, const Value::Array*& out) {
  out = v.array_if();
  if (!out) return json::invalid_type(json::describe(v), json::kExpectSequence);
  return std::nullopt;
}

Error record_type_error(const Value& v, std::string_view name) {
  return json::invalid_type(json::describe(v), json::struct_expectation(name));
}

Status record_missing(std::span<const Field> fields, const std::vector<bool>& seen) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].required) return json::missing_field(fields[i].key);
  }
  return std::nullopt;
}

Status record_short_array(std::span<const Field> fields, std::size_t count, std::string_view name) {
  for (std::size_t i = count; i < fields.size(); ++i) {
    if (fields[i].required)
      return json::invalid_length(count, json::struct_len_expectation(name, fields.size()));
  }
  return std::nullopt;
}

}  // namespace av::doc::jr
