#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "sample_enums.h"

using namespace av::json;
using test::ColorLimits;
using test::ConstraintOrientation;

// ---- fixtures: a few records declared the way later code declares them ----

struct Rect {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline constexpr auto kRectRecord =
    record<Rect>("Rect", required("x0", &Rect::x0), required("y0", &Rect::y0),
                 required("x1", &Rect::x1), required("y1", &Rect::y1));
template <>
struct av::json::Codec<Rect> : RecordCodec<kRectRecord> {};

// Every field defaulted: an empty object or array is a whole record.
struct Dynamic {
  float jitter = 0.0f;
  ColorLimits control = ColorLimits::Contiguous;
  std::uint32_t fade_steps = 25;
  float minimum = 0.0f;
};
inline constexpr auto kDynamicRecord = record<Dynamic>(
    "Dynamic", defaulted("jitter", &Dynamic::jitter), defaulted("control", &Dynamic::control),
    defaulted("fadeSteps", &Dynamic::fade_steps), defaulted("minimum", &Dynamic::minimum));
template <>
struct av::json::Codec<Dynamic> : RecordCodec<kDynamicRecord> {};

struct Tool {
  std::string name;
  std::optional<std::string> tool;
  std::uint8_t size = 10;
  std::vector<float> points;
};
inline constexpr auto kToolRecord =
    record<Tool>("Tool", required("name", &Tool::name), optional("tool", &Tool::tool),
                 defaulted("size", &Tool::size), defaulted("points", &Tool::points));
template <>
struct av::json::Codec<Tool> : RecordCodec<kToolRecord> {};
// The same record read by the schema family's short-array rules.
inline constexpr auto kToolSchemaRecord =
    record<Tool>("Tool", kSchemaRules, required("name", &Tool::name), optional("tool", &Tool::tool),
                 defaulted("size", &Tool::size), defaulted("points", &Tool::points));
struct ToolSchemaCodec : RecordCodec<kToolSchemaRecord> {};

// A defaulted field before a required one.
struct Mixed {
  std::uint32_t a = 7;
  std::uint32_t b = 0;
};
inline constexpr auto kMixedValue =
    record<Mixed>("Mixed", defaulted("a", &Mixed::a), required("b", &Mixed::b));
inline constexpr auto kMixedSchema =
    record<Mixed>("Mixed", kSchemaRules, defaulted("a", &Mixed::a), required("b", &Mixed::b));
struct MixedValueCodec : RecordCodec<kMixedValue> {};
struct MixedSchemaCodec : RecordCodec<kMixedSchema> {};

// A field with a second key, a nested record, a list of records and an
// optional left out when absent.
struct Brush {
  float pressure_size = 1.0f;
  Rect bounds;
  std::vector<Dynamic> dynamics;
  std::optional<std::uint32_t> seed;
};
inline constexpr auto kBrushRecord =
    record<Brush>("Brush", defaulted("pressureSize", &Brush::pressure_size).or_key("pressure_size"),
                  defaulted("bounds", &Brush::bounds), defaulted("dynamics", &Brush::dynamics),
                  optional("seed", &Brush::seed).omitted_when_absent());
template <>
struct av::json::Codec<Brush> : RecordCodec<kBrushRecord> {};

// An untyped value inside a record: one nesting count for both.
struct Holder {
  Value v;
};
inline constexpr auto kHolderRecord = record<Holder>("Holder", defaulted("v", &Holder::v));
template <>
struct av::json::Codec<Holder> : RecordCodec<kHolderRecord> {};

struct Line {
  float length = 0.0f;
};
inline constexpr auto kLineVariant =
    record<Line>("variant LiveShape::Line", required("length", &Line::length));

namespace {

Value parsed(std::string_view text) {
  auto r = parse(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().text());
  return r.ok() ? std::move(*r) : Value();
}

// Reads T from the value of text; "" on success, else the error text.
template <typename T, typename C = Codec<T>>
std::string value_error(std::string_view text, Source source = Source::Tree) {
  auto r = from_value<T, C>(parsed(text), source);
  return r.ok() ? std::string() : r.error().text();
}

template <typename T, typename C = Codec<T>>
std::string text_error(std::string_view text) {
  auto r = from_text<T, C>(text);
  return r.ok() ? std::string() : r.error().text();
}

struct Case {
  const char* text;
  const char* error;  // "" when the read succeeds
};

}  // namespace

TEST(JsonRecord, RectFromValue) {
  const Case cases[] = {
      {R"({"x0":1,"y0":2,"x1":3,"y1":4,"extra":[1,{"z":null}]})", ""},
      {"[1,2,3,4]", ""},
      {"[1,2,3]", "invalid length 3, expected struct Rect with 4 elements"},
      {"[1,2,3,4,5]", "invalid length 5, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct Rect with 4 elements"},
      {"{}", "missing field `x0`"},
      {R"({"x0":1,"x1":3})", "missing field `y0`"},
      {R"({"X0":1,"y0":2,"x1":3,"y1":4})", "missing field `x0`"},
      {"null", "invalid type: null, expected struct Rect"},
      {"true", "invalid type: boolean `true`, expected struct Rect"},
      {"7", "invalid type: integer `7`, expected struct Rect"},
      {"-7", "invalid type: integer `-7`, expected struct Rect"},
      {"1e300", "invalid type: floating point `1e300`, expected struct Rect"},
      {R"("a\"b\\c\n\u0001")", R"(invalid type: string "a\"b\\c\n\u{1}", expected struct Rect)"},
      {R"({"x0":2.0,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `2.0`, expected i32"},
      {R"({"x0":-0,"y0":2,"x1":3,"y1":4})", "invalid type: floating point `-0.0`, expected i32"},
      {R"({"x0":2147483648,"y0":2,"x1":3,"y1":4})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"x0":-2147483648,"y0":2,"x1":3,"y1":4})", ""},
      {R"({"x0":-2147483649,"y0":2,"x1":3,"y1":4})",
       "invalid value: integer `-2147483649`, expected i32"},
      // Both wrong: from a value the smaller key is read first.
      {R"({"y0":null,"x0":"a","x1":3,"y1":4})", R"(invalid type: string "a", expected i32)"},
      {R"([1,2,3,[]])", "invalid type: sequence, expected i32"},
      {R"([1,2,3,{}])", "invalid type: map, expected i32"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Rect>(c.text), c.error) << c.text;

  auto r = from_value<Rect>(parsed(R"({"y1":4,"x1":3,"y0":-2,"x0":1})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->x0, 1);
  EXPECT_EQ(r->y0, -2);
  EXPECT_EQ(r->y1, 4);
}

TEST(JsonRecord, RectFromTextCarriesPositions) {
  const Case cases[] = {
      {R"({"x0":1,"y0":2,"x1":3,"y1":4,"extra":[1e400,{"z":null}]})", ""},
      {R"({"x0":1,"x0":2,"y0":2,"x1":3,"y1":4})", "duplicate field `x0` at line 1 column 12"},
      {R"({"q":1,"q":2,"x0":1,"y0":2,"x1":3,"y1":4})", ""},
      {"{\n  \"x0\": 1\n}", "missing field `y0` at line 3 column 1"},
      {"[1,2,3]", "invalid length 3, expected struct Rect with 4 elements at line 1 column 7"},
      {"[1,2,3,4,5]", "trailing characters at line 1 column 10"},
      {"[1,2,3,4,]", "trailing comma at line 1 column 10"},
      {"null", "invalid type: null, expected struct Rect at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"x0":1,"y0":2,"x1":3,"y1":4} x)", "trailing characters at line 1 column 31"},
      // From text, the key that comes first in the text fails first.
      {R"({"y0":null,"x0":"a"})", "invalid type: null, expected i32 at line 1 column 10"},
      {R"({"x0":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 9"},
      {R"({"x0":99999999999})",
       "invalid value: integer `99999999999`, expected i32 at line 1 column 17"},
      {R"({"x0":1,"y0":2,"x1":3,"y1":4,"z":[1,]})", "trailing comma at line 1 column 37"},
      {R"({"x0" 1})", "expected `:` at line 1 column 7"},
      {R"({"x0":1,})", "trailing comma at line 1 column 9"},
      {R"({"x0":1)", "EOF while parsing an object at line 1 column 7"},
      {R"([1,2,3)", "EOF while parsing a list at line 1 column 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Rect>(c.text), c.error) << c.text;
}

TEST(JsonRecord, DefaultedFieldsAndUnitEnumerations) {
  const Case cases[] = {
      {"{}", ""},
      {"[]", ""},
      {"[0.5]", ""},
      {R"({"jitter":null})", "invalid type: null, expected f32"},
      {R"({"jitter":"1"})", R"(invalid type: string "1", expected f32)"},
      {R"({"control":"Contiguous"})",
       "unknown variant `Contiguous`, expected one of `discontiguous`, `contiguous`, `findEdges`"},
      {R"({"control":""})",
       "unknown variant ``, expected one of `discontiguous`, `contiguous`, `findEdges`"},
      {R"({"control":{"findEdges":null}})", ""},
      {R"({"control":{"findEdges":0}})", "invalid type: integer `0`, expected unit"},
      {R"({"control":{"findEdges":{}}})", "invalid type: map, expected unit"},
      {R"({"control":{}})", "invalid value: map, expected map with a single key"},
      {R"({"control":{"once":null,"contiguous":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"control":0})", "invalid type: integer `0`, expected string or map"},
      {R"({"control":null})", "invalid type: null, expected string or map"},
      {R"({"fadeSteps":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"fadeSteps":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"fadeSteps":4294967295})", ""},
      {R"({"fadeSteps":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"([0,"contiguous",25,0,1])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Dynamic>(c.text), c.error) << c.text;

  auto d = from_value<Dynamic>(parsed(R"([0.5])"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->jitter, 0.5f);
  EXPECT_EQ(d->fade_steps, 25u);
  EXPECT_EQ(d->control, ColorLimits::Contiguous);

  // Numbers of every kind in a float field; beyond the f32 range: infinity.
  auto n = from_value<Dynamic>(parsed(R"({"jitter":3,"minimum":1e39,"control":{"once":null}})"));
  EXPECT_FALSE(n.ok());  // "once" belongs to another enumeration
  auto m = from_value<Dynamic>(parsed(R"({"jitter":3,"minimum":-1e39})"));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->jitter, 3.0f);
  EXPECT_TRUE(std::isinf(m->minimum) && m->minimum < 0);
}

TEST(JsonRecord, OptionalFieldsAndShortArrays) {
  // Value rules: an optional field counts as required in the array form.
  const Case value_cases[] = {
      {R"({"name":"n"})", ""},
      {R"({"name":"n","tool":null})", ""},
      {R"({"name":"n","tool":3})", "invalid type: integer `3`, expected a string"},
      {R"(["n"])", "invalid length 1, expected struct Tool with 4 elements"},
      {R"(["n",null])", ""},
      {R"({"name":"n","size":255})", ""},
      {R"({"name":"n","size":256})", "invalid value: integer `256`, expected u8"},
      {R"({"name":"n","points":[1,-2,0.5]})", ""},
      {R"({"name":"n","points":{}})", "invalid type: map, expected a sequence"},
      {R"({"name":"n","points":[1,true]})", "invalid type: boolean `true`, expected f32"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"tool":"t"})", "missing field `name`"},
  };
  for (const auto& c : value_cases) EXPECT_EQ(value_error<Tool>(c.text), c.error) << c.text;
  // Schema rules: a short array is an object lacking the trailing keys.
  EXPECT_EQ((value_error<Tool, ToolSchemaCodec>(R"(["n"])")), "");
  EXPECT_EQ((text_error<Tool, ToolSchemaCodec>(R"(["n"])")), "");
  EXPECT_EQ((text_error<Tool>(R"(["n"])")),
            "invalid length 1, expected struct Tool with 4 elements at line 1 column 5");

  auto t = from_value<Tool>(parsed(R"({"name":"n","tool":null,"points":[1,2]})"));
  ASSERT_TRUE(t.ok());
  EXPECT_FALSE(t->tool.has_value());
  EXPECT_EQ(t->size, 10);
  EXPECT_EQ(t->points, (std::vector<float>{1.0f, 2.0f}));

  // The count of "invalid length" after a defaulted field.
  EXPECT_EQ((value_error<Mixed, MixedValueCodec>("[]")),
            "invalid length 1, expected struct Mixed with 2 elements");
  EXPECT_EQ((value_error<Mixed, MixedSchemaCodec>("[]")),
            "invalid length 0, expected struct Mixed with 2 elements");
  EXPECT_EQ((text_error<Mixed, MixedValueCodec>("[]")),
            "invalid length 1, expected struct Mixed with 2 elements at line 1 column 2");
  EXPECT_EQ((value_error<Mixed, MixedValueCodec>("{}")), "missing field `b`");
}

TEST(JsonRecord, SecondKeyNestedRecordsAndLists) {
  const Case cases[] = {
      {R"({"pressure_size":2})", ""},
      {R"({"pressureSize":2,"pressure_size":2})", "duplicate field `pressureSize`"},
      {R"({"bounds":[1,2,3]})", "invalid length 3, expected struct Rect with 4 elements"},
      {R"({"dynamics":[{},[1],{"jitter":true}]})", "invalid type: boolean `true`, expected f32"},
      {R"({"seed":null})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Brush>(c.text), c.error) << c.text;
  EXPECT_EQ(text_error<Brush>(R"({"pressure_size":1,"pressureSize":2})"),
            "duplicate field `pressureSize` at line 1 column 33");

  auto b = from_text<Brush>(R"({"pressure_size":2,"bounds":{"x0":1,"y0":2,"x1":3,"y1":4},
      "dynamics":[{"control":"findEdges"},[0.25]],"seed":9})");
  ASSERT_TRUE(b.ok()) << b.error().text();
  EXPECT_EQ(b->pressure_size, 2.0f);
  EXPECT_EQ(b->bounds.x1, 3);
  ASSERT_EQ(b->dynamics.size(), 2u);
  EXPECT_EQ(b->dynamics[0].control, ColorLimits::FindEdges);
  EXPECT_EQ(b->dynamics[1].jitter, 0.25f);
  EXPECT_EQ(b->seed, std::optional<std::uint32_t>(9));
}

TEST(JsonRecord, EnumerationsFromText) {
  const Case cases[] = {
      {R"("vertical")", ""},
      {R"({"vertical":null})", ""},
      {R"( { "vertical" : null } )", ""},
      {R"({"vertical":0})", "invalid type: integer `0`, expected unit at line 1 column 13"},
      {R"({"vertical":{}})", "invalid type: map, expected unit at line 1 column 12"},
      {"{}", "expected value at line 1 column 2"},
      {R"({"vertical":null,"horizontal":null})", "expected value at line 1 column 16"},
      {R"({"vertical":null)", "EOF while parsing an object at line 1 column 16"},
      {R"({"vertical" null})", "expected `:` at line 1 column 13"},
      {R"({1:null})", "key must be a string at line 1 column 2"},
      {"3", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"("Vertical")",
       "unknown variant `Vertical`, expected one of `free`, `horizontal`, `vertical` at line 1 "
       "column 10"},
      {R"({"Vertical":null})",
       "unknown variant `Vertical`, expected one of `free`, `horizontal`, `vertical` at line 1 "
       "column 11"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_error<ConstraintOrientation>(c.text), c.error) << c.text;
}

TEST(JsonRecord, FixedFormsListsAndMaps) {
  using F3 = std::array<float, 3>;
  using Pair = std::pair<float, float>;
  using Map = std::map<std::string, std::string>;
  const Case arrays[] = {
      {"[1,2,3]", ""},
      {"[1,2]", "invalid length 2, expected an array of length 3"},
      {"[1,2,3,4]", "invalid length 4, expected fewer elements in array"},
      {R"("x")", R"(invalid type: string "x", expected an array of length 3)"},
      {R"([1,"a",3])", R"(invalid type: string "a", expected f32)"},
  };
  for (const auto& c : arrays) EXPECT_EQ(value_error<F3>(c.text), c.error) << c.text;
  EXPECT_EQ(text_error<F3>("[1,2]"),
            "invalid length 2, expected an array of length 3 at line 1 column 5");
  EXPECT_EQ(text_error<F3>("[1,2,3,4]"), "trailing characters at line 1 column 8");
  EXPECT_EQ(value_error<Pair>("[1]"), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(value_error<Pair>("{}"), "invalid type: map, expected a tuple of size 2");
  EXPECT_EQ(value_error<Pair>("[1,2,3]"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_error<std::vector<std::string>>("[\"a\",1]"),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(value_error<std::vector<std::string>>("{}"), "invalid type: map, expected a sequence");
  EXPECT_EQ(value_error<Map>("[]"), "invalid type: sequence, expected a map");
  EXPECT_EQ(value_error<Map>(R"({"a":"x","b":2})"), "invalid type: integer `2`, expected a string");
  auto m = from_text<Map>(R"({"b":"1","a":"2","b":"3"})");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(*m, (Map{{"a", "2"}, {"b", "3"}}));
  auto p = from_text<Pair>("[1, 2.5]");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->second, 2.5f);
}

TEST(JsonRecord, IntegerWidthsAndFloatConversions) {
  EXPECT_EQ(value_error<std::uint16_t>("-1"), "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(value_error<std::uint16_t>("65536"), "invalid value: integer `65536`, expected u16");
  EXPECT_EQ(value_error<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(value_error<std::uint64_t>("18446744073709551616"),
            "invalid type: floating point `1.8446744073709552e19`, expected u64");
  EXPECT_EQ((value_error<std::uint64_t, UsizeCodec>("-3")),
            "invalid value: integer `-3`, expected usize");
  EXPECT_EQ(value_error<bool>("1"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(value_error<bool>(R"("true")"), R"(invalid type: string "true", expected a boolean)");
  EXPECT_EQ(value_error<double>("null"), "invalid type: null, expected f64");
  EXPECT_EQ(*from_value<float>(parsed("18446744073709551615")), 18446744073709551615.0f);
  EXPECT_EQ(*from_value<float>(parsed("0.1")), 0.1f);
  EXPECT_EQ(*from_text<float>("16777217"), 16777216.0f);
  // Halfway between the largest f32 and 2^128 rounds to even: infinity.
  EXPECT_EQ(*from_text<float>("3.40282356779733e38"), std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isinf(*from_text<float>("3.4028235677973366e38")));
  EXPECT_TRUE(std::isinf(*from_text<float>("-1e300")));
  EXPECT_EQ(text_error<std::uint8_t>(" 256"),
            "invalid value: integer `256`, expected u8 at line 1 column 4");
}

TEST(JsonRecord, WritingThroughValuesAndDirectText) {
  Brush b;
  b.pressure_size = 0.1f;
  b.bounds = Rect{1, -2, 3, 4};
  b.dynamics.push_back(
      Dynamic{std::numeric_limits<float>::quiet_NaN(), ColorLimits::Discontiguous, 3, 1.0f});
  // Through a value: keys sorted, f32 widened, NaN as null, the absent seed left out.
  EXPECT_EQ(to_string(to_value(b)),
            R"({"bounds":{"x0":1,"x1":3,"y0":-2,"y1":4},"dynamics":[{"control":"discontiguous",)"
            R"("fadeSteps":3,"jitter":null,"minimum":1.0}],"pressureSize":0.10000000149011612})");
  // Straight to text: declared order, f32 at its own shortest text.
  std::string compact;
  write_json_compact(b, compact);
  EXPECT_EQ(compact,
            R"({"pressureSize":0.1,"bounds":{"x0":1,"y0":-2,"x1":3,"y1":4},"dynamics":[{"jitter":)"
            R"(null,"control":"discontiguous","fadeSteps":3,"minimum":1.0}]})");
  std::string pretty;
  write_json_pretty(Dynamic{}, pretty);
  EXPECT_EQ(pretty,
            "{\n  \"jitter\": 0.0,\n  \"control\": \"contiguous\",\n  \"fadeSteps\": 25,\n"
            "  \"minimum\": 0.0\n}");
  // An absent optional without the omission mark is written as null.
  Tool t{"n", std::nullopt, 3, {}};
  EXPECT_EQ(to_string(to_value(t)), R"({"name":"n","points":[],"size":3,"tool":null})");

  // What is written reads back.
  b.dynamics[0].jitter = 0.5f;
  b.seed = 7;
  auto back = from_value<Brush>(to_value(b));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->pressure_size, 0.1f);
  EXPECT_EQ(back->seed, std::optional<std::uint32_t>(7));
  // A NaN written as null does not read back into an f32 field.
  EXPECT_EQ(text_error<Brush>(compact), "invalid type: null, expected f32 at line 1 column 86");
  compact.clear();
  write_json_compact(b, compact);
  auto back_text = from_text<Brush>(compact);
  ASSERT_TRUE(back_text.ok()) << back_text.error().text();
  EXPECT_EQ(back_text->bounds.y0, -2);
}

TEST(JsonRecord, BufferedContentRules) {
  // Left-over elements name the count read.
  EXPECT_EQ(value_error<Rect>("[1,2,3,4,5]", Source::Buffered),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ((value_error<std::pair<float, float>>("[1,2,3]", Source::Buffered)),
            "invalid length 3, expected 2 elements in sequence");
  // A unit variant's content may be an empty object.
  EXPECT_EQ(value_error<ColorLimits>(R"({"once":{}})", Source::Buffered),
            "unknown variant `once`, expected one of `discontiguous`, `contiguous`, `findEdges`");
  EXPECT_EQ(value_error<ColorLimits>(R"({"contiguous":{}})", Source::Buffered), "");
  EXPECT_EQ(value_error<ColorLimits>(R"({"contiguous":{}})"), "invalid type: map, expected unit");

  // A struct variant's payload: an object on the tree, also an array buffered.
  ValueCtx tree;
  Line line;
  EXPECT_FALSE(read_struct_variant(kLineVariant, parsed("[2]"), line, tree));
  EXPECT_EQ(tree.error.text(), "invalid type: sequence, expected struct variant");
  ValueCtx buffered{Source::Buffered, {}};
  EXPECT_TRUE(read_struct_variant(kLineVariant, parsed("[2]"), line, buffered));
  EXPECT_EQ(line.length, 2.0f);
  EXPECT_FALSE(read_struct_variant(kLineVariant, parsed("[]"), line, buffered));
  EXPECT_EQ(buffered.error.text(),
            "invalid length 0, expected struct variant LiveShape::Line with 1 element");
}

TEST(JsonRecord, InternallyTaggedSplit) {
  constexpr std::array<std::string_view, 3> kinds = {"raster", "group", "text"};
  struct Case {
    const char* text;
    Source source;
    const char* error;
    std::size_t index;
    const char* rest;
  };
  const Case cases[] = {
      {R"({"kind":"group","a":1,"b":[2]})", Source::Tree, "", 1, R"({"a":1,"b":[2]})"},
      {R"(["text",1,2])", Source::Tree, "", 2, "[1,2]"},
      {R"({"kind":1})", Source::Tree, "invalid type: integer `1`, expected variant identifier", 0,
       ""},
      {R"({"kind":1})", Source::Buffered, "", 1, "{}"},
      {R"({"kind":9})", Source::Buffered,
       "invalid value: integer `9`, expected variant index 0 <= i < 3", 0, ""},
      {R"({"kind":"Raster"})", Source::Tree,
       "unknown variant `Raster`, expected one of `raster`, `group`, `text`", 0, ""},
      {"{}", Source::Tree, "missing field `kind`", 0, ""},
      {"[]", Source::Tree, "missing field `kind`", 0, ""},
      {"5", Source::Tree, "invalid type: integer `5`, expected internally tagged enum ContentM", 0,
       ""},
  };
  for (const auto& c : cases) {
    ValueCtx cx{c.source, {}};
    std::size_t index = 99;
    Value rest;
    const bool ok = split_internal_tag(parsed(c.text), "ContentM", "kind", kinds, index, rest, cx);
    EXPECT_EQ(ok ? std::string() : cx.error.text(), c.error) << c.text;
    if (ok) {
      EXPECT_EQ(index, c.index) << c.text;
      EXPECT_EQ(to_string(rest), c.rest) << c.text;
    }
  }
  // The rest of a tagged array is read as buffered content.
  ValueCtx cx;
  std::size_t index = 0;
  Value rest;
  ASSERT_TRUE(split_internal_tag(parsed(R"(["raster",1,2,3,4,5])"), "ContentM", "kind", kinds,
                                 index, rest, cx));
  Rect r;
  EXPECT_FALSE(with_buffered(cx, [&] { return read_record(kRectRecord, std::move(rest), r, cx); }));
  EXPECT_EQ(cx.error.text(), "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(cx.source, Source::Tree);

  ValueCtx unit;
  EXPECT_TRUE(read_internal_unit_variant(parsed(R"({"x":1})"), "VarKind::Text", unit));
  EXPECT_TRUE(read_internal_unit_variant(parsed("[]"), "VarKind::Text", unit));
  EXPECT_FALSE(read_internal_unit_variant(parsed("[1,2]"), "VarKind::Text", unit));
  EXPECT_EQ(unit.error.text(), "invalid length 2, expected 0 elements in sequence");
  EXPECT_FALSE(read_internal_unit_variant(parsed("true"), "VarKind::Text", unit));
  EXPECT_EQ(unit.error.text(), "invalid type: boolean `true`, expected unit variant VarKind::Text");
}

TEST(JsonRecord, UntaggedChoiceTriesFormsInOrder) {
  auto as_number = [](Value&& v, std::string& out, ValueCtx& cx) {
    float f;
    if (!Codec<float>::read(std::move(v), f, cx)) return false;
    out = "number";
    return true;
  };
  auto as_rect = [](Value&& v, std::string& out, ValueCtx& cx) {
    Rect r;
    if (!read_record(kRectRecord, std::move(v), r, cx)) return false;
    out = "rect";
    return true;
  };
  for (const auto& [text, expected] :
       std::vector<std::pair<const char*, const char*>>{{"3", "number"}, {"[1,2,3,4]", "rect"}}) {
    ValueCtx cx;
    std::string out;
    ASSERT_TRUE(read_untagged(parsed(text), out, "Size", cx, as_number, as_rect)) << text;
    EXPECT_EQ(out, expected);
  }
  ValueCtx cx;
  std::string out;
  EXPECT_FALSE(read_untagged(parsed("[1]"), out, "Size", cx, as_number, as_rect));
  EXPECT_EQ(cx.error.text(), "data did not match any variant of untagged enum Size");
}

TEST(JsonRecord, SplitVariantForVariantsWithData) {
  ValueCtx cx;
  std::string name;
  std::optional<Value> content;
  ASSERT_TRUE(split_variant(parsed(R"({"sampled":{"w":1}})"), name, content, cx));
  EXPECT_EQ(name, "sampled");
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->is_object());
  ASSERT_TRUE(split_variant(parsed(R"("round")"), name, content, cx));
  EXPECT_FALSE(content.has_value());
  EXPECT_FALSE(split_variant(parsed(R"({"a":1,"b":2})"), name, content, cx));
  EXPECT_EQ(cx.error.text(), "invalid value: map, expected map with a single key");
  EXPECT_FALSE(split_variant(parsed("[]"), name, content, cx));
  EXPECT_EQ(cx.error.text(), "invalid type: sequence, expected string or map");
  EXPECT_FALSE(fail_missing_payload(false, cx));
  EXPECT_EQ(cx.error.text(), "invalid type: unit variant, expected newtype variant");
  EXPECT_FALSE(fail_missing_payload(true, cx));
  EXPECT_EQ(cx.error.text(), "invalid type: unit variant, expected struct variant");
}

TEST(JsonRecord, NestingIsCountedAcrossRecordsAndValues) {
  // The record's object is level 1; its value may nest 126 more.
  const std::string ok = R"({"v":)" + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(text_error<Holder>(ok), "");
  const std::string deep = R"({"v":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(text_error<Holder>(deep), "recursion limit exceeded at line 1 column 132");
  // Unknown keys are skipped at any depth.
  const std::string skipped = R"({"w":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_EQ(text_error<Holder>(skipped), "");
  // Optional and untyped fields from text.
  EXPECT_EQ(text_error<Tool>(R"({"name":"n","tool":null,"size":1})"), "");
  EXPECT_EQ(text_error<Tool>(R"({"name":"n","tool":nul})"), "expected ident at line 1 column 23");
  auto h = from_text<Holder>(R"({"v":{"b":1,"a":[true]}})");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(to_string(h->v), R"({"a":[true],"b":1})");
}
