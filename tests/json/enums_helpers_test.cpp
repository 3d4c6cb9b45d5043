#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.h"
#include "json/helpers.h"
#include "json/reader.h"
#include "sample_enums.h"

using namespace av::json;
using namespace av::json::test;

namespace {

Value parsed(std::string_view text) {
  auto r = parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? std::move(*r) : Value();
}

template <typename E>
std::string enum_error(std::string_view text) {
  auto r = enum_from_json_value<E>(parsed(text));
  return r.ok() ? std::string() : r.error().text();
}

// Writing then reading every variant gives it back, by its exact name.
template <typename E>
void round_trip_all(const std::vector<std::string_view>& expected_names) {
  ASSERT_EQ(EnumTraits<E>::names.size(), expected_names.size()) << expected_names[0];
  for (std::size_t i = 0; i < expected_names.size(); ++i) {
    const E e = static_cast<E>(i);
    EXPECT_EQ(enum_name(e), expected_names[i]);
    EXPECT_EQ(enum_from_name<E>(expected_names[i]), e);
    const Value v = to_value(e);
    EXPECT_EQ(v, Value(std::string(expected_names[i])));
    auto back = enum_from_json_value<E>(v);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, e);
    std::string text;
    write_json_compact(e, text);
    auto from_text_back = from_text<E>(text);
    ASSERT_TRUE(from_text_back.ok());
    EXPECT_EQ(*from_text_back, e);
  }
}

}  // namespace

TEST(JsonEnums, NamesInDeclarationOrderRoundTrip) {
  round_trip_all<LightKind>({"spot", "point", "infinite"});
  round_trip_all<LiquifyTool>({"forwardWarp", "reconstruct", "smooth", "twirlCw", "twirlCcw",
                               "pucker", "bloat", "pushLeft", "freeze", "thaw", "lassoMask",
                               "reconstructAll", "freezeAll", "thawAll", "invertFreeze"});
  round_trip_all<FlameType>({"oneFlameAlongPath", "multipleFlamesAlongPath",
                             "multipleFlamesPathDirections", "multipleFlamesVariousLength",
                             "candleLight", "multipleFlamesOneDirection"});
  round_trip_all<FlameStyle>({"normal", "violent", "flat"});
  round_trip_all<FlameShape>({"parallel", "toCenter", "spread", "oval", "pointed"});
  round_trip_all<ConstraintOrientation>({"free", "horizontal", "vertical"});
  round_trip_all<WideAngleModel>({"auto", "fisheye", "perspective", "fullSpherical"});
  round_trip_all<WarpStyle>({"none", "custom", "arc", "arcLower", "arcUpper", "arch", "bulge",
                             "shellLower", "shellUpper", "flag", "wave", "fish", "rise", "fisheye",
                             "inflate", "squeeze", "twist"});
  round_trip_all<ColorSampling>({"continuous", "once", "backgroundSwatch"});
  round_trip_all<ColorLimits>({"discontiguous", "contiguous", "findEdges"});
  round_trip_all<ColorReplaceMode>({"hue", "saturation", "color", "luminosity"});
  EXPECT_EQ(static_cast<int>(WarpStyle::Twist), 16);
  // Outside the enumeration there is no name, and no name gives a value.
  EXPECT_EQ(enum_name(static_cast<LightKind>(3)), "");
  EXPECT_FALSE(enum_from_name<LightKind>("Spot").has_value());
}

TEST(JsonEnums, ReadingRules) {
  struct Case {
    std::string error;
    std::string got;
  };
  const Case cases[] = {
      {"unknown variant `Fisheye`, expected one of `auto`, `fisheye`, `perspective`, "
       "`fullSpherical`",
       enum_error<WideAngleModel>(R"("Fisheye")")},
      {"", enum_error<WideAngleModel>(R"("fisheye")")},
      {"", enum_error<LightKind>(R"({"spot":null})")},
      {"invalid type: integer `1`, expected unit", enum_error<LightKind>(R"({"spot":1})")},
      {"invalid type: map, expected unit", enum_error<LightKind>(R"({"spot":{}})")},
      {"invalid value: map, expected map with a single key",
       enum_error<LightKind>(R"({"spot":null,"point":null})")},
      {"invalid type: integer `0`, expected string or map", enum_error<LightKind>("0")},
      {"unknown variant ``, expected one of `spot`, `point`, `infinite`",
       enum_error<LightKind>(R"("")")},
      {"unknown variant ` spot`, expected one of `spot`, `point`, `infinite`",
       enum_error<LightKind>(R"(" spot")")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);

  auto sampling = enum_from_json_value<ColorSampling>(parsed(R"("backgroundSwatch")"));
  ASSERT_TRUE(sampling.ok());
  EXPECT_EQ(*sampling, ColorSampling::BackgroundSwatch);
  auto limits = enum_from_json_value<ColorLimits>(parsed(R"({"findEdges":null})"));
  ASSERT_TRUE(limits.ok());
  EXPECT_EQ(*limits, ColorLimits::FindEdges);
}

TEST(JsonEnums, UnitVariantExpectation) {
  // The attributes of text styles name the payload they refuse "unit variant".
  using StyleCodec = EnumCodec<LightKind, UnitText::UnitVariant>;
  auto r = from_value<LightKind, StyleCodec>(parsed(R"({"spot":1})"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "invalid type: integer `1`, expected unit variant");
  auto t = from_text<LightKind, StyleCodec>(R"({"spot":[]})");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().text(), "invalid type: sequence, expected unit variant at line 1 column 8");
  EXPECT_TRUE((from_text<LightKind, StyleCodec>(R"({"point":null})")).ok());
}

TEST(JsonEnums, VariantSteps) {
  EXPECT_EQ(*enum_from_variant<LightKind>("point", std::nullopt), LightKind::Point);
  EXPECT_EQ(*enum_from_variant<LiquifyTool>("invertFreeze", Value()), LiquifyTool::InvertFreeze);
  auto bad = enum_from_variant<LightKind>("spot", Value(1u));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "invalid type: integer `1`, expected unit");
  auto unknown = enum_from_variant<FlameShape>("Oval", std::nullopt);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().text(),
            "unknown variant `Oval`, expected one of `parallel`, `toCenter`, `spread`, `oval`, "
            "`pointed`");
  EXPECT_TRUE(enum_from_variant<WarpStyle>("arcLower", Value(Object{}), Source::Buffered).ok());
  EXPECT_FALSE(enum_from_variant<WarpStyle>("arcLower", Value(Object{})).ok());
}

TEST(JsonHelpers, ValueBuilders) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(to_string(json_array_from_f32_slice(std::vector<float>{0.1f, nan, 2.0f})),
            "[0.10000000149011612,null,2.0]");
  EXPECT_EQ(to_string(json_array_from_f32_pairs(std::vector<std::array<float, 2>>{{nan, 2.0f}})),
            "[[null,2.0]]");
  const auto pairs = json_array_from_i32_pairs(std::vector<std::array<std::int32_t, 2>>{{-3, 4}});
  EXPECT_TRUE(pairs.as_array()[0].as_array()[0].is_i64());
  EXPECT_TRUE(pairs.as_array()[0].as_array()[1].is_u64());
  EXPECT_EQ(json_opt_string_value(std::nullopt), Value());
  EXPECT_EQ(json_opt_string_value(std::string()), Value(""));
  EXPECT_EQ(to_string(json_array_from_u64_triples(
                std::vector<std::array<std::uint64_t, 3>>{{1, 2, 18446744073709551615ull}})),
            "[[1,2,18446744073709551615]]");
  EXPECT_EQ(to_string(json_object_from_string_map(StringMap{{"b", "2"}, {"a", "1"}})),
            R"({"a":"1","b":"2"})");
  EXPECT_EQ(to_string(json_array_from_f32_lists(std::vector<std::vector<float>>{{}, {1.5f}})),
            "[[],[1.5]]");
  EXPECT_EQ(to_string(json_array_from_strs(std::vector<std::string_view>{})), "[]");

  Object o;
  json_struct_field_opt_f32(o, "b", std::numeric_limits<float>::infinity());
  json_struct_field_opt_string(o, "a", std::nullopt);
  json_struct_field_f32x3(o, "c", {1.0f, nan, 0.5f});
  json_struct_field_quad(o, "d", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  json_struct_field_opt_value(o, "e", nullptr);
  json_map_serialize_value(o, "a", Value("replaced"));
  EXPECT_EQ(to_string(Value(o)),
            R"({"a":"replaced","b":null,"c":[1.0,null,0.5],"d":[[0.0,0.0],[1.0,0.0],[1.0,1.0],)"
            R"([0.0,1.0]],"e":null})");
}

TEST(JsonHelpers, ValueReaders) {
  EXPECT_EQ(*json_value_to_u32(parsed("4294967295")), 4294967295u);
  EXPECT_EQ(json_value_to_u32(parsed("5.0")).error().text(),
            "invalid type: floating point `5.0`, expected u32");
  EXPECT_EQ(json_value_to_u32(parsed("-5")).error().text(),
            "invalid value: integer `-5`, expected u32");
  EXPECT_EQ(json_value_to_f32x2(parsed("[1]")).error().text(),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ(json_value_to_f32_tuple2(parsed("[1]")).error().text(),
            "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(json_value_to_f32_tuple(parsed("null")).error().text(),
            "invalid type: null, expected an array of length 3");
  EXPECT_EQ(json_value_to_f32_tuple(parsed("[1,2,3,4]")).error().text(),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(json_value_to_f32x8(parsed("[1,2,3,4,5,6,7]")).error().text(),
            "invalid length 7, expected an array of length 8");
  EXPECT_EQ(json_value_to_f32_pair_vec(parsed("[[1,2],[3]]")).error().text(),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ(json_value_to_f32_pair_vec(parsed("[]"))->size(), 0u);
  EXPECT_EQ(json_value_to_string_vec(parsed("[\"a\",\"a\"]"))->size(), 2u);
  EXPECT_EQ(json_value_to_string_vec(parsed("{}")).error().text(),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(json_value_to_string_map(parsed("[]")).error().text(),
            "invalid type: sequence, expected a map");
  EXPECT_EQ(json_value_to_string_map(parsed(R"({"k":1})")).error().text(),
            "invalid type: integer `1`, expected a string");
}

TEST(JsonHelpers, SeqSteps) {
  Value list = parsed(R"([true, 3, null, "s", [1,2]])");
  SeqCursor s{list.as_array()};
  ValueCtx cx;
  bool b = false;
  float f = 0;
  std::optional<std::uint32_t> u;
  std::string str;
  std::pair<float, float> pair;
  EXPECT_EQ(json_seq_next_bool(s, b, cx), SeqStep::Read);
  EXPECT_TRUE(b);
  EXPECT_EQ(json_seq_next_f32(s, f, cx), SeqStep::Read);
  EXPECT_EQ(f, 3.0f);
  EXPECT_EQ(json_seq_next_opt_u32(s, u, cx), SeqStep::Read);
  EXPECT_FALSE(u.has_value());
  EXPECT_EQ(json_seq_next_string(s, str, cx), SeqStep::Read);
  EXPECT_EQ(json_seq_next_f32_pair(s, pair, cx), SeqStep::Read);
  EXPECT_EQ(json_seq_next_bool(s, b, cx), SeqStep::End);

  Value bad = parsed(R"([-1])");
  SeqCursor t{bad.as_array()};
  std::uint64_t n = 0;
  EXPECT_EQ(json_seq_next_u64(t, n, cx), SeqStep::Failed);
  EXPECT_EQ(cx.error.text(), "invalid value: integer `-1`, expected u64");
}

TEST(JsonHelpers, Texts) {
  EXPECT_EQ(str_take_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(str_take_chars("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(str_take_chars("abc", 0), "");
  EXPECT_EQ(str_take_chars("abc", 10), "abc");

  const std::vector<std::string> names = {"a", "b", "c", "b"};
  auto it = names.begin();
  auto [found, index] = string_slice_position(it, names.end(), "b");
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(*it, "c");
  auto [again, index2] = string_slice_position(it, names.end(), "b");
  EXPECT_TRUE(again);
  EXPECT_EQ(index2, 1u);
  auto [none, index3] = string_slice_position(it, names.end(), "b");
  EXPECT_FALSE(none);
  EXPECT_EQ(index3, 0u);
  EXPECT_TRUE(it == names.end());
}

TEST(JsonHelpers, NamedRecordFind) {
  struct Named {
    std::string name;
    std::optional<std::string> second;
  };
  std::vector<Named> items = {{"a", std::nullopt}, {"b", "x"}, {"b", std::nullopt}, {"c", "b"}};
  auto name = [](const Named& n) -> const std::string& { return n.name; };
  auto second = [](const Named& n) -> const std::optional<std::string>& { return n.second; };
  EXPECT_EQ(named_record_find(items, "b", name), &items[1]);  // the first of equal names
  EXPECT_EQ(named_record_find(items, "B", name), nullptr);    // bytes, not case-folded
  EXPECT_EQ(named_record_find(items, "x", name), nullptr);
  EXPECT_EQ(named_record_find(items, "x", name, second), &items[1]);
  EXPECT_EQ(named_record_find(items, "c", name, second), &items[3]);
  const std::vector<Named> none;
  EXPECT_EQ(named_record_find(none, "a", name), nullptr);
}

TEST(JsonHelpers, VisitMapKeepsTheLastOfRepeatedKeys) {
  TextReader r(R"({"b":[1,{"z":null}],"a":1,"a":-2.5})");
  Object o;
  ASSERT_TRUE(json_value_visit_map(r, o));
  EXPECT_TRUE(r.end());
  EXPECT_EQ(Value(o), parse(R"({"a":-2.5,"b":[1,{"z":null}]})").value());

  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case bad[] = {
      {"[1]", "invalid type: sequence, expected a map at line 1 column 0"},
      {R"({"a":tru})", "expected ident at line 1 column 9"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
  };
  for (const Case& c : bad) {
    TextReader br(c.text);
    Object out;
    EXPECT_FALSE(json_value_visit_map(br, out)) << c.text;
    EXPECT_EQ(br.error().text(), c.error) << c.text;
  }

  Object held = parse(R"({"k":[true],"a":"s"})").value().as_object();
  const Object copy = held;
  EXPECT_EQ(json_value_visit_map(std::move(held)), copy);
}

TEST(JsonErrors, VariantListsAndStructDescriptions) {
  constexpr std::array<std::string_view, 1> one = {"round"};
  EXPECT_EQ(unknown_variant("x", one).text(), "unknown variant `x`, expected `round`");
  EXPECT_EQ(unknown_variant("x", {}).text(), "unknown variant `x`, there are no variants");
  EXPECT_EQ(struct_len_expectation("Affine", 1), "struct Affine with 1 element");
  EXPECT_EQ(struct_len_expectation("Rect", 4), "struct Rect with 4 elements");
  EXPECT_EQ(in_sequence_expectation(1), "1 element in sequence");
  EXPECT_EQ(Error("m").text(), "m");
  EXPECT_EQ(Error("m", 3, 1).text(), "m at line 3 column 1");
}
