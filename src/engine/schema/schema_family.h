#pragma once
// A serialised record family as the fuzz target and the round-trip tests see
// it: whatever reads (from a value or from text) must write, read back and
// write the same again.
//
// Each topic of the parameter records lists its families once
// (`brush_schema_families()`, ...); `schema_family<T>("name")` makes an
// entry for any type with a json::Codec, `schema_family<T, C>("name")` for
// a type read by another codec C (a form of the parameter records that
// differs from the document model's own form of the type).

#include <span>
#include <string>
#include <string_view>

#include "json/codec.h"
#include "json/value.h"
#include "json/writer.h"

namespace av::engine {

struct SchemaFamily {
  std::string_view name;
  // False only when a value that reads writes something that does not read
  // back to the same written form.
  bool (*round_trip_value)(const json::Value& v);
  bool (*round_trip_text)(std::string_view text);
};

namespace schema_detail {

// A number beyond the f32 range reads as an infinity, which is written as
// null and so does not read back: such records are outside the round trip.
// Records written member by member show it as they write; forms written
// through a value tree (the document model's colours, gradients, effects)
// lose the mark, so for them the input is searched for such a number.
template <typename T, typename C>
bool writes_non_finite(const T& x) {
  std::string text;
  json::Writer w(text);
  C::write(w, x);
  return w.wrote_non_finite();
}
bool holds_f32_overflow(const json::Value& v);
bool holds_f32_overflow(std::string_view text);

template <typename T, typename C>
bool round_trip_value(const json::Value& v) {
  auto first = json::from_value<T, C>(v);
  if (!first.ok() || writes_non_finite<T, C>(first.value())) return true;
  const json::Value written = json::to_value<T, C>(first.value());
  auto second = json::from_value<T, C>(written);
  if (!second.ok()) return holds_f32_overflow(v);
  return json::to_value<T, C>(second.value()) == written;
}

template <typename T, typename C>
bool round_trip_text(std::string_view text) {
  auto first = json::from_text<T, C>(text);
  if (!first.ok() || writes_non_finite<T, C>(first.value())) return true;
  std::string written;
  json::write_json_compact<T, C>(first.value(), written);
  auto second = json::from_text<T, C>(written);
  if (!second.ok()) return holds_f32_overflow(text);
  std::string again;
  json::write_json_compact<T, C>(second.value(), again);
  return again == written;
}

}  // namespace schema_detail

template <typename T, typename C = json::Codec<T>>
constexpr SchemaFamily schema_family(std::string_view name) {
  return {name, &schema_detail::round_trip_value<T, C>, &schema_detail::round_trip_text<T, C>};
}

}  // namespace av::engine
