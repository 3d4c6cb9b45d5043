#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "doc/record_codecs.h"
#include "format/manifest/manifest_text.h"
#include "json/error.h"
#include "json/record.h"
#include "json/variant.h"

using namespace av;
using format::manifest_check_finite;
using format::manifest_write;

namespace {

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A small record family shaped like the manifest's: nested records, lists,
// fixed arrays, a text-keyed map, an internally tagged and an externally
// tagged enumeration.
struct Inner {
  float f = 0;
  std::vector<std::array<double, 2>> points;
  friend bool operator==(const Inner&, const Inner&) = default;
};
struct Outer {
  std::uint32_t a = 1;
  std::vector<std::int32_t> b;
  double opacity = 1;
  double fill_opacity = 1;
  std::vector<Inner> items;
  std::map<std::string, json::Value> attrs;
  std::map<std::string, double> floats;
  std::optional<doc::LiveShape> live;
  std::vector<doc::Effect> effects;
  friend bool operator==(const Outer&, const Outer&) = default;
};

inline constexpr auto kInnerRecord =
    json::record<Inner>("Inner", json::required("f", &Inner::f),
                        json::required("points", &Inner::points));
inline constexpr auto kOuterRecord = json::record<Outer>(
    "Outer", json::required("a", &Outer::a), json::required("b", &Outer::b),
    json::required("opacity", &Outer::opacity), json::required("fill_opacity", &Outer::fill_opacity),
    json::required("items", &Outer::items), json::required("attrs", &Outer::attrs),
    json::required("floats", &Outer::floats), json::optional("live", &Outer::live),
    json::required<json::ListOf<doc::Effect, json::StreamVariantCodec<json::kEffectVariant>>>(
        "effects", &Outer::effects));

}  // namespace

template <>
struct av::json::Codec<Inner> : av::json::RecordCodec<kInnerRecord> {};
template <>
struct av::json::Codec<Outer> : av::json::RecordCodec<kOuterRecord> {};

namespace {

template <typename T>
std::string text_of(const T& x) {
  std::string out;
  manifest_write(x, out);
  return out;
}

std::string path_of(const Outer& o) {
  const format::FiniteCheck c = manifest_check_finite(o);
  return c.ok() ? std::string("<finite>") : c.error().path;
}

}  // namespace

TEST(ManifestText, ContainersSeparatorsAndIndent) {
  Outer o;
  o.b = {-5};
  o.items = {Inner{0.5f, {}}};
  const std::string expected =
      "{\n"
      "  \"a\": 1,\n"
      "  \"b\": [\n"
      "    -5\n"
      "  ],\n"
      "  \"opacity\": 1.0,\n"
      "  \"fill_opacity\": 1.0,\n"
      "  \"items\": [\n"
      "    {\n"
      "      \"f\": 0.5,\n"
      "      \"points\": []\n"
      "    }\n"
      "  ],\n"
      "  \"attrs\": {},\n"
      "  \"floats\": {},\n"
      "  \"live\": null,\n"
      "  \"effects\": []\n"
      "}";
  EXPECT_EQ(text_of(o), expected);
}

TEST(ManifestText, StringEscapes) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"a\"b\\c\td\x01", "\"a\\\"b\\\\c\\td\\u0001\""},
      {"\b\f\n\r\x1f", "\"\\b\\f\\n\\r\\u001f\""},
      {"/\x7f\xc3\xa9", "\"/\x7f\xc3\xa9\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.in), c.out) << c.out;
}

TEST(ManifestText, NumberForms) {
  const struct {
    float v;
    const char* text;
  } f32_cases[] = {
      {1.0f, "1.0"},           {0.1f, "0.1"},   {1e12f, "1000000000000.0"}, {1e13f, "1e+13"},
      {1e-6f, "0.000001"},     {1e-7f, "1e-7"}, {-0.0f, "-0.0"},           {0.0f, "0.0"},
      {3.4028235e38f, "3.4028235e+38"},          {kNanF, "null"},
  };
  for (const auto& c : f32_cases) EXPECT_EQ(text_of(c.v), c.text) << c.text;
  const struct {
    double v;
    const char* text;
  } f64_cases[] = {
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {12.5, "12.5"},
      {0.001234, "0.001234"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {kInf, "null"},
  };
  for (const auto& c : f64_cases) EXPECT_EQ(text_of(c.v), c.text) << c.text;
  EXPECT_EQ(text_of(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(text_of(std::int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(text_of(std::uint8_t{0}), "0");
}

TEST(ManifestText, ErrorDescriptionsKeepTheirOwnFloatForm) {
  // The manifest signs its exponents; the reader's error texts do not.
  EXPECT_EQ(json::describe_f64(1e300), "floating point `1e300`");
  EXPECT_EQ(text_of(1e300), "1e+300");
  EXPECT_EQ(json::describe_f64(2.0), "floating point `2.0`");
}

TEST(ManifestFiniteGuard, PathsOfTheFirstNonFiniteValue) {
  Outer base;
  base.items = {Inner{}, Inner{1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}}};
  base.live = doc::LiveShape{doc::LiveShape::Line{}};
  doc::Shadow shadow;
  base.effects = {doc::Effect{doc::Effect::DropShadow{shadow}},
                  doc::Effect{doc::Effect::InnerShadow{shadow}}};
  base.floats = {{"plain", 1.0}, {"q\"uote", 2.0}, {"z\"", 3.0}};
  EXPECT_EQ(path_of(base), "<finite>");

  const struct {
    const char* what;
    void (*poison)(Outer&);
    const char* path;
  } cases[] = {
      {"scalar", [](Outer& o) { o.opacity = kNan; }, "opacity"},
      {"first of two", [](Outer& o) { o.opacity = o.fill_opacity = kInf; }, "opacity"},
      {"second", [](Outer& o) { o.fill_opacity = -kInf; }, "fill_opacity"},
      {"list element", [](Outer& o) { o.items[1].f = kNanF; }, "items[1].f"},
      {"nested arrays", [](Outer& o) { o.items[1].points[4][1] = kNan; }, "items[1].points[4][1]"},
      {"map key", [](Outer& o) { o.floats["plain"] = kNan; }, "floats.plain"},
      {"escaped quote in key", [](Outer& o) { o.floats["q\"uote"] = kNan; }, "floats.q\\\"uote"},
      {"quote at the end", [](Outer& o) { o.floats["z\""] = kNan; }, "floats.z\\"},
      {"internally tagged: no segment",
       [](Outer& o) { std::get<doc::LiveShape::Line>(o.live->shape).weight = kInf; }, "live.weight"},
      {"fixed array in a tagged record",
       [](Outer& o) { std::get<doc::LiveShape::Line>(o.live->shape).to[1] = kNan; }, "live.to[1]"},
      {"externally tagged: variant segment",
       [](Outer& o) { std::get<doc::Effect::InnerShadow>(o.effects[1].fx).angle = kNanF; },
       "effects[1].InnerShadow.angle"},
      {"record inside a variant",
       [](Outer& o) { std::get<doc::Effect::DropShadow>(o.effects[0].fx).common.opacity = kNanF; },
       "effects[0].DropShadow.common.opacity"},
      {"written order wins over later values",
       [](Outer& o) {
         o.items[0].f = kNanF;
         o.opacity = kNan;
       },
       "opacity"},
  };
  for (const auto& c : cases) {
    Outer o = base;
    c.poison(o);
    EXPECT_EQ(path_of(o), c.path) << c.what;
  }
}

TEST(ManifestFiniteGuard, OnlyNanAndInfinitiesFail) {
  const double pass64[] = {-0.0, 5e-324, 1e308, 7.5, std::numeric_limits<double>::max()};
  for (double v : pass64) EXPECT_TRUE(manifest_check_finite(v).ok()) << v;
  const float pass32[] = {-0.0f, 1e-45f, 3.4028235e38f};
  for (float v : pass32) EXPECT_TRUE(manifest_check_finite(v).ok()) << v;
  EXPECT_FALSE(manifest_check_finite(-std::numeric_limits<float>::infinity()).ok());
  // A value at the root has an empty path.
  EXPECT_EQ(manifest_check_finite(kNan).error().path, "");
  // Absent optional values hold nothing to test.
  EXPECT_TRUE(manifest_check_finite(std::optional<double>{}).ok());
}

TEST(ManifestNesting, LimitCountedOverRawBytes) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  EXPECT_FALSE(format::manifest_nesting_exceeds(nested(367)));
  EXPECT_TRUE(format::manifest_nesting_exceeds(nested(368)));
  // Refused before parsing: the rest need not be JSON.
  EXPECT_TRUE(format::manifest_nesting_exceeds(std::string(368, '{') + "garbage"));
  // Brackets inside strings never count, also after an escaped quote.
  const std::string in_string = "[\"" + std::string(400, '[') + "\\\"" + std::string(400, '{') + "\"]";
  EXPECT_FALSE(format::manifest_nesting_exceeds(in_string));
  // A stray closing bracket does not lower the count below zero.
  EXPECT_TRUE(format::manifest_nesting_exceeds("]" + std::string(368, '[')));
  EXPECT_FALSE(format::manifest_nesting_exceeds("]]]" + nested(367)));

  // What the scan lets through, the parser reads whatever its depth.
  EXPECT_TRUE(format::parse_manifest_json(nested(367)).ok());
  const auto bad = format::parse_manifest_json("]");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "expected value at line 1 column 1");
}

TEST(ManifestText, WriteReadWriteIsStable) {
  Outer o;
  o.b = {1, -2, 3};
  o.opacity = 0.1;
  o.items = {Inner{0.1f, {{1.5, -2.25}}}};
  o.attrs = {{"k", json::Value(1.5)}, {"list", json::Value(json::Array{json::Value(1)})}};
  o.floats = {{"x", 1e16}};
  o.live = doc::LiveShape{doc::LiveShape::Polygon{{1, 2, 3, 4}, 6, 0.5}};
  o.effects = {doc::Effect{doc::Effect::DropShadow{}}};
  const std::string first = text_of(o);
  auto v = format::parse_manifest_json(first);
  ASSERT_TRUE(v.ok()) << v.error().text();
  auto back = format::manifest_read<Outer>(std::move(v).value());
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back.value(), o);
  EXPECT_EQ(text_of(back.value()), first);
}
