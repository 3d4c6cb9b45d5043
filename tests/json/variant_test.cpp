#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <variant>

#include "json/variant.h"

using namespace av::json;

// ---- fixtures: variants, tuple records and stand-ins declared the way the
// document model declares them ----

namespace fx {

struct Common {
  float opacity = 1.0f;
  bool on = true;
};
struct Paint {
  struct None {};
  struct Solid {
    float level = 0.0f;
  };
  struct Pattern {
    std::string name;
    float scale = 1.0f;
  };
  struct Shade : Common {};
  std::variant<None, Solid, Pattern, Shade> value;
};

struct Stop {
  float at = 0.0f;
  std::string name;
};

struct Shape {
  struct Dot {};
  struct Box {
    std::array<double, 2> size{};
  };
  std::variant<Dot, Box> value;
};

// Three separate members that are one array in JSON.
struct Rgb {
  float r = 0, g = 0, b = 0;
};
struct RgbForm {
  std::array<float, 3> c{};
};
inline RgbForm rgb_form(const Rgb& x) {
  return RgbForm{{x.r, x.g, x.b}};
}
inline Rgb rgb_from_form(const RgbForm& f) {
  return Rgb{f.c[0], f.c[1], f.c[2]};
}

struct Holder {
  Paint paint;
  Rgb rgb;
};

// A named entry whose other keys say what it holds: {"name", "kind", "value"}.
struct Entry {
  struct Empty {};
  struct Text {
    std::string text;
  };
  std::string name;
  std::variant<Empty, Text> value;
};

}  // namespace fx

namespace fx {

inline constexpr auto kCommonRecord = record<fx::Common>(
    "Common", required("opacity", &fx::Common::opacity), required("on", &fx::Common::on));
inline constexpr auto kPatternRecord =
    record<fx::Paint::Pattern>("Pattern", required("name", &fx::Paint::Pattern::name),
                               defaulted("scale", &fx::Paint::Pattern::scale));
inline constexpr auto kPaintVariant =
    tagged<fx::Paint>(&fx::Paint::value, unit<fx::Paint::None>("None"),
                      newtype_field<fx::Paint::Solid>("Solid", &fx::Paint::Solid::level, "level"),
                      struct_variant<fx::Paint::Pattern>(kPatternRecord),
                      newtype<fx::Paint::Shade, RecordCodec<kCommonRecord>>("Shade"));
inline constexpr auto kStopTuple = tuple_record<fx::Stop>(&fx::Stop::at, &fx::Stop::name);
inline constexpr auto kBoxRecord =
    record<fx::Shape::Box>("variant Shape::Box", required("size", &fx::Shape::Box::size));
inline constexpr auto kShapeVariant = internally_tagged<fx::Shape>(
    "Shape", "kind", &fx::Shape::value, tag_unit<fx::Shape::Dot>("dot", "Dot"),
    tag_record<fx::Shape::Box>("box", "Box", kBoxRecord));
inline constexpr auto kBufferedShapeVariant = kShapeVariant.read_as_buffered();
inline constexpr auto kRgbFormRecord = record<fx::RgbForm>("Rgb", required("c", &fx::RgbForm::c));
inline constexpr auto kHolderRecord = record<fx::Holder>(
    "Holder", required("paint", &fx::Holder::paint), required("rgb", &fx::Holder::rgb));

inline constexpr auto kEntryValueVariant = adjacently_tagged<fx::Entry>(
    "Entry", "kind", "value", &fx::Entry::value, unit<fx::Entry::Empty>("empty"),
    newtype_field<fx::Entry::Text>("text", &fx::Entry::Text::text, "text"));

}  // namespace fx

template <>
struct av::json::Codec<fx::Common> : RecordCodec<fx::kCommonRecord> {};
template <>
struct av::json::Codec<fx::Paint> : TreeForm<VariantCodec<fx::kPaintVariant>> {};

template <>
struct av::json::Codec<fx::Stop> : TupleRecordCodec<fx::kStopTuple> {};

template <>
struct av::json::Codec<fx::Shape> : VariantCodec<fx::kShapeVariant> {};
namespace {
struct BufferedShapeCodec : VariantCodec<fx::kBufferedShapeVariant> {};
}  // namespace

template <>
struct av::json::Codec<fx::Rgb>
    : ViaFormCodec<fx::Rgb, RecordCodec<fx::kRgbFormRecord>, &fx::rgb_form, &fx::rgb_from_form> {};

template <>
struct av::json::Codec<fx::Holder> : RecordCodec<fx::kHolderRecord> {};

// The variant is read over the entry itself here; a record would take it as
// the rest of its keys (json::with_rest).
struct EntryValueCodec : VariantCodec<fx::kEntryValueVariant> {};
inline constexpr auto kEntryEnumVariant = fx::kEntryValueVariant.read_as_enum();
struct EntryEnumCodec : VariantCodec<kEntryEnumVariant> {};

namespace {

Value parsed(std::string_view text) {
  return parse(text).value();
}

template <typename T, typename C = Codec<T>>
std::string value_error(std::string_view text, Source source = Source::Tree) {
  auto r = from_value<T, C>(parsed(text), source);
  return r.ok() ? std::string() : r.error().text();
}

}  // namespace

TEST(JsonTaggedVariant, FormsAndErrorsInOrder) {
  auto solid = from_value<fx::Paint>(parsed(R"({"Solid": 0.5})"));
  ASSERT_TRUE(solid.ok());
  EXPECT_EQ(std::get<fx::Paint::Solid>(solid->value).level, 0.5f);
  auto shade = from_value<fx::Paint>(parsed(R"({"Shade": [0.25, false]})"));
  ASSERT_TRUE(shade.ok());
  EXPECT_FALSE(std::get<fx::Paint::Shade>(shade->value).on);
  EXPECT_EQ(from_value<fx::Paint>(parsed(R"({"None": null})"))->value.index(), 0u);
  EXPECT_EQ(from_value<fx::Paint>(parsed(R"({"Pattern": {"name": "p"}})"))->value.index(), 2u);

  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"3", "invalid type: integer `3`, expected string or map"},
      {R"({"None": null, "Solid": 1})", "invalid value: map, expected map with a single key"},
      {R"("none")", "unknown variant `none`, expected one of `None`, `Solid`, `Pattern`, `Shade`"},
      {R"({"None": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"None": {}})", "invalid type: map, expected unit"},
      {R"("Solid")", "invalid type: unit variant, expected newtype variant"},
      {R"("Shade")", "invalid type: unit variant, expected newtype variant"},
      {R"("Pattern")", "invalid type: unit variant, expected struct variant"},
      {R"({"Pattern": ["p"]})", "invalid type: sequence, expected struct variant"},
      {R"({"Pattern": {}})", "missing field `name`"},
      {R"({"Solid": "1"})", "invalid type: string \"1\", expected f32"},
      {R"({"Shade": [1]})", "invalid length 1, expected struct Common with 2 elements"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<fx::Paint>(c.json), c.error) << c.json;
}

TEST(JsonTaggedVariant, WrittenFormsRoundTrip) {
  fx::Paint p;
  EXPECT_EQ(to_string(to_value(p)), R"("None")");
  p.value = fx::Paint::Solid{2.0f};
  EXPECT_EQ(to_string(to_value(p)), R"({"Solid":2.0})");
  p.value = fx::Paint::Pattern{"stone", 0.5f};
  EXPECT_EQ(to_string(to_value(p)), R"({"Pattern":{"name":"stone","scale":0.5}})");
  fx::Paint::Shade shade;
  shade.opacity = 0.5f;
  p.value = shade;
  const Value v = to_value(p);
  EXPECT_EQ(to_string(v), R"({"Shade":{"on":true,"opacity":0.5}})");
  auto back = from_value<fx::Paint>(v);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(std::get<fx::Paint::Shade>(back->value).opacity, 0.5f);
}

TEST(JsonTreeForm, ReadThroughTheValueAndWrittenAsIt) {
  // Inside a record read from text, a tree form is read as a whole value:
  // its error is placed after the value, not at the token.
  auto bad =
      from_text<fx::Holder>(R"({"paint": {"Pattern": {"scale": 2}}, "rgb": {"c": [0,0,0]}})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "missing field `name` at line 1 column 35");
  // The stand-in's errors are its own record's, at the token.
  auto rgb = from_text<fx::Holder>(R"({"paint": "None", "rgb": {"c": [0, 0]}})");
  ASSERT_FALSE(rgb.ok());
  EXPECT_EQ(rgb.error().text(),
            "invalid length 2, expected an array of length 3 at line 1 column 37");

  fx::Holder h;
  h.paint.value = fx::Paint::Pattern{"p", 1.0f};
  h.rgb = fx::Rgb{1, 0.5f, 0};
  std::string text;
  write_json_compact(h, text);
  // Declaration order for the record, byte order inside the tree form.
  EXPECT_EQ(text, R"({"paint":{"Pattern":{"name":"p","scale":1.0}},"rgb":{"c":[1.0,0.5,0.0]}})");
  auto back = from_text<fx::Holder>(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->rgb.g, 0.5f);

  // Buffered content does not reach into a tree form: its unit still
  // refuses an empty map, and its struct variant an array.
  EXPECT_EQ(value_error<fx::Paint>(R"({"None": {}})", Source::Buffered),
            "invalid type: map, expected unit");
  EXPECT_EQ(value_error<fx::Paint>(R"({"Pattern": ["p"]})", Source::Buffered),
            "invalid type: sequence, expected struct variant");
  using Plain = VariantCodec<fx::kPaintVariant>;
  EXPECT_EQ((value_error<fx::Paint, Plain>(R"({"None": {}})", Source::Buffered)), "");
  EXPECT_EQ((value_error<fx::Paint, Plain>(R"({"Pattern": ["p"]})", Source::Buffered)), "");
}

TEST(JsonTupleRecord, FixedArrayOfMembers) {
  auto s = from_value<fx::Stop>(parsed(R"([0.5, "mid"])"));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->name, "mid");
  EXPECT_EQ(to_string(to_value(fx::Stop{1.0f, "end"})), R"([1.0,"end"])");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"at": 1})", "invalid type: map, expected a tuple of size 2"},
      {"[0.5]", "invalid length 1, expected a tuple of size 2"},
      {R"([0.5, "a", 1])", "invalid length 3, expected fewer elements in array"},
      {"[true]", "invalid type: boolean `true`, expected f32"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(value_error<fx::Stop>(json), error) << json;
  auto t = from_text<fx::Stop>(R"([0.5, "a", 1])");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().text(), "trailing characters at line 1 column 12");
  EXPECT_EQ((value_error<std::array<float, 2>>("[1]")),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ((value_error<std::array<float, 2>, ArrayAsTuple<float, 2>>("[1]")),
            "invalid length 1, expected a tuple of size 2");
}

TEST(JsonInternallyTagged, TagInsideTheRecord) {
  auto box = from_value<fx::Shape>(parsed(R"({"size": [1, 2], "kind": "box"})"));
  ASSERT_TRUE(box.ok());
  EXPECT_EQ(std::get<fx::Shape::Box>(box->value).size[1], 2.0);
  EXPECT_TRUE(from_value<fx::Shape>(parsed(R"(["box", [3, 4]])")).ok());
  EXPECT_TRUE(from_value<fx::Shape>(parsed(R"({"kind": "dot", "extra": 1})")).ok());
  const std::pair<const char*, const char*> cases[] = {
      {R"({"size": [1, 2]})", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {R"({"kind": "Box"})", "unknown variant `Box`, expected `dot` or `box`"},
      {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"(["dot", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"kind": "box"})", "missing field `size`"},
      {R"(["box", [1, 2], 3])", "invalid length 2, expected 1 element in sequence"},
      {"5", "invalid type: integer `5`, expected internally tagged enum Shape"},
  };
  for (const auto& [json, error] : cases) EXPECT_EQ(value_error<fx::Shape>(json), error) << json;
  // Read as buffered content from the tag on: a number selects by position.
  EXPECT_EQ((value_error<fx::Shape, BufferedShapeCodec>(R"({"kind": 1, "size": [0, 0]})")), "");
  EXPECT_EQ((value_error<fx::Shape, BufferedShapeCodec>(R"({"kind": 2})")),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");

  fx::Shape s;
  s.value = fx::Shape::Box{{5, 6}};
  std::string text;
  write_json_compact(s, text);
  EXPECT_EQ(text, R"({"kind":"box","size":[5.0,6.0]})");
  EXPECT_EQ(to_string(to_value(fx::Shape{})), R"({"kind":"dot"})");
}

TEST(JsonRecordStart, ReadOverAGivenValue) {
  // Absent defaulted fields keep the value read over, not the type's default.
  struct PatternCodec : RecordCodec<fx::kPatternRecord> {};
  auto p = from_value_over<fx::Paint::Pattern, PatternCodec>(fx::Paint::Pattern{"", 7.0f},
                                                             parsed(R"({"name": "n"})"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->name, "n");
  EXPECT_EQ(p->scale, 7.0f);
}

TEST(JsonAdjacentlyTagged, TagBesideTheContent) {
  auto text = from_value<fx::Entry, EntryValueCodec>(parsed(R"({"kind": "text", "value": "x"})"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(std::get<fx::Entry::Text>(text->value).text, "x");
  // A unit alternative needs no content; one with content does.
  EXPECT_EQ((value_error<fx::Entry, EntryValueCodec>(R"({"kind": "empty"})")), "");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"value": "x"})", "missing field `kind`"},
      {R"({"kind": "text"})", "missing field `value`"},
      {R"({"kind": "Text", "value": "x"})", "unknown variant `Text`, expected `empty` or `text`"},
      {R"({"kind": "text", "value": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"kind": "empty", "value": 1})", "invalid type: integer `1`, expected unit"},
      {R"(["text", "x"])", "invalid type: sequence, expected struct Entry"},
  };
  for (const auto& [json, error] : cases) {
    EXPECT_EQ((value_error<fx::Entry, EntryValueCodec>(json)), error) << json;
  }
  fx::Entry e;
  e.value = fx::Entry::Text{"y"};
  EXPECT_EQ(to_string(EntryValueCodec::to_value(e)), R"({"kind":"text","value":"y"})");
  EXPECT_EQ(to_string(EntryValueCodec::to_value(fx::Entry{})), R"({"kind":"empty"})");
}

TEST(JsonAdjacentlyTagged, EnumFormAlsoTakesTheArrayForm) {
  auto text = from_value<fx::Entry, EntryEnumCodec>(parsed(R"(["text", "x"])"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(std::get<fx::Entry::Text>(text->value).text, "x");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind": "text", "value": "x"})", ""},
      {R"(["empty", null])", ""},
      {R"({"kind": "text"})", "missing field `value`"},
      {R"([])", "invalid length 0, expected adjacently tagged enum Entry"},
      {R"(["text"])", "invalid length 1, expected adjacently tagged enum Entry"},
      // The tag is checked before the missing content.
      {R"(["Text"])", "unknown variant `Text`, expected `empty` or `text`"},
      {R"(["text", "x", 1])", "invalid length 3, expected fewer elements in array"},
      {R"("text")", R"(invalid type: string "text", expected adjacently tagged enum Entry)"},
  };
  for (const auto& [json, error] : cases) {
    EXPECT_EQ((value_error<fx::Entry, EntryEnumCodec>(json)), error) << json;
  }
}

// The paint read token by token from text and written in declared order.
struct StreamPaintCodec : StreamVariantCodec<fx::kPaintVariant> {};

TEST(JsonTaggedVariant, StreamedTextKeepsPositionsAndDeclaredOrder) {
  auto pattern = from_text<fx::Paint, StreamPaintCodec>(R"({"Pattern": ["p", 2]})");
  ASSERT_TRUE(pattern.ok()) << pattern.error().text();
  EXPECT_EQ(std::get<fx::Paint::Pattern>(pattern->value).scale, 2.0f);
  EXPECT_EQ((from_text<fx::Paint, StreamPaintCodec>(R"( "None" )")->value.index()), 0u);
  EXPECT_EQ((from_text<fx::Paint, StreamPaintCodec>(R"({"None": null})")->value.index()), 0u);
  const std::pair<const char*, const char*> cases[] = {
      {"3", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "expected value at line 1 column 2"},
      {R"({"None": null, "Solid": 1})", "expected value at line 1 column 13"},
      {R"({"Solid": 1)", "EOF while parsing an object at line 1 column 11"},
      {R"({3: 1})", "key must be a string at line 1 column 2"},
      {R"("none")", "unknown variant `none`, expected one of `None`, `Solid`, `Pattern`, `Shade` "
                    "at line 1 column 6"},
      {R"({"None": {}})", "invalid type: map, expected unit at line 1 column 9"},
      {R"("Solid")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
      {R"("Pattern")", "invalid type: unit variant, expected struct variant at line 1 column 9"},
      {R"({"Pattern": 5})", "invalid type: integer `5`, expected struct Pattern at line 1 column 13"},
      {R"({"Pattern": {"name": "a",
                       "name": "b"}})",
       "duplicate field `name` at line 2 column 29"},
      {R"({"Pattern": ["p", 1, 2]})", "trailing characters at line 1 column 22"},
      {R"({"Shade": [1]})", "invalid length 1, expected struct Common with 2 elements at line 1 "
                            "column 13"},
  };
  for (const auto& [json, error] : cases) {
    auto r = from_text<fx::Paint, StreamPaintCodec>(json);
    EXPECT_EQ(r.ok() ? std::string() : r.error().text(), error) << json;
  }
  // Struct content in declared order, not key order; the value form is unchanged.
  fx::Paint p;
  p.value = fx::Paint::Pattern{"z", 0.5f};
  std::string out;
  write_json_compact<fx::Paint, StreamPaintCodec>(p, out);
  EXPECT_EQ(out, R"({"Pattern":{"name":"z","scale":0.5}})");
  EXPECT_EQ(to_string(StreamPaintCodec::to_value(p)), R"({"Pattern":{"name":"z","scale":0.5}})");
  p.value = fx::Paint::Shade{{0.25f, false}};
  out.clear();
  write_json_compact<fx::Paint, StreamPaintCodec>(p, out);
  EXPECT_EQ(out, R"({"Shade":{"opacity":0.25,"on":false}})");
  p.value = fx::Paint::None{};
  out.clear();
  write_json_compact<fx::Paint, StreamPaintCodec>(p, out);
  EXPECT_EQ(out, R"("None")");
}

TEST(JsonWriter, MarksNonFiniteNumbers) {
  std::string out;
  Writer w(out);
  w.begin_array();
  w.f32(1.5f);
  w.f64(2.0);
  EXPECT_FALSE(w.wrote_non_finite());
  w.f64(std::numeric_limits<double>::infinity());
  w.end_array();
  EXPECT_TRUE(w.wrote_non_finite());
  EXPECT_EQ(out, "[1.5,2.0,null]");
}
