#include "text/engine_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace av::text {
namespace {

using namespace std::string_literals;

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string str(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

EngineValue parse_ok(std::string_view s) {
  auto r = engine_data_parse(bytes(s));
  EXPECT_TRUE(r.ok()) << s << ": " << (r.ok() ? "" : r.error().text());
  return r.ok() ? std::move(r).value() : EngineValue{};
}

TEST(EngineData, ErrorTextsAndOffsets) {
  std::string deep66(66, '[');
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end at byte 0"},
      {" \n\t\r", "unexpected end at byte 4"},
      {"<< 1 >>", "expected key at byte 3"},
      {"<< /A 1", "unterminated dictionary at byte 7"},
      {"[ 1 2", "unterminated array at byte 5"},
      {"(abc", "unterminated string at byte 4"},
      {"(ab\\", "unterminated string at byte 5"},  // the final backslash skips one more
      {">>", "unexpected byte at byte 1"},
      {"<", "unexpected byte at byte 1"},
      {"1.2.3", "bad number at byte 5"},
      {"abc", "bad token at byte 3"},
      {"none", "bad number at byte 4"},
      {"\xFF", "unexpected byte at byte 2"},
      {"<< /A [ 1 bad ] >>", "bad token at byte 13"},
      {deep66, "nesting too deep at byte 65"},
  };
  for (const auto& [input, text] : cases) {
    const auto r = engine_data_parse(bytes(input));
    ASSERT_FALSE(r.ok()) << input;
    EXPECT_EQ(r.error().text(), text) << input;
  }
  EXPECT_TRUE(engine_data_parse(bytes(std::string(65, '[') + std::string(65, ']'))).ok());
}

TEST(EngineData, Tokens) {
  using V = EngineValue;
  const std::pair<std::string, EngineValue> cases[] = {
      {"true", V{true}},
      {"false", V{false}},
      {"-12", V{std::int64_t{-12}}},
      {"+7", V{std::int64_t{7}}},
      {"99999999999999999999", V{1e20}},
      {".5", V{0.5}},
      {"1e3", V{1000.0}},
      {"-Infinity", V{-INFINITY}},
      {"/A", V{V::Name{"A"}}},
      {"/ ", V{V::Name{""}}},
      {"/\xC3\xA9t\xFF", V{V::Name{"\xC3\xA9t\xEF\xBF\xBD"}}},
      {"(a\\)b)", V{V::String{"a)b"}}},
      {"(\\n()", V{V::String{"n("}}},
      {"(\xFE\xFF\xD8\x00)"s, V{V::String{"\xEF\xBF\xBD"}}},
      {"(\xFE\xFF\x00\x78\x00)"s, V{V::String{"x"}}},  // a trailing odd byte is ignored
      {"(\xE9)", V{V::String{"\xC3\xA9"}}},            // Latin-1
      {"()", V{V::String{""}}},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(parse_ok(input), want) << input;
  const auto nan = parse_ok("NaN");
  ASSERT_TRUE(std::holds_alternative<double>(nan.v));
  EXPECT_TRUE(std::isnan(std::get<double>(nan.v)));
}

TEST(EngineData, WritesTheParsedDictionaryBack) {
  const EngineValue v = parse_ok("\n\n<< /A 1 /B [ 1 2.5 (x) ] >> trailing");
  const auto* d = std::get_if<EngineValue::Dict>(&v.v);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->entries.size(), 2u);
  std::vector<std::uint8_t> out;
  engine_data_write(v, 0, out);
  EXPECT_EQ(str(out), "<<\n\t/A 1\n\t/B [ 1 2.5 (\xFE\xFF\x00\x78) ]\n>>"s);
  const auto text = engine_data_to_text(v);
  EXPECT_EQ(engine_data_parse(text).value(), v);
}

TEST(EngineData, NestedLayoutAndRoundTrip) {
  const EngineValue v = parse_ok(
      "<< /EngineDict << /Editor << /Text (hi\\)) >> >> /Runs [ << /L 3 >> << /L [ ] >> ] "
      "/Empty [ ] /N /Name /R -0.25 /Rep 1 /Rep 2 >>");
  const auto text = str(engine_data_to_text(v));
  EXPECT_TRUE(text.starts_with("\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (")) << text;
  EXPECT_NE(text.find("\t/Runs\n\t[\n\t<<\n\t\t/L 3\n\t>>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/Empty [ ]\n"), std::string::npos);
  EXPECT_NE(text.find("/R -.25\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with(">>\n"));
  EXPECT_EQ(engine_data_parse(bytes(text)).value(), v);
  EXPECT_EQ(v.find("Rep")->v, EngineValue{std::int64_t{1}}.v);  // the first of repeated keys
}

TEST(EngineData, RealForms) {
  const std::pair<double, const char*> cases[] = {
      {0.5, ".5"},         {-0.5, "-.5"},   {2.0, "2.0"},      {0.000004, "0.0"},
      {-0.0, "-0.0"},      {12.5, "12.5"},  {1.234567, "1.23457"}, {5.000001, "5."},
      {1e20, "100000000000000000000."},     {1e15, "1000000000000000."},
      {NAN, "0.0"},        {INFINITY, "0.0"}, {-INFINITY, "0.0"}, {0.00001, ".00001"},
      {-3.0, "-3.0"},
  };
  for (const auto& [r, want] : cases) {
    std::vector<std::uint8_t> out;
    engine_data_write(EngineValue{r}, 0, out);
    EXPECT_EQ(str(out), want) << r;
  }
}

TEST(EngineData, DictBodyFontNamesAndSheetParents) {
  const auto body = engine_data_parse_dict_body(bytes("/A 1 /B (x)"));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->size(), 2u);
  EXPECT_EQ(engine_data_parse_dict_body(bytes("/A 1 >> /B 2"))->size(), 1u);  // after an early close: lost
  EXPECT_FALSE(engine_data_parse_dict_body(bytes("/A")));

  const EngineValue fonts = parse_ok("[ << /Name (Arial) >> << /Name /Sym >> << /Name 3 >> 4 << /X 1 >> ]");
  EXPECT_EQ(engine_data_font_names(&fonts), (std::vector<std::string>{"Arial", "Sym", "", "", ""}));
  EXPECT_TRUE(engine_data_font_names(nullptr).empty());

  const std::vector<std::string> names = {"Normal", "Bold", "Own"};
  struct Case {
    const char* dict;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"<< /Parent 1 >>", 1},   {"<< /Parent 2 /Name (Normal) >>", std::nullopt},  // itself
      {"<< /Parent 1.9 >>", 1}, {"<< /Parent -1 >>", std::nullopt},
      {"<< /Parent 3 >>", std::nullopt}, {"<< /Parent (x) /Name (Bold) >>", 1},
      {"<< /Name /Normal >>", 0}, {"<< /Name (Own) >>", std::nullopt},
      {"<< /Name (Other) >>", std::nullopt}, {"[ ]", std::nullopt},
  };
  for (const auto& c : cases) {
    const EngineValue v = parse_ok(c.dict);
    EXPECT_EQ(engine_data_sheet_parent(&v, names, 3, 2), c.want) << c.dict;
  }
  EXPECT_EQ(engine_data_sheet_parent(nullptr, names, 3, 0), std::nullopt);
}

}  // namespace
}  // namespace av::text
