#include "json/helpers.h"

#include "json/codec.h"

namespace av::json {

namespace {

template <typename T, std::size_t N>
Value array_of(const std::array<T, N>& a) {
  Array out;
  out.reserve(N);
  for (const T& x : a) out.emplace_back(x);
  return Value(std::move(out));
}

template <typename T>
Value list_of(std::span<const T> items) {
  Array out;
  out.reserve(items.size());
  for (const T& x : items) out.emplace_back(x);
  return Value(std::move(out));
}

template <typename T, std::size_t N>
Value list_of_arrays(std::span<const std::array<T, N>> items) {
  Array out;
  out.reserve(items.size());
  for (const auto& x : items) out.push_back(array_of(x));
  return Value(std::move(out));
}

template <typename T>
core::Result<T, Error> read_as(Value v) {
  return from_value<T>(std::move(v));
}

template <typename T>
SeqStep seq_next(SeqCursor& s, T& out, ValueCtx& cx) {
  if (s.next >= s.items.size()) return SeqStep::End;
  return Codec<T>::read(std::move(s.items[s.next++]), out, cx) ? SeqStep::Read : SeqStep::Failed;
}

}  // namespace

// ---- value builders ----

Value json_string_value(std::string_view s) {
  return Value(s);
}

Value json_opt_string_value(const std::optional<std::string>& s) {
  return s ? Value(*s) : Value();
}

Value json_array_from_strs(std::span<const std::string_view> items) {
  return list_of(items);
}
Value json_array_from_strings(std::span<const std::string> items) {
  return list_of(items);
}
Value json_array_from_u64_slice(std::span<const std::uint64_t> items) {
  return list_of(items);
}
Value json_array_from_u32_slice(std::span<const std::uint32_t> items) {
  return list_of(items);
}
Value json_array_from_f32_slice(std::span<const float> items) {
  return list_of(items);
}
Value json_array_from_f64_slice(std::span<const double> items) {
  return list_of(items);
}

Value json_array_from_u64_triples(std::span<const std::array<std::uint64_t, 3>> items) {
  return list_of_arrays(items);
}
Value json_array_from_i32_pairs(std::span<const std::array<std::int32_t, 2>> items) {
  return list_of_arrays(items);
}
Value json_array_from_f32_pairs(std::span<const std::array<float, 2>> items) {
  return list_of_arrays(items);
}
Value json_array_from_f64_pairs(std::span<const std::array<double, 2>> items) {
  return list_of_arrays(items);
}

Value json_array_from_f32_lists(std::span<const std::vector<float>> items) {
  Array out;
  out.reserve(items.size());
  for (const auto& l : items) out.push_back(list_of(std::span<const float>(l)));
  return Value(std::move(out));
}

Value json_object_from_string_map(const StringMap& map) {
  Object o;
  o.reserve(map.size());
  for (const auto& [k, v] : map) o.push_back_sorted(k, Value(v));
  return Value(std::move(o));
}

Value json_object_from_value_map(const ValueMap& map) {
  Object o;
  o.reserve(map.size());
  for (const auto& [k, v] : map) o.push_back_sorted(k, v);
  return Value(std::move(o));
}

Value json_array_from_f32x2(std::array<float, 2> point) {
  return array_of(point);
}

Value json_vec_clone(std::span<const Value> items) {
  return Value(Array(items.begin(), items.end()));
}

// ---- object field writers ----

void json_struct_field_opt_value(Object& o, std::string_view key, const Value* value) {
  o.insert_or_assign(std::string(key), value ? *value : Value());
}

void json_struct_field_opt_string(Object& o, std::string_view key,
                                  const std::optional<std::string>& value) {
  o.insert_or_assign(std::string(key), json_opt_string_value(value));
}

void json_struct_field_opt_f32(Object& o, std::string_view key, std::optional<float> value) {
  o.insert_or_assign(std::string(key), value ? Value(*value) : Value());
}

void json_struct_field_string_list(Object& o, std::string_view key,
                                   std::span<const std::string> value) {
  o.insert_or_assign(std::string(key), json_array_from_strings(value));
}

void json_struct_field_quad(Object& o, std::string_view key,
                            const std::array<std::array<double, 2>, 4>& value) {
  o.insert_or_assign(std::string(key), json_array_from_f64_pairs(value));
}

void json_struct_field_f64_pair(Object& o, std::string_view key, std::array<double, 2> value) {
  o.insert_or_assign(std::string(key), array_of(value));
}

void json_struct_field_f64x4(Object& o, std::string_view key, const std::array<double, 4>& value) {
  o.insert_or_assign(std::string(key), array_of(value));
}

void json_struct_field_f32x3(Object& o, std::string_view key, const std::array<float, 3>& value) {
  o.insert_or_assign(std::string(key), array_of(value));
}

void json_struct_field_f32x4(Object& o, std::string_view key, const std::array<float, 4>& value) {
  o.insert_or_assign(std::string(key), array_of(value));
}

void json_map_serialize_value(Object& o, std::string_view key, const Value& value) {
  o.insert_or_assign(std::string(key), value);
}

// ---- value readers ----

core::Result<std::uint32_t, Error> json_value_to_u32(Value v) {
  return read_as<std::uint32_t>(std::move(v));
}
core::Result<std::array<float, 2>, Error> json_value_to_f32x2(Value v) {
  return read_as<std::array<float, 2>>(std::move(v));
}
core::Result<std::pair<float, float>, Error> json_value_to_f32_tuple2(Value v) {
  return read_as<std::pair<float, float>>(std::move(v));
}
core::Result<std::array<float, 3>, Error> json_value_to_f32_tuple(Value v) {
  return read_as<std::array<float, 3>>(std::move(v));
}
core::Result<std::array<float, 8>, Error> json_value_to_f32x8(Value v) {
  return read_as<std::array<float, 8>>(std::move(v));
}
core::Result<std::vector<std::array<float, 2>>, Error> json_value_to_f32_pair_vec(Value v) {
  return read_as<std::vector<std::array<float, 2>>>(std::move(v));
}
core::Result<std::vector<std::string>, Error> json_value_to_string_vec(Value v) {
  return read_as<std::vector<std::string>>(std::move(v));
}
core::Result<StringMap, Error> json_value_to_string_map(Value v) {
  return read_as<StringMap>(std::move(v));
}

// ---- list-form element steps ----

SeqStep json_seq_next_bool(SeqCursor& s, bool& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_f32(SeqCursor& s, float& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_u32(SeqCursor& s, std::uint32_t& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_opt_u32(SeqCursor& s, std::optional<std::uint32_t>& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_u64(SeqCursor& s, std::uint64_t& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_string(SeqCursor& s, std::string& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_opt_string(SeqCursor& s, std::optional<std::string>& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_opt_f32_triple(SeqCursor& s, std::optional<std::array<float, 3>>& out,
                                     ValueCtx& cx) {
  return seq_next(s, out, cx);
}
SeqStep json_seq_next_f32_pair(SeqCursor& s, std::pair<float, float>& out, ValueCtx& cx) {
  return seq_next(s, out, cx);
}

// ---- texts ----

std::string str_take_chars(std::string_view s, std::size_t n) {
  std::size_t chars = 0;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == n) break;
      ++chars;
    }
  }
  return std::string(s.substr(0, i));
}

// ---- objects read entry by entry ----

bool json_value_visit_map(TextReader& r, Object& out) {
  return MapOf<Value>::read(r, out);
}

Object json_value_visit_map(Object&& entries) {
  Object out;
  out.reserve(entries.size());
  for (Member& m : entries) out.push_back_sorted(std::move(m.key), std::move(m.value));
  entries.clear();
  return out;
}

}  // namespace av::json
