// Hostile JSON text through every reading path: the value parser (default
// and large nesting limits), skipping, typed records read from text and from
// the parsed value, and the writers. Checks that what is parsed writes back
// to text that parses to the same value, compact and pretty alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/json/sample_enums.h"
#include "doc/text_style.h"
#include "json/codec.h"
#include "json/helpers.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace {

using namespace av::json;

struct Inner {
  float x = 0.0f;
  test::WarpStyle style = test::WarpStyle::None;
  std::optional<std::string> label;
};
inline constexpr auto kInnerRecord =
    record<Inner>("Inner", required("x", &Inner::x), defaulted("style", &Inner::style),
                  optional("label", &Inner::label));

struct Outer {
  std::uint8_t u8 = 0;
  std::int32_t i32 = 0;
  std::uint64_t u64 = 0;
  double f64 = 0.0;
  bool flag = false;
  std::string name;
  std::vector<Inner> items;
  std::array<float, 3> rgb{};
  std::pair<float, std::string> pair;
  std::map<std::string, std::string> tags;
  Value extra;
};
inline constexpr auto kOuterRecord = record<Outer>(
    "Outer", defaulted("u8", &Outer::u8), defaulted("i32", &Outer::i32),
    defaulted("u64", &Outer::u64), defaulted("f64", &Outer::f64), defaulted("flag", &Outer::flag),
    required("name", &Outer::name).or_key("title"), defaulted("items", &Outer::items),
    defaulted("rgb", &Outer::rgb), defaulted("pair", &Outer::pair), defaulted("tags", &Outer::tags),
    defaulted("extra", &Outer::extra));
inline constexpr auto kOuterSchema =
    record<Outer>("Outer", kSchemaRules, defaulted("u8", &Outer::u8),
                  required("name", &Outer::name), defaulted("items", &Outer::items));

}  // namespace

template <>
struct av::json::Codec<Inner> : RecordCodec<kInnerRecord> {};
template <>
struct av::json::Codec<Outer> : RecordCodec<kOuterRecord> {};

namespace {

struct OuterSchemaCodec : RecordCodec<kOuterSchema> {};

void check(bool condition) {
  if (!condition) std::abort();
}

void round_trip(const Value& v) {
  for (Style style : {Style::Compact, Style::Pretty}) {
    const std::string text = to_string(v, style);
    auto again = parse(text, ReadOptions{kMaxDepthCeiling});
    check(again.ok());
    check(*again == v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto v = parse(text);
  if (v.ok()) {
    round_trip(*v);
    // The same text through the typed readers, from the value and as buffered
    // content; their errors have no position.
    for (Source source : {Source::Tree, Source::Buffered}) {
      auto rec = from_value<Outer>(*v, source);
      if (!rec.ok()) check(!rec.error().has_position());
      if (rec.ok()) round_trip(to_value(*rec));
      (void)from_value<Outer, OuterSchemaCodec>(*v, source);
      (void)enum_from_json_value<test::LiquifyTool>(*v);
      (void)from_value<av::doc::TextAlign, EnumCodec<av::doc::TextAlign, UnitText::UnitVariant>>(
          *v, source);
      (void)json_value_to_string_map(*v);
      (void)json_value_to_f32_pair_vec(*v);
    }
  } else {
    check(v.error().has_position());
  }

  // A larger nesting limit must agree with the default one on shallow text.
  auto deep = parse(text, ReadOptions{367});
  if (v.ok()) check(deep.ok() && *deep == *v);

  // Skipping accepts exactly what parsing accepts, at any depth.
  {
    TextReader r(text, ReadOptions{kMaxDepthCeiling});
    const bool skipped = r.skip_value() && r.end();
    auto unlimited = parse(text, ReadOptions{kMaxDepthCeiling});
    if (unlimited.ok()) check(skipped);
  }

  // Records straight from text.
  auto outer = from_text<Outer>(text);
  if (outer.ok()) {
    std::string compact;
    write_json_compact(*outer, compact);
    round_trip(to_value(*outer));
  } else {
    check(outer.error().has_position());
  }
  (void)from_text<Outer, OuterSchemaCodec>(text);
  (void)from_text<av::doc::TextAlign>(text);
  (void)from_text<std::vector<std::array<float, 2>>>(text);
  return 0;
}
