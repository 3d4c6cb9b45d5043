#include <gtest/gtest.h>

#include <string>

#include "doc/json_forms.h"
#include "doc/record_codecs.h"
#include "engine/schema/develop_settings.h"
#include "engine/schema/filter_params.h"
#include "engine/schema/lens_records.h"
#include "engine/schema/status_records.h"
#include "engine/schema/warp_records.h"
#include "schema_read_util.h"

using namespace av;
using namespace av::engine;
using namespace av::engine::test;
using namespace av::engine::test::reads;

// Adjustments travel as the document model's form: externally tagged by the
// kind's name, snake-case keys, the kind without fields as a bare string.
TEST(AdjustmentValues, InspectionForms) {
  using A = doc::Adjustment;
  auto write = [](auto params) {
    return compact(doc::adjustment_to_json_value(doc::Adjustment{params}));
  };
  EXPECT_EQ(write(A::Invert{}), R"("Invert")");
  EXPECT_EQ(write(A::BrightnessContrast{0.1f, -5, true}),
            R"({"BrightnessContrast":{"brightness":0.10000000149011612,"contrast":-5.0,)"
            R"("legacy":true}})");
  const std::string levels = write(A::Levels{});
  EXPECT_EQ(levels.substr(0, 20), R"({"Levels":{"black":{)");
  EXPECT_NE(levels.find(R"(},"master":{"gamma":)"), std::string::npos);
  EXPECT_NE(levels.find(R"(,"per_channel":[{)"), std::string::npos);
  EXPECT_NE(levels.find(R"(}],"space":"Rgb"}})"), std::string::npos);
  EXPECT_EQ(write(A::Curves{}),
            R"({"Curves":{"black":[],"master":[],"per_channel":[[],[],[]],"space":"Rgb"}})");
  EXPECT_EQ(write(A::BlackWhite{}),
            R"({"BlackWhite":{"tint":null,"weights":[0.0,0.0,0.0,0.0,0.0,0.0]}})");
  EXPECT_EQ(write(A::BlackWhite{{}, std::array<float, 3>{1, 0.5f, 0}}),
            R"({"BlackWhite":{"tint":[1.0,0.5,0.0],"weights":[0.0,0.0,0.0,0.0,0.0,0.0]}})");
  const std::string hue = write(A::HueSaturation{});
  EXPECT_NE(hue.find(R"("ranges":[{"bounds":[0.0,0.0,0.0,0.0],"hue":0.0,"lightness":0.0,)"
                     R"("saturation":0.0},)"),
            std::string::npos);
  A::GradientMap map;
  map.stops = {{0.5f, {1, 0, 0}}};
  EXPECT_EQ(write(map),
            R"({"GradientMap":{"dither":false,"reverse":false,"stops":[[0.5,[1.0,0.0,0.0]]]}})");
  EXPECT_EQ(write(A::Unsupported{"abcd", {0, 255}}),
            R"({"Unsupported":{"psd_key":"abcd","raw":[0,255]}})");
  EXPECT_EQ(write(A::ColorLookup{"x.cube", {}, 0, false, true}),
            R"({"ColorLookup":{"dither":true,"lut":null,"name":"x.cube","size":0,)"
            R"("tetrahedral":false}})");
}

// The expectation texts of the readers, one per serialised type name and
// generic shape (the value given is a JSON string where the type wants
// something else).
TEST(SerialisedTypeNames, ExpectationTexts) {
  struct Case {
    std::string (*read)(std::string_view);
    std::string_view expected;
  };
  const Case cases[] = {
      {value_error<std::array<float, 2>>, "an array of length 2"},
      {value_error<std::array<float, 3>>, "an array of length 3"},
      {value_error<std::array<double, 4>>, "an array of length 4"},
      {value_error<std::array<float, 8>>, "an array of length 8"},
      {value_error<std::pair<float, float>>, "a tuple of size 2"},
      {value_error<std::vector<float>>, "a sequence"},
      {value_error<std::map<std::string, float>>, "a map"},
      {value_error<std::uint8_t>, "u8"},
      {value_error<std::uint64_t>, "u64"},
      {value_error<std::int32_t>, "i32"},
      {value_error<Light>, "struct Light"},
      {value_error<IrisPin>, "struct IrisPin"},
      {value_error<FieldPin>, "struct FieldPin"},
      {value_error<SpinPin>, "struct SpinPin"},
      {value_error<BlurPath>, "struct BlurPath"},
      {value_error<Plane>, "struct Plane"},
      {value_error<Constraint>, "struct Constraint"},
      {value_error<WideAngle>, "struct WideAngle"},
      {value_error<doc::BezierMesh, schema_codec::BezierMeshCodec>, "struct BezierMesh"},
      {value_error<doc::Warp, schema_codec::WarpCodec>, "struct Warp"},
      {value_error<CameraRaw>, "struct CameraRaw"},
      {value_error<Wheel>, "struct Wheel"},
      {value_error<doc::Point>, "struct Point"},
      {value_error<doc::CurvePoint>, "struct CurvePoint"},
      {value_error<doc::Subpath>, "struct Subpath"},
      {value_error<doc::Path>, "struct Path"},
      {value_error<doc::Knot>, "struct Knot"},
      {value_error<doc::Gradient>, "struct Gradient"},
      {value_error<doc::FxCommon>, "struct FxCommon"},
      {value_error<doc::BevelContour>, "struct BevelContour"},
      {value_error<doc::BevelTexture>, "struct BevelTexture"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(R"("s")"), "invalid type: string \"s\", expected " + std::string(c.expected));
  }
  // The same text from text, with the position.
  EXPECT_EQ(text_error<Light>(R"( "s")"),
            "invalid type: string \"s\", expected struct Light at line 1 column 4");
  // Short records without defaults name their field count.
  EXPECT_EQ(value_error<Plane>("[]"), "invalid length 0, expected struct Plane with 2 elements");
  EXPECT_EQ((value_error<std::array<float, 2>>("[1,2,3]")),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ((value_error<std::array<float, 2>>("[1]")),
            "invalid length 1, expected an array of length 2");
  EXPECT_EQ((value_error<std::array<float, 3>>("{}")),
            "invalid type: map, expected an array of length 3");
}
