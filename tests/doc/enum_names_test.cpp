#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/fill.h"
#include "doc/path.h"
#include "doc/text_style.h"
#include "json/codec.h"

using namespace av::doc;
using av::json::Value;

namespace {

// The names of the JSON forms: writing then reading every variant gives it
// back by its exact name, from a value and from text.
template <typename E>
void round_trip_all(const std::vector<std::string_view>& expected_names) {
  ASSERT_EQ(av::json::EnumTraits<E>::names.size(), expected_names.size()) << expected_names[0];
  for (std::size_t i = 0; i < expected_names.size(); ++i) {
    const E e = static_cast<E>(i);
    EXPECT_EQ(av::json::enum_name(e), expected_names[i]);
    const Value v = av::json::to_value(e);
    EXPECT_EQ(v, Value(std::string(expected_names[i])));
    auto back = av::json::enum_from_json_value<E>(v);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, e);
    std::string text;
    av::json::write_json_compact(e, text);
    auto from_text_back = av::json::from_text<E>(text);
    ASSERT_TRUE(from_text_back.ok());
    EXPECT_EQ(*from_text_back, e);
  }
}

template <typename E>
std::string enum_error(std::string_view text) {
  auto r = av::json::enum_from_json_value<E>(av::json::parse(text).value());
  return r.ok() ? std::string() : r.error().text();
}

}  // namespace

TEST(DocEnumNames, NamesInDeclarationOrderRoundTrip) {
  round_trip_all<Caps>({"Normal", "SmallCaps", "AllCaps"});
  round_trip_all<Kerning>({"Metrics", "Optical", "Off"});
  round_trip_all<TextAlign>(
      {"Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"});
  round_trip_all<TextDirection>({"Auto", "Ltr", "Rtl"});
  round_trip_all<GradientStyle>({"Linear", "Radial", "Angle", "Reflected", "Diamond"});
  round_trip_all<PathOp>({"Combine", "Subtract", "Intersect", "Exclude", "Join"});
  round_trip_all<FillRule>({"NonZero", "EvenOdd"});
}

TEST(DocEnumNames, ReadingRules) {
  EXPECT_EQ(enum_error<TextAlign>(R"("justifyAll")"),
            "unknown variant `justifyAll`, expected one of `Left`, `Center`, `Right`, "
            "`JustifyLeft`, `JustifyCenter`, `JustifyRight`, `JustifyAll`");
  EXPECT_EQ(enum_error<GradientStyle>(R"("linear")"),
            "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
            "`Diamond`");
  EXPECT_EQ(enum_error<FillRule>(R"("nonZero")"),
            "unknown variant `nonZero`, expected `NonZero` or `EvenOdd`");
  EXPECT_EQ(*av::json::enum_from_variant<FillRule>("EvenOdd", std::nullopt), FillRule::EvenOdd);
  EXPECT_EQ(*av::json::enum_from_variant<PathOp>("Join", std::nullopt), PathOp::Join);
}
