#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "json/number.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

using namespace av::json;

namespace {

std::string f64_text(double v, ExponentSign s = ExponentSign::OnlyMinus) {
  char buf[kNumberBufferSize];
  return std::string(buf, format_f64(v, buf, s));
}
std::string f32_text(float v, ExponentSign s = ExponentSign::OnlyMinus) {
  char buf[kNumberBufferSize];
  return std::string(buf, format_f32(v, buf, s));
}

}  // namespace

TEST(JsonNumberText, Float64Forms) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.0, "-2.0"},
      {100.0, "100.0"},
      {1.5, "1.5"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.001234, "0.001234"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1.5e15, "1500000000000000.0"},
      {1e16, "1e16"},
      {1.25e17, "1.25e17"},
      {1e300, "1e300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {123456789.125, "123456789.125"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f64_text(c.v), c.text) << c.text;
  EXPECT_EQ(f64_text(1e16, ExponentSign::Always), "1e+16");
  EXPECT_EQ(f64_text(1.5e-7, ExponentSign::Always), "1.5e-7");
}

TEST(JsonNumberText, Float32FormsAreShortestOfTheirOwnWidth) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "0.1"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {0.25f, "0.25"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {3.4028235e38f, "3.4028235e38"},
      {16777217.0f, "16777216.0"},
      {16777218.0f, "16777218.0"},
      {1e11f, "100000000000.0"},  // the float is 99999997952
      {123456.0f, "123456.0"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f32_text(c.v), c.text) << c.text;
  EXPECT_EQ(f32_text(1e13f, ExponentSign::Always), "1e+13");
}

TEST(JsonNumberText, ShortestTextReadsBack) {
  // Random bit patterns: the text must read back to the same double.
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    double d;
    std::memcpy(&d, &s, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string t = f64_text(d);
    auto r = parse(t);
    ASSERT_TRUE(r.ok()) << t;
    ASSERT_TRUE(r->is_f64()) << t;
    ASSERT_EQ(r->as_f64(), d) << t;
    ASSERT_EQ(std::signbit(r->as_f64()), std::signbit(d)) << t;
  }
}

// Our digits are exactly the shortest digits std::to_chars finds, for both
// widths, whole numbers included.
TEST(JsonNumberText, SameDigitsAsShortestToChars) {
  std::uint64_t s = 0x243F6A8885A308D3ull;
  auto digits_of = [](const std::string& t) {
    std::string d;
    bool in_exp = false;
    for (char c : t) {
      if (c == 'e') in_exp = true;
      if (!in_exp && c >= '0' && c <= '9') d += c;
    }
    // Without leading and trailing zeros.
    const auto b = d.find_first_not_of('0');
    if (b == std::string::npos) return std::string("0");
    d = d.substr(b);
    return d.substr(0, d.find_last_not_of('0') + 1);
  };
  for (int i = 0; i < 20000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    double d;
    std::memcpy(&d, &s, sizeof d);
    if (i % 3 == 0) d = static_cast<double>(s % 100000000000000ull);  // whole numbers
    const float f = i % 3 == 1 ? static_cast<float>(s % 30000000) : static_cast<float>(d);
    if (std::isfinite(d)) {
      char ref[64];
      const auto r = std::to_chars(ref, ref + 64, d, std::chars_format::scientific);
      ASSERT_EQ(digits_of(f64_text(d)), digits_of(std::string(ref, r.ptr))) << f64_text(d);
    }
    if (std::isfinite(f)) {
      char ref[64];
      const auto r = std::to_chars(ref, ref + 64, f, std::chars_format::scientific);
      ASSERT_EQ(digits_of(f32_text(f)), digits_of(std::string(ref, r.ptr))) << f32_text(f);
      float back = 0;
      const std::string t = f32_text(f);
      std::from_chars(t.data(), t.data() + t.size(), back);
      ASSERT_EQ(back, f) << t;
    }
  }
}

TEST(JsonWriter, CompactAndPretty) {
  Object o;
  o.insert_or_assign("b", Value(Array{}));
  o.insert_or_assign("a", Value(1u));
  const Value v(o);
  EXPECT_EQ(to_string(v), "{\"a\":1,\"b\":[]}");
  EXPECT_EQ(to_string(v, Style::Pretty), "{\n  \"a\": 1,\n  \"b\": []\n}");

  Object nested;
  nested.insert_or_assign("list",
                          Value(Array{Value(1.5), Value(std::int64_t{-3}), Value(Object{})}));
  nested.insert_or_assign("name", "x");
  EXPECT_EQ(to_string(Value(nested), Style::Pretty),
            "{\n"
            "  \"list\": [\n"
            "    1.5,\n"
            "    -3,\n"
            "    {}\n"
            "  ],\n"
            "  \"name\": \"x\"\n"
            "}");
  EXPECT_EQ(to_string(Value(Array{}), Style::Pretty), "[]");
  EXPECT_EQ(to_string(Value(Array{Value(Array{})}), Style::Pretty), "[\n  []\n]");
  EXPECT_EQ(to_string(Value(Object{}), Style::Pretty), "{}");
  EXPECT_EQ(to_string(Value()), "null");
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"/\x7f", "\"/\x7f\""},
      {"\t\xC3\xA9", "\"\\t\xC3\xA9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(Value(c.in)), c.out);
}

TEST(JsonWriter, MembersInCallOrderWhenWrittenDirectly) {
  std::string out;
  Writer w(out, Style::Compact);
  w.begin_object();
  w.key("jitter");
  w.f32(0.25f);
  w.key("control");
  w.string("off");
  w.key("fadeSteps");
  w.u64(25);
  w.key("minimum");
  w.f32(0.0f);
  w.key("tint");
  w.begin_array();
  w.f32(std::numeric_limits<float>::quiet_NaN());
  w.f64(2.0);
  w.end_array();
  w.end_object();
  EXPECT_EQ(out,
            "{\"jitter\":0.25,\"control\":\"off\",\"fadeSteps\":25,\"minimum\":0.0,"
            "\"tint\":[null,2.0]}");
}

TEST(JsonWriter, ExponentSignReachesNestedValues) {
  std::string out;
  Writer w(out, Style::Compact, ExponentSign::Always);
  w.begin_array();
  w.f64(1e20);
  w.value(Value(Array{Value(2e-7), Value(Object{{"k", 3e30}})}));
  w.f32(1e13f);
  w.end_array();
  EXPECT_EQ(out, R"([1e+20,[2e-7,{"k":3e+30}],1e+13])");
}

TEST(JsonWriter, RoundTripThroughText) {
  const char* text =
      "{\"a\":[1,-2,3.5,1e300,\"s\\n\",true,false,null],\"b\":{\"c\":{}},\"d\":"
      "18446744073709551615}";
  auto r = parse(text);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(to_string(*r), text);
  std::string pretty;
  write_json_pretty(*r, pretty);
  auto back = parse(pretty);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, *r);
}

TEST(JsonWriter, MapAppendLetsAddedWin) {
  Object target{{"a", 1u}, {"c", 3u}};
  Object added{{"b", 2u}, {"c", "new"}};
  json_map_append(target, std::move(added));
  EXPECT_EQ(to_string(Value(target)), "{\"a\":1,\"b\":2,\"c\":\"new\"}");
}

TEST(BoundedCompactWriter, WritesWithinTheLimitOrNothing) {
  const Value v(Object{{"a", Value(std::string(100, 'x'))}, {"b", 1.5}});
  const std::string text = to_string(v);
  std::string out = "pre";
  EXPECT_TRUE(write_json_compact_within(v, 3 + text.size(), out));
  EXPECT_EQ(out, "pre" + text);
  std::string shorter = "pre";
  EXPECT_FALSE(write_json_compact_within(v, 2 + text.size(), shorter));
  EXPECT_EQ(shorter, "pre");
  // A value far beyond the limit is refused without being written whole.
  const Value big(Array(1000, Value(std::string(1000, 'y'))));
  std::string small;
  EXPECT_FALSE(write_json_compact_within(big, 4096, small));
  EXPECT_TRUE(small.empty());
  EXPECT_LT(small.capacity(), 65536u);
  // A number whose text ends right at the limit.
  std::string n;
  EXPECT_TRUE(write_json_compact_within(Value(12345), 5, n));
  EXPECT_EQ(n, "12345");
  std::string m;
  EXPECT_FALSE(write_json_compact_within(Value(123456), 5, m));
}
