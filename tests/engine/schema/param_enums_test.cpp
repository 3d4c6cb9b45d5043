#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "doc/fill.h"
#include "doc/path.h"
#include "doc/text_style.h"
#include "engine/schema/param_enums.h"
#include "engine/schema/warp_records.h"
#include "schema_read_util.h"

using namespace av;
using namespace av::engine;
using namespace av::engine::test;
using namespace av::engine::test::reads;

namespace {

// Every name reads as its variant, as a text and as {"name": null}, and the
// variant writes back as the name.
template <typename E, typename C = json::Codec<E>>
void expect_names_round_trip(std::initializer_list<std::string_view> expected) {
  ASSERT_EQ(C::names().size(), expected.size());
  std::size_t i = 0;
  for (std::string_view name : expected) {
    const E e = static_cast<E>(i++);
    EXPECT_EQ(C::to_value(e), json::Value(name));
    EXPECT_EQ((read_ok<E, C>("\"" + std::string(name) + "\"")), e) << name;
    EXPECT_EQ((read_ok<E, C>("{\"" + std::string(name) + "\":null}")), e) << name;
  }
}

}  // namespace

TEST(ParamEnums, NamesInVariantOrderReadAndWriteBack) {
  expect_names_round_trip<LightKind>({"spot", "point", "infinite"});
  expect_names_round_trip<LiquifyTool>(
      {"forwardWarp", "reconstruct", "smooth", "twirlCw", "twirlCcw", "pucker", "bloat", "pushLeft",
       "freeze", "thaw", "lassoMask", "reconstructAll", "freezeAll", "thawAll", "invertFreeze"});
  expect_names_round_trip<FlameType>({"oneFlameAlongPath", "multipleFlamesAlongPath",
                                      "multipleFlamesPathDirections", "multipleFlamesVariousLength",
                                      "candleLight", "multipleFlamesOneDirection"});
  expect_names_round_trip<FlameStyle>({"normal", "violent", "flat"});
  expect_names_round_trip<FlameShape>({"parallel", "toCenter", "spread", "oval", "pointed"});
  expect_names_round_trip<ConstraintOrientation>({"free", "horizontal", "vertical"});
  expect_names_round_trip<WideAngleModel>({"auto", "fisheye", "perspective", "fullSpherical"});
  expect_names_round_trip<doc::WarpStyle, schema_codec::WarpStyleCodec>(
      {"none", "custom", "arc", "arcLower", "arcUpper", "arch", "bulge", "shellLower", "shellUpper",
       "flag", "wave", "fish", "rise", "fisheye", "inflate", "squeeze", "twist"});
  expect_names_round_trip<doc::Caps>({"Normal", "SmallCaps", "AllCaps"});
  expect_names_round_trip<doc::Kerning>({"Metrics", "Optical", "Off"});
  expect_names_round_trip<doc::TextAlign>(
      {"Left", "Center", "Right", "JustifyLeft", "JustifyCenter", "JustifyRight", "JustifyAll"});
  expect_names_round_trip<doc::TextDirection>({"Auto", "Ltr", "Rtl"});
  expect_names_round_trip<doc::GradientStyle>(
      {"Linear", "Radial", "Angle", "Reflected", "Diamond"});
  expect_names_round_trip<doc::PathOp>({"Combine", "Subtract", "Intersect", "Exclude", "Join"});
  expect_names_round_trip<doc::FillRule>({"NonZero", "EvenOdd"});
  expect_names_round_trip<ColorSampling>({"continuous", "once", "backgroundSwatch"});
  expect_names_round_trip<ColorLimits>({"discontiguous", "contiguous", "findEdges"});
  expect_names_round_trip<ColorReplaceMode>({"hue", "saturation", "color", "luminosity"});
  expect_names_round_trip<ColorPolicy>({"preserve", "convert", "off"});
}

TEST(ParamEnums, ErrorTexts) {
  struct Case {
    std::string (*read)(std::string_view);
    std::string_view input;
    std::string_view error;
  };
  const Case cases[] = {
      {value_error<WideAngleModel>, R"("Fisheye")",
       "unknown variant `Fisheye`, expected one of `auto`, `fisheye`, `perspective`, "
       "`fullSpherical`"},
      {value_error<LightKind>, R"({"spot":1})", "invalid type: integer `1`, expected unit"},
      {value_error<LightKind>, R"({"spot":{}})", "invalid type: map, expected unit"},
      {value_error<LightKind>, R"({"spot":null,"point":null})",
       "invalid value: map, expected map with a single key"},
      {value_error<LightKind>, "{}", "invalid value: map, expected map with a single key"},
      {value_error<LightKind>, "0", "invalid type: integer `0`, expected string or map"},
      {value_error<LightKind>, R"("")",
       "unknown variant ``, expected one of `spot`, `point`, `infinite`"},
      {value_error<doc::TextAlign>, R"("justifyAll")",
       "unknown variant `justifyAll`, expected one of `Left`, `Center`, `Right`, "
       "`JustifyLeft`, `JustifyCenter`, `JustifyRight`, `JustifyAll`"},
      {value_error<doc::GradientStyle>, R"("linear")",
       "unknown variant `linear`, expected one of `Linear`, `Radial`, `Angle`, `Reflected`, "
       "`Diamond`"},
      {value_error<ColorPolicy>, R"("Preserve")",
       "unknown variant `Preserve`, expected one of `preserve`, `convert`, `off`"},
      {value_error<ColorPolicy>, R"("discard")",
       "unknown variant `discard`, expected one of `preserve`, `convert`, `off`"},
      {value_error<ColorPolicy>, R"({"convert":true})",
       "invalid type: boolean `true`, expected unit"},
      {value_error<ColorPolicy>, "null", "invalid type: null, expected string or map"},
      {value_error<ColorPolicy>, "[\"off\"]", "invalid type: sequence, expected string or map"},
      {value_error<doc::WarpStyle, schema_codec::WarpStyleCodec>, R"("Arc")",
       "unknown variant `Arc`, expected one of `none`, `custom`, `arc`, `arcLower`, "
       "`arcUpper`, `arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, "
       "`rise`, `fisheye`, `inflate`, `squeeze`, `twist`"},
      // The document model's own spelling is not the engine's.
      {value_error<doc::WarpStyle, schema_codec::WarpStyleCodec>, R"("ArcLower")",
       "unknown variant `ArcLower`, expected one of `none`, `custom`, `arc`, `arcLower`, "
       "`arcUpper`, `arch`, `bulge`, `shellLower`, `shellUpper`, `flag`, `wave`, `fish`, "
       "`rise`, `fisheye`, `inflate`, `squeeze`, `twist`"},
      {value_error<LiquifyTool>, R"("twirlCW")",
       "unknown variant `twirlCW`, expected one of `forwardWarp`, `reconstruct`, `smooth`, "
       "`twirlCw`, `twirlCcw`, `pucker`, `bloat`, `pushLeft`, `freeze`, `thaw`, `lassoMask`, "
       "`reconstructAll`, `freezeAll`, `thawAll`, `invertFreeze`"},
      {text_error<ColorPolicy>, R"({"off":0})",
       "invalid type: integer `0`, expected unit at line 1 column 8"},
      {text_error<ColorPolicy>, "3", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;
}
