#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "json/reader.h"
#include "json/writer.h"

using namespace av::json;

namespace {

std::string parse_error(std::string_view text, ReadOptions options = {}) {
  auto r = parse(text, options);
  if (r.ok()) return "<ok>";
  return r.error().text();
}

struct SyntaxCase {
  std::string text;
  std::string error;
};

}  // namespace

// Every syntax error text with its position: line from 1, column = bytes of
// the line consumed up to the error (the offending byte included where the
// reader only looked at it).
TEST(JsonReader, SyntaxErrorsAndPositions) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"nulx", "expected ident at line 1 column 4"},
      {"trUe", "expected ident at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},  // no BOM skipping
      {"'a'", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"[1] // c", "trailing characters at line 1 column 5"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12x4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ea", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[1e99999999999999999999]", "number out of range at line 1 column 23"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},      // overlong
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},  // surrogate
      {"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]x", "trailing characters at line 1 column 4"},
      {"{\n  \"a\": 1\n}\n x", "trailing characters at line 4 column 2"},
      {"{\n  \"a\": tru\n}", "expected ident at line 3 column 0"},
      {"{\n  \"a\": trx\n}", "expected ident at line 2 column 10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), c.error) << "text: " << c.text;
  }
}

TEST(JsonReader, NestingLimit) {
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok).ok());
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string deep_obj;
  for (int i = 0; i < 128; ++i) deep_obj += "{\"a\":";
  EXPECT_EQ(parse_error(deep_obj), "recursion limit exceeded at line 1 column 636");
  // A caller may allow more (the manifest checks its own bound first).
  const std::string d367 = std::string(367, '[') + std::string(367, ']');
  EXPECT_TRUE(parse(d367, ReadOptions{367}).ok());
  // Hostile depth fails cleanly, never by running out of stack.
  EXPECT_EQ(parse_error(std::string(1000000, '[')),
            "recursion limit exceeded at line 1 column 128");
  EXPECT_THROW(TextReader("", ReadOptions{kMaxDepthCeiling + 1}), av::core::ContractViolation);
}

TEST(JsonReader, NumberKinds) {
  struct Case {
    const char* text;
    Value expected;
  };
  const Case cases[] = {
      {"0", Value(std::uint64_t{0})},
      {"42", Value(42u)},
      {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
      {"-1", Value(std::int64_t{-1})},
      {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
      // Integers beyond both integer kinds become floats.
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"123456789012345678901234567890", Value(1.2345678901234568e29)},
      {"1.0", Value(1.0)},
      {"1e2", Value(100.0)},
      {"1E+2", Value(100.0)},
      {"2.5", Value(2.5)},
      {"-2.5e-3", Value(-0.0025)},
      {"0.1", Value(0.1)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"5e-324", Value(5e-324)},
      {"1e-400", Value(0.0)},
      {"0e99999999999999999999", Value(0.0)},
      {"1e-99999999999999999999", Value(0.0)},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().text();
    EXPECT_EQ(*r, c.expected) << c.text;
    EXPECT_EQ(r->is_number() ? int(r->number_kind()) : -1, int(c.expected.number_kind())) << c.text;
  }
  // -0 is the float -0.0, not an integer.
  auto neg_zero = parse("-0");
  ASSERT_TRUE(neg_zero.ok());
  EXPECT_TRUE(neg_zero->is_f64());
  EXPECT_TRUE(std::signbit(neg_zero->as_f64()));
  auto neg_tiny = parse("-1e-400");
  ASSERT_TRUE(neg_tiny.ok());
  EXPECT_TRUE(std::signbit(neg_tiny->as_f64()));
  // Correct rounding of a long literal (halfway case needs all digits).
  auto halfway = parse("9007199254740993.000000000000000000001");
  ASSERT_TRUE(halfway.ok());
  EXPECT_EQ(halfway->as_f64(), 9007199254740994.0);
}

TEST(JsonReader, ValuesAndObjects) {
  auto r = parse(" {\"b\": [true, false, null], \"a\": \"x\\ty\", \"A\": {}} ");
  ASSERT_TRUE(r.ok());
  const Object& o = r->as_object();
  ASSERT_EQ(o.size(), 3u);
  // Byte order: upper case before lower case.
  EXPECT_EQ(o.members()[0].key, "A");
  EXPECT_EQ(o.members()[1].key, "a");
  EXPECT_EQ(o.members()[2].key, "b");
  EXPECT_EQ(o.find("a")->as_string(), "x\ty");
  EXPECT_EQ(*o.find("b"), Value(Array{true, false, nullptr}));

  // A repeated key keeps its last value.
  auto dup = parse("{\"a\":1,\"b\":0,\"a\":2}");
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(to_string(*dup), "{\"a\":2,\"b\":0}");
}

TEST(JsonReader, StringsAndEscapes) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
      {"\"\\u00e9\\u20AC\"", "\xC3\xA9\xE2\x82\xAC"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},  // surrogate pair
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\x7f\"", "\x7f"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().text();
    EXPECT_EQ(r->as_string(), c.expected) << c.text;
  }
  // A long string crosses the word-at-a-time scan in every alignment.
  for (std::size_t n = 0; n < 40; ++n) {
    std::string body(n, 'a');
    body += "\xC3\xA9\\n";
    auto r = parse("\"" + body + "\"");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->as_string(), std::string(n, 'a') + "\xC3\xA9\n");
  }
}

TEST(JsonReader, HugeStringAndWideArray) {
  std::string big(4 << 20, 'x');
  auto r = parse("\"" + big + "\"");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->as_string().size(), big.size());
  std::string arr = "[";
  for (int i = 0; i < 100000; ++i) arr += i ? ",1" : "1";
  arr += "]";
  auto a = parse(arr);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->as_array().size(), 100000u);
}

TEST(JsonReader, SkipValueHandlesAnyDepthAndChecksSyntax) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  TextReader r(deep);
  EXPECT_TRUE(r.skip_value());
  EXPECT_TRUE(r.end());

  // Numbers that are skipped are not range-checked, but syntax is.
  TextReader big("{\"a\":[1e400,{\"b\":\"c\"}],\"d\":{}} ");
  EXPECT_TRUE(big.skip_value());
  EXPECT_TRUE(big.end());

  const SyntaxCase bad[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[[1] 2]", "expected `,` or `]` at line 1 column 6"},
      {"{\"a\":1 2}", "expected `,` or `}` at line 1 column 8"},
      {"{3}", "key must be a string at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
  };
  for (const auto& c : bad) {
    TextReader t(c.text);
    EXPECT_FALSE(t.skip_value()) << c.text;
    EXPECT_EQ(t.error().text(), c.error) << c.text;
  }
}
