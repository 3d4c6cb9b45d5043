// Gradient presets with their stop colours, swatches and swatch colours.

#include "engine/schema/color_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "schema_test_util.h"

namespace av::engine {
namespace {

using test::error_of;
using test::ErrorCase;
using test::J;
using test::text_of;

GradientPreset sample_preset() {
  GradientPreset p;
  p.name = "Sunset";
  p.stops = {{0.0f, StopColor{StopColor::Foreground{}}},
             {0.25f, StopColor{StopColor::Rgb{{1.0f, 0.5f, 0.0f}}}},
             {1.0f, StopColor{StopColor::Background{}}}};
  p.opacity = {{0.0f, 1.0f}, {1.0f, 0.5f}};
  return p;
}

TEST(GradientPresetRecord, WritesItsFormAndReadsItBack) {
  const GradientPreset p = sample_preset();
  const json::Value v = gradient_preset_to_json_value(p);
  EXPECT_EQ(text_of(v),
            R"({"name":"Sunset","opacity":[[0.0,1.0],[1.0,0.5]],)"
            R"("stops":[[0.0,"foreground"],[0.25,{"rgb":[1.0,0.5,0.0]}],[1.0,"background"]]})");
  auto back = gradient_preset_from_json_value(v);
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), p);
}

TEST(GradientPresetRecord, NonFiniteNumbersAreWrittenAsNull) {
  GradientPreset p;
  p.name = "n";
  p.stops = {{std::numeric_limits<float>::quiet_NaN(),
              StopColor{StopColor::Rgb{{std::numeric_limits<float>::infinity(), 0.0f, 1.0f}}}}};
  EXPECT_EQ(text_of(gradient_preset_to_json_value(p)),
            R"({"name":"n","opacity":[],"stops":[[null,{"rgb":[null,0.0,1.0]}]]})");
}

TEST(GradientPresetRecord, ShortListsAndAbsentOpacityGiveNoOpacityStops) {
  auto list =
      gradient_preset_from_json_value(J(R"(["Duo", [[0, "foreground"], [1, "background"]]])"));
  ASSERT_TRUE(list.ok()) << error_of(list);
  EXPECT_EQ(list->stops.size(), 2u);
  EXPECT_TRUE(list->opacity.empty());
  auto object = gradient_preset_from_json_value(J(R"({"stops": [], "name": "x"})"));
  ASSERT_TRUE(object.ok()) << error_of(object);
  EXPECT_TRUE(object->opacity.empty());
}

TEST(GradientPresetRecord, StopsKeepTheirOrderAndValuesUnchanged) {
  auto stops = gradient_stops_from_json_value(
      J(R"([[1, "foreground"], [2.5, {"rgb": [1, 0.5, 0]}], [0, {"background": null}]])"));
  ASSERT_TRUE(stops.ok()) << error_of(stops);
  ASSERT_EQ(stops->size(), 3u);
  EXPECT_EQ((*stops)[0].location, 1.0f);
  EXPECT_EQ((*stops)[1].location, 2.5f);
  EXPECT_EQ((*stops)[1].color, (StopColor{StopColor::Rgb{{1.0f, 0.5f, 0.0f}}}));
  EXPECT_EQ((*stops)[2].color, StopColor{StopColor::Background{}});
}

TEST(GradientPresetRecord, StopErrors) {
  const ErrorCase cases[] = {
      {R"({})", "invalid type: map, expected a sequence"},
      {R"([[0.5]])", "invalid length 1, expected a tuple of size 2"},
      {R"([[0.5, "foreground", 1]])", "invalid length 3, expected fewer elements in array"},
      {R"([{"location": 0.5, "color": "foreground"}])",
       "invalid type: map, expected a tuple of size 2"},
      {R"([["0.5", "foreground"]])", R"(invalid type: string "0.5", expected f32)"},
      {R"([[0.5, "rgb"]])", "invalid type: unit variant, expected newtype variant"},
      {R"([[0.5, "Foreground"]])",
       "unknown variant `Foreground`, expected one of `foreground`, `background`, `rgb`"},
      {R"([[0.5, "#ff0000"]])",
       "unknown variant `#ff0000`, expected one of `foreground`, `background`, `rgb`"},
      {R"([[0.5, {"rgb": [1, 0.5]}]])", "invalid length 2, expected an array of length 3"},
      {R"([[0.5, {"rgb": [1, 0.5, 0, 1]}]])", "invalid length 4, expected fewer elements in array"},
      {R"([[0.5, {"rgb": 1}]])", "invalid type: integer `1`, expected an array of length 3"},
      {R"([[0.5, {"foreground": 1}]])", "invalid type: integer `1`, expected unit"},
      {R"([[0.5, {"foreground": null, "background": null}]])",
       "invalid value: map, expected map with a single key"},
      {R"([[0.5, 3]])", "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(gradient_stops_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(GradientPresetRecord, RecordErrors) {
  const ErrorCase cases[] = {
      {R"({"name": "x"})", "missing field `stops`"},
      {R"({"stops": []})", "missing field `name`"},
      // Keys are visited in byte order: "name" before "stops".
      {R"({"stops": "x", "name": 1})", "invalid type: integer `1`, expected a string"},
      {R"([])", "invalid length 0, expected struct GradientPreset with 3 elements"},
      {R"(["x"])", "invalid length 1, expected struct GradientPreset with 3 elements"},
      {R"(["x", [], [], 1])", "invalid length 4, expected fewer elements in array"},
      {R"("x")", R"(invalid type: string "x", expected struct GradientPreset)"},
      {R"({"name": "x", "stops": [], "opacity": [[0]]})",
       "invalid length 1, expected a tuple of size 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(gradient_preset_from_json_value(J(c.json))), c.error) << c.json;
  }
  EXPECT_EQ(error_of(gradient_presets_from_json_value(J(R"({"name": "x", "stops": []})"))),
            "invalid type: map, expected a sequence");
}

TEST(SwatchRecord, WritesEachModelAndKind) {
  const std::vector<Swatch> swatches = {
      {"Red", SwatchColor{SwatchColor::Rgb{{1.0f, 0.0f, 0.0f}}}, SwatchKind::Process},
      {"Ink", SwatchColor{SwatchColor::Cmyk{{0.0f, 0.5f, 1.0f, 0.25f}}}, SwatchKind::Spot},
      {"Mid", SwatchColor{SwatchColor::Gray{0.5f}}, SwatchKind::Global},
      {"Book", SwatchColor{SwatchColor::Book{3, {1, 2, 3, 65535}}}, SwatchKind::Process},
  };
  const json::Value v = swatches_to_json_value(swatches);
  EXPECT_EQ(text_of(v),
            R"([{"color":{"model":"rgb","values":[1.0,0.0,0.0]},"name":"Red"},)"
            R"({"color":{"model":"cmyk","values":[0.0,0.5,1.0,0.25]},"kind":"spot","name":"Ink"},)"
            R"({"color":{"model":"gray","values":0.5},"kind":"global","name":"Mid"},)"
            R"({"color":{"model":"book","values":{"space":3,"values":[1,2,3,65535]}},)"
            R"("name":"Book"}])");
  auto back = swatches_from_json_value(v);
  ASSERT_TRUE(back.ok()) << error_of(back);
  EXPECT_EQ(back.value(), swatches);
}

TEST(SwatchRecord, ReadsListFormsAndDefaultsTheKind) {
  auto read = swatches_from_json_value(J(R"([
      {"name": "Red", "color": {"model": "rgb", "values": [1, 0, 0]}},
      ["Spot", ["lab", [50, 0, 0]], "spot"],
      ["Hue", {"model": {"hsb": null}, "values": [0.5, 1, 1]}],
      {"name": "G", "color": {"model": "gray", "values": 1}, "kind": {"global": null}}])"));
  ASSERT_TRUE(read.ok()) << error_of(read);
  ASSERT_EQ(read->size(), 4u);
  EXPECT_EQ((*read)[0].kind, SwatchKind::Process);
  EXPECT_EQ((*read)[1].kind, SwatchKind::Spot);
  EXPECT_EQ((*read)[1].color.model(), SwatchModel::Lab);
  EXPECT_EQ((*read)[2].color, (SwatchColor{SwatchColor::Hsb{{0.5f, 1.0f, 1.0f}}}));
  EXPECT_EQ((*read)[3].kind, SwatchKind::Global);
}

TEST(SwatchRecord, SwatchErrors) {
  const ErrorCase cases[] = {
      {R"(null)", "invalid type: null, expected a sequence"},
      {R"([{"color": {"model": "gray", "values": 0.5}}])", "missing field `name`"},
      {R"([{"name": "Red"}])", "missing field `color`"},
      {R"([["Red"]])", "invalid length 1, expected struct Swatch with 3 elements"},
      {R"([["Red", ["gray", 0], "spot", 1]])",
       "invalid length 4, expected fewer elements in array"},
      {R"([{"name": "R", "color": ["gray", 0], "kind": "Spot"}])",
       "unknown variant `Spot`, expected one of `process`, `global`, `spot`"},
      {R"([{"name": "R", "color": ["gray", 0], "kind": null}])",
       "invalid type: null, expected string or map"},
      {R"([{"name": 1, "color": {"model": "gray", "values": 0}}])",
       "invalid type: integer `1`, expected a string"},
      {R"([true])", "invalid type: boolean `true`, expected struct Swatch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(swatches_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(SwatchRecord, SwatchColorErrors) {
  const ErrorCase cases[] = {
      {R"({"values": [1, 0, 0]})", "missing field `model`"},
      {R"({})", "missing field `model`"},
      {R"({"model": "rgb"})", "missing field `values`"},
      // The tag is "model": a colour keyed by "space" has none.
      {R"({"space": "rgb", "values": [1, 0, 0]})", "missing field `model`"},
      {R"({"model": "RGB", "values": [1, 0, 0]})",
       "unknown variant `RGB`, expected one of `rgb`, `hsb`, `cmyk`, `lab`, `gray`, `book`"},
      {R"({"model": 1, "values": [1, 0, 0]})", "invalid type: integer `1`, expected string or map"},
      {R"({"model": "gray", "values": [0.5]})", "invalid type: sequence, expected f32"},
      {R"({"model": "rgb", "values": [1, 0]})", "invalid length 2, expected an array of length 3"},
      {R"({"model": "cmyk", "values": [1, 0, 0]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"model": "lab", "values": [1, 0, 0, 0]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"model": "book", "values": [1, [0, 0, 0, 0]]})",
       "invalid type: sequence, expected struct variant SwatchColor::Book"},
      {R"({"model": "book", "values": {"values": [0, 0, 0, 0]}})", "missing field `space`"},
      {R"({"model": "book", "values": {"space": 1}})", "missing field `values`"},
      {R"({"model": "book", "values": {"space": 65536, "values": [0, 0, 0, 0]}})",
       "invalid value: integer `65536`, expected u16"},
      {R"("rgb")", R"(invalid type: string "rgb", expected adjacently tagged enum SwatchColor)"},
      {R"([])", "invalid length 0, expected adjacently tagged enum SwatchColor"},
      {R"(["rgb"])", "invalid length 1, expected adjacently tagged enum SwatchColor"},
      {R"(["rgb", [0, 0, 0], 1])", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(swatch_color_from_json_value(J(c.json))), c.error) << c.json;
  }
}

TEST(SwatchRecord, ModelNames) {
  EXPECT_EQ(swatch_color_model_from_name("book").value(), SwatchModel::Book);
  EXPECT_EQ(swatch_color_model_from_name("cmyk").value(), SwatchModel::Cmyk);
  for (const char* bad : {"RGB", "Gray", ""}) {
    EXPECT_EQ(error_of(swatch_color_model_from_name(bad)),
              "unknown variant `" + std::string(bad) +
                  "`, expected one of `rgb`, `hsb`, `cmyk`, `lab`, `gray`, `book`");
  }
}

}  // namespace
}  // namespace av::engine
