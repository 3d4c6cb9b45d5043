#pragma once
// Small conversions between engine values and JSON values that command
// handlers and record writers use everywhere. Floats follow the writing
// rules: a 32-bit float is widened exactly, and a NaN or infinity becomes
// null (also inside lists, which keep their length).

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "json/error.h"
#include "json/fwd.h"
#include "json/value.h"

namespace av::json {

struct ValueCtx;
class TextReader;
using StringMap = std::map<std::string, std::string, std::less<>>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// ---- value builders (they never fail) ----

Value json_string_value(std::string_view s);
Value json_opt_string_value(const std::optional<std::string>& s);
Value json_array_from_strs(std::span<const std::string_view> items);
Value json_array_from_strings(std::span<const std::string> items);
Value json_array_from_u64_slice(std::span<const std::uint64_t> items);
Value json_array_from_u32_slice(std::span<const std::uint32_t> items);
Value json_array_from_u64_triples(std::span<const std::array<std::uint64_t, 3>> items);
Value json_array_from_i32_pairs(std::span<const std::array<std::int32_t, 2>> items);
Value json_array_from_f32_slice(std::span<const float> items);
Value json_array_from_f64_slice(std::span<const double> items);
Value json_array_from_f32_pairs(std::span<const std::array<float, 2>> items);
Value json_array_from_f32_lists(std::span<const std::vector<float>> items);
Value json_object_from_string_map(const StringMap& map);
Value json_object_from_value_map(const ValueMap& map);
Value json_array_from_f32x2(std::array<float, 2> point);
Value json_array_from_f64_pairs(std::span<const std::array<double, 2>> items);
Value json_vec_clone(std::span<const Value> items);

// ---- object field writers: each inserts (or replaces) one member ----

void json_struct_field_opt_value(Object& o, std::string_view key, const Value* value);
void json_struct_field_opt_string(Object& o, std::string_view key,
                                  const std::optional<std::string>& value);
void json_struct_field_opt_f32(Object& o, std::string_view key, std::optional<float> value);
void json_struct_field_string_list(Object& o, std::string_view key,
                                   std::span<const std::string> value);
void json_struct_field_quad(Object& o, std::string_view key,
                            const std::array<std::array<double, 2>, 4>& value);
void json_struct_field_f64_pair(Object& o, std::string_view key, std::array<double, 2> value);
void json_struct_field_f64x4(Object& o, std::string_view key, const std::array<double, 4>& value);
void json_struct_field_f32x3(Object& o, std::string_view key, const std::array<float, 3>& value);
void json_struct_field_f32x4(Object& o, std::string_view key, const std::array<float, 4>& value);
// The value of a map entry under its key (a deep copy).
void json_map_serialize_value(Object& o, std::string_view key, const Value& value);

// ---- value readers ----

// A whole number 0 .. 4294967295; expectation "u32".
core::Result<std::uint32_t, Error> json_value_to_u32(Value v);
// Exactly two numbers; expectation "an array of length 2".
core::Result<std::array<float, 2>, Error> json_value_to_f32x2(Value v);
// Exactly two numbers; expectation "a tuple of size 2".
core::Result<std::pair<float, float>, Error> json_value_to_f32_tuple2(Value v);
// Exactly three numbers; expectation "an array of length 3".
core::Result<std::array<float, 3>, Error> json_value_to_f32_tuple(Value v);
// Exactly eight numbers; expectation "an array of length 8".
core::Result<std::array<float, 8>, Error> json_value_to_f32x8(Value v);
// A list (empty allowed) of lists of exactly two numbers.
core::Result<std::vector<std::array<float, 2>>, Error> json_value_to_f32_pair_vec(Value v);
// A list of texts in order, duplicates kept ("a sequence", "a string").
core::Result<std::vector<std::string>, Error> json_value_to_string_vec(Value v);
// An object of texts, by key ("a map", "a string").
core::Result<StringMap, Error> json_value_to_string_map(Value v);

// ---- list-form element steps ----
//
// A record reader that reads its list form by hand takes the elements one at
// a time: each step gives the end of the list, the element read, or the
// element reader's error (in cx). A step never skips an element; the
// optional steps read null as absent.

struct SeqCursor {
  Array& items;
  std::size_t next = 0;
};
enum class SeqStep : std::uint8_t { End, Read, Failed };

SeqStep json_seq_next_bool(SeqCursor& s, bool& out, ValueCtx& cx);
SeqStep json_seq_next_f32(SeqCursor& s, float& out, ValueCtx& cx);
SeqStep json_seq_next_u32(SeqCursor& s, std::uint32_t& out, ValueCtx& cx);
SeqStep json_seq_next_opt_u32(SeqCursor& s, std::optional<std::uint32_t>& out, ValueCtx& cx);
SeqStep json_seq_next_u64(SeqCursor& s, std::uint64_t& out, ValueCtx& cx);
SeqStep json_seq_next_string(SeqCursor& s, std::string& out, ValueCtx& cx);
SeqStep json_seq_next_opt_string(SeqCursor& s, std::optional<std::string>& out, ValueCtx& cx);
SeqStep json_seq_next_opt_f32_triple(SeqCursor& s, std::optional<std::array<float, 3>>& out,
                                     ValueCtx& cx);
SeqStep json_seq_next_f32_pair(SeqCursor& s, std::pair<float, float>& out, ValueCtx& cx);

// ---- texts ----

// At most the first n characters (Unicode scalar values, not bytes) of s,
// which must be well-formed UTF-8.
std::string str_take_chars(std::string_view s, std::size_t n);

// Advances it to just past the first element equal byte for byte to text and
// gives (found, index counted from where it started); when nothing matches,
// found is false and it is at end.
template <typename It>
std::pair<bool, std::size_t> string_slice_position(It& it, It end, std::string_view text) {
  std::size_t index = 0;
  while (it != end) {
    const bool match = std::string_view(*it) == text;
    ++it;
    if (match) return {true, index};
    ++index;
  }
  return {false, index};
}

// The first record of items whose name (name_of(record)) is byte for byte
// text, or nullptr. Lists of named records (presets, patterns, swatches)
// are searched by this one step.
template <typename Range, typename NameOf>
auto named_record_find(Range& items, std::string_view text, NameOf name_of)
    -> decltype(&*std::begin(items)) {
  for (auto& item : items) {
    if (std::string_view(name_of(item)) == text) return &item;
  }
  return nullptr;
}
// The same, where a record may also answer to an optional second name
// (second_of(record) gives a std::optional<std::string> or a pointer).
template <typename Range, typename NameOf, typename SecondOf>
auto named_record_find(Range& items, std::string_view text, NameOf name_of, SecondOf second_of)
    -> decltype(&*std::begin(items)) {
  for (auto& item : items) {
    if (std::string_view(name_of(item)) == text) return &item;
    const auto& second = second_of(item);
    if (second && std::string_view(*second) == text) return &item;
  }
  return nullptr;
}

// ---- objects read entry by entry ----

// The entries of the object at r's position as a new object: each key with
// its value read whole; a key met again replaces the earlier value. The
// first read error ends the visit (kept in r).
bool json_value_visit_map(TextReader& r, Object& out);
// The same for an object already held as a value (its entries consumed).
Object json_value_visit_map(Object&& entries);

}  // namespace av::json
