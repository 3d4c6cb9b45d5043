#include "json/codec.h"

#include "core/saturate.h"

#include <cfloat>
#include <cmath>

#include <fmt/format.h>

namespace av::json {

using namespace syntax;

// ---- scalars from a value ----

bool read_unsigned(Value&& v, std::uint64_t max, std::string_view expected, std::uint64_t& out,
                   ValueCtx& cx) {
  if (!v.is_number()) return cx.fail(invalid_type(describe(v), expected));
  switch (v.number_kind()) {
    case NumberKind::U64:
      if (v.raw_u64() > max) return cx.fail(invalid_value(describe_u64(v.raw_u64()), expected));
      out = v.raw_u64();
      return true;
    case NumberKind::I64:
      return cx.fail(invalid_value(describe_i64(v.raw_i64()), expected));
    case NumberKind::F64:
      break;
  }
  return cx.fail(invalid_type(describe_f64(v.raw_f64()), expected));
}

bool read_signed(Value&& v, std::int64_t min, std::int64_t max, std::string_view expected,
                 std::int64_t& out, ValueCtx& cx) {
  if (!v.is_number()) return cx.fail(invalid_type(describe(v), expected));
  switch (v.number_kind()) {
    case NumberKind::U64:
      if (v.raw_u64() > static_cast<std::uint64_t>(max))
        return cx.fail(invalid_value(describe_u64(v.raw_u64()), expected));
      out = static_cast<std::int64_t>(v.raw_u64());
      return true;
    case NumberKind::I64:
      if (v.raw_i64() < min) return cx.fail(invalid_value(describe_i64(v.raw_i64()), expected));
      out = v.raw_i64();
      return true;
    case NumberKind::F64:
      break;
  }
  return cx.fail(invalid_type(describe_f64(v.raw_f64()), expected));
}

bool read_float(const Value& v, std::string_view expected, double& out, ValueCtx& cx) {
  if (!v.is_number()) return cx.fail(invalid_type(describe(v), expected));
  out = v.number_to_f64();
  return true;
}

bool read_bool(Value&& v, bool& out, ValueCtx& cx) {
  if (!v.is_bool()) return cx.fail(invalid_type(describe(v), kExpectBool));
  out = v.as_bool();
  return true;
}

bool read_string(Value&& v, std::string& out, ValueCtx& cx) {
  if (!v.is_string()) return cx.fail(invalid_type(describe(v), kExpectString));
  out = std::move(v.as_string());
  return true;
}

// ---- scalars from text ----

bool read_unsigned(TextReader& r, std::uint64_t max, std::string_view expected,
                   std::uint64_t& out) {
  Number n;
  if (!r.read_number(n, expected)) return false;
  switch (n.kind) {
    case NumberKind::U64:
      if (n.u > max) return r.fail(invalid_value(describe_u64(n.u), expected));
      out = n.u;
      return true;
    case NumberKind::I64:
      return r.fail(invalid_value(describe_i64(n.i), expected));
    case NumberKind::F64:
      break;
  }
  return r.fail(invalid_type(describe_f64(n.f), expected));
}

bool read_signed(TextReader& r, std::int64_t min, std::int64_t max, std::string_view expected,
                 std::int64_t& out) {
  Number n;
  if (!r.read_number(n, expected)) return false;
  switch (n.kind) {
    case NumberKind::U64:
      if (n.u > static_cast<std::uint64_t>(max))
        return r.fail(invalid_value(describe_u64(n.u), expected));
      out = static_cast<std::int64_t>(n.u);
      return true;
    case NumberKind::I64:
      if (n.i < min) return r.fail(invalid_value(describe_i64(n.i), expected));
      out = n.i;
      return true;
    case NumberKind::F64:
      break;
  }
  return r.fail(invalid_type(describe_f64(n.f), expected));
}

bool read_float(TextReader& r, std::string_view expected, double& out) {
  Number n;
  if (!r.read_number(n, expected)) return false;
  switch (n.kind) {
    case NumberKind::U64:
      out = static_cast<double>(n.u);
      return true;
    case NumberKind::I64:
      out = static_cast<double>(n.i);
      return true;
    case NumberKind::F64:
      break;
  }
  out = n.f;
  return true;
}

float narrow_f32(const Number& n) noexcept {
  switch (n.kind) {
    case NumberKind::U64:
      return static_cast<float>(n.u);
    case NumberKind::I64:
      return static_cast<float>(n.i);
    case NumberKind::F64:
      break;
  }
  return core::narrow_to_f32(n.f);
}

float narrow_f32(const Value& v) noexcept {
  switch (v.number_kind()) {
    case NumberKind::U64:
      return static_cast<float>(v.raw_u64());
    case NumberKind::I64:
      return static_cast<float>(v.raw_i64());
    case NumberKind::F64:
      break;
  }
  return core::narrow_to_f32(v.raw_f64());
}

// ---- containers ----

Array* expect_array(Value& v, std::string_view expected, ValueCtx& cx) {
  Array* a = v.array_if();
  if (!a) cx.fail(invalid_type(describe(v), expected));
  return a;
}

bool fail_too_long(std::size_t total, std::size_t read, ValueCtx& cx) {
  if (cx.source == Source::Tree) return cx.fail(invalid_length(total, kExpectFewerElements));
  return cx.fail(invalid_length(total, in_sequence_expectation(read)));
}

bool fail_short_array(TextReader& r, std::size_t given, std::string_view expected) {
  // The array is closed first, so the position is the one after "]".
  if (!r.end_array()) return false;
  r.leave_nested();
  return r.fail(invalid_length(given, expected));
}

namespace detail {
std::string array_len_expectation(std::size_t n) {
  return fmt::format("an array of length {}", n);
}
std::string tuple_expectation(std::size_t n) {
  return fmt::format("a tuple of size {}", n);
}
std::string adjacent_enum_expectation(std::string_view type_name) {
  return fmt::format("adjacently tagged enum {}", type_name);
}
std::string struct_variant_expectation(std::string_view type_name, std::string_view alt) {
  return fmt::format("struct variant {}::{}", type_name, alt);
}
}  // namespace detail

// ---- variants ----

int variant_index(std::string_view name, std::span<const std::string_view> names) noexcept {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool check_unit_content(const Value* content, ValueCtx& cx, UnitText unit) {
  if (!content || content->is_null()) return true;
  const Object* o = content->object_if();
  const bool empty_map_ok = cx.source == Source::Buffered && o && o->empty();
  if (!empty_map_ok) return cx.fail(invalid_type(describe(*content), unit_expectation(unit)));
  return true;
}

bool unit_variant_from(std::string_view name, const Value* content,
                       std::span<const std::string_view> names, std::size_t& index, ValueCtx& cx,
                       UnitText unit) {
  const int i = variant_index(name, names);
  if (i < 0) return cx.fail(unknown_variant(name, names));
  if (!check_unit_content(content, cx, unit)) return false;
  index = static_cast<std::size_t>(i);
  return true;
}

bool read_unit_variant(Value&& v, std::span<const std::string_view> names, std::size_t& index,
                       ValueCtx& cx, UnitText unit) {
  std::string name;
  std::optional<Value> content;
  if (!split_variant(std::move(v), name, content, cx)) return false;
  return unit_variant_from(name, content ? &*content : nullptr, names, index, cx, unit);
}

bool open_variant_text(TextReader& r, std::span<const std::string_view> names, std::size_t& index,
                       bool& has_content) {
  int c = r.peek();
  std::string name;
  if (c == '"') {
    r.eat();
    if (!r.parse_string_body(name)) return false;
    const int i = variant_index(name, names);
    if (i < 0) return r.fail(unknown_variant(name, names));
    index = static_cast<std::size_t>(i);
    has_content = false;
    return true;
  }
  if (c == -1) return r.fail_peek(kEofValue);
  if (c != '{') return r.fail_peek(kExpectedValue);
  if (!r.enter_nested()) return false;
  r.eat();
  c = r.peek();
  if (c != '"') {
    if (c == '}') return r.fail_peek(kExpectedValue);
    if (c == -1) return r.fail_peek(kEofValue);
    return r.fail_peek(kKeyMustBeString);
  }
  r.eat();
  if (!r.parse_string_body(name)) return false;
  const int i = variant_index(name, names);
  if (i < 0) return r.fail(unknown_variant(name, names));
  if (!r.object_colon()) return false;
  index = static_cast<std::size_t>(i);
  has_content = true;
  return true;
}

bool read_unit_content_text(TextReader& r, UnitText unit) {
  const int c = r.peek();
  if (c == 'n') {
    r.eat();
    return r.parse_ident("ull");
  }
  if (c == -1) return r.fail_peek(kEofValue);
  return r.fail_invalid_type(unit_expectation(unit));
}

bool close_variant_text(TextReader& r) {
  const int c = r.peek();
  if (c != '}') return r.fail_here(c == -1 ? kEofObject : kExpectedValue);
  r.eat();
  r.leave_nested();
  return true;
}

bool read_unit_variant(TextReader& r, std::span<const std::string_view> names, std::size_t& index,
                       UnitText unit) {
  bool has_content = false;
  if (!open_variant_text(r, names, index, has_content)) return false;
  return !has_content || (read_unit_content_text(r, unit) && close_variant_text(r));
}

bool split_variant(Value&& v, std::string& name, std::optional<Value>& content, ValueCtx& cx) {
  if (std::string* s = v.is_string() ? &v.as_string() : nullptr) {
    name = std::move(*s);
    content.reset();
    return true;
  }
  if (Object* o = v.object_if()) {
    if (o->size() != 1) return cx.fail(invalid_value(kFoundMap, kExpectSingleKey));
    Member& m = *o->begin();
    name = std::move(m.key);
    content.emplace(std::move(m.value));
    return true;
  }
  return cx.fail(invalid_type(describe(v), kExpectStringOrMap));
}

bool fail_missing_payload(bool struct_variant, ValueCtx& cx) {
  return cx.fail(invalid_type(kFoundUnitVariant,
                              struct_variant ? kExpectStructVariant : kExpectNewtypeVariant));
}

}  // namespace av::json
