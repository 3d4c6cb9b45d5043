#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/schema/develop_settings.h"
#include "engine/schema/status_records.h"
#include "schema_read_util.h"

using namespace av;
using namespace av::engine;
using namespace av::engine::test;
using namespace av::engine::test::reads;

TEST(DevelopSettings, DefaultsAndReading) {
  const CameraRaw neutral = read_ok<CameraRaw>("{}");
  EXPECT_EQ(neutral, CameraRaw{});
  EXPECT_EQ(neutral.curve_splits, (std::array<float, 3>{25, 50, 75}));
  EXPECT_EQ(neutral.vignette_style, "highlightPriority");
  EXPECT_EQ(read_ok<CameraRaw>("[]"), CameraRaw{});

  const CameraRaw r = read_ok<CameraRaw>(
      R"({"exposure":1,"temperature":250,"tint":5,"other":{"x":[1]},"curveSplits":[10,20,30],)"
      R"("pointCurve":[[0,0],[0.5,0.6],[1,1]],"pointCurveRed":[],"gradeShadows":{"hue":200},)"
      R"("gradeHighlights":[200,30],"seed":4294967295,"vignetteStyle":"PaintOverlay"})");
  EXPECT_EQ(r.exposure, 1.0f);
  EXPECT_EQ(r.temperature, 250.0f);  // not clamped
  EXPECT_EQ(r.tint, 5.0f);
  EXPECT_EQ(r.curve_splits, (std::array<float, 3>{10, 20, 30}));
  EXPECT_EQ(r.point_curve, (PointCurve{{0, 0}, {0.5f, 0.6f}, {1, 1}}));
  EXPECT_EQ(r.grade_shadows, (Wheel{200, 0, 0}));
  EXPECT_EQ(r.grade_highlights, (Wheel{200, 30, 0}));
  EXPECT_EQ(r.seed, 4294967295u);
  EXPECT_EQ(r.vignette_style, "PaintOverlay");
  EXPECT_EQ(read_ok<CameraRaw>("[10]").temperature, 10.0f);

  // Written whole and read back equal.
  const json::Value written = camera_raw_to_json_value(r);
  EXPECT_EQ(written.as_object().size(), 50u);
  EXPECT_EQ(compact(*written.find("gradeShadows")), R"({"hue":200.0,"lum":0.0,"sat":0.0})");
  EXPECT_EQ(compact(*written.find("hslHue")), "[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]");
  EXPECT_EQ(compact(*written.find("seed")), "4294967295");
  EXPECT_EQ(camera_raw_from_json_value(written).value(), r);
  std::string text;
  json::write_json_compact(r, text);
  EXPECT_EQ(text.substr(0, 47), R"({"temperature":250.0,"tint":5.0,"exposure":1.0,)");
  EXPECT_EQ(json::from_text<CameraRaw>(text).value(), r);
}

TEST(DevelopSettings, ErrorTexts) {
  // Fifty valid elements in field order, then one more.
  std::string fifty_one = "[0";
  for (int i = 1; i < 17; ++i) fifty_one += ",0";
  fifty_one += ",[25,50,75],[],[],[],[]";
  for (int i = 0; i < 3; ++i) fifty_one += ",[0,0,0,0,0,0,0,0]";
  fifty_one += ",{},{},{},{}";
  for (int i = 0; i < 18; ++i) fifty_one += ",1";
  fifty_one += R"(,"colorPriority",7,1,0])";
  EXPECT_EQ(read_ok<CameraRaw>(fifty_one.substr(0, fifty_one.size() - 3) + "]").seed, 7u);
  struct Case {
    std::string input;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"exposure":"1"})", "invalid type: string \"1\", expected f32"},
      {R"({"exposure":null})", "invalid type: null, expected f32"},
      {R"({"curveSplits":[25,50]})", "invalid length 2, expected an array of length 3"},
      {R"({"curveSplits":[25,50,75,100]})", "invalid length 4, expected fewer elements in array"},
      {R"({"pointCurve":[[0,0,0]]})", "invalid length 3, expected fewer elements in array"},
      {R"({"pointCurve":{}})", "invalid type: map, expected a sequence"},
      {R"({"hslSat":[0,0,0,0,0,0,0]})", "invalid length 7, expected an array of length 8"},
      {R"({"hslLum":[0,0,0,0,0,0,0,0,0]})", "invalid length 9, expected fewer elements in array"},
      {R"({"hslHue":5})", "invalid type: integer `5`, expected an array of length 8"},
      {R"({"gradeGlobal":"warm"})", "invalid type: string \"warm\", expected struct Wheel"},
      {R"({"gradeGlobal":[1,2,3,4]})", "invalid length 4, expected fewer elements in array"},
      {R"({"gradeGlobal":{"hue":null}})", "invalid type: null, expected f32"},
      {R"({"seed":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"seed":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"seed":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"vignetteStyle":3})", "invalid type: integer `3`, expected a string"},
      {"[null]", "invalid type: null, expected f32"},
      {fifty_one, "invalid length 51, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct CameraRaw"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error<CameraRaw>(c.input), c.error) << c.input;
  EXPECT_EQ(text_error<CameraRaw>(R"({"tint":1,"tint":2})"),
            "duplicate field `tint` at line 1 column 16");
}

TEST(StatusRecords, WrittenForms) {
  DisplayProfileStatus failed;
  failed.requested = "auto";
  failed.source = "fallback";
  failed.profile = "srgb";
  failed.fingerprint = "ab12";
  failed.detection.state = DetectionState::Failed{{"no display"}};
  EXPECT_EQ(compact(display_profile_status_to_json_value(failed)),
            R"({"detection":{"reason":"no display","state":"failed"},"display":null,)"
            R"("fingerprint":"ab12","profile":"srgb","profileName":null,"reason":null,)"
            R"("requested":"auto","source":"fallback"})");
  DisplayProfileStatus found = failed;
  found.display = "Main";
  found.profile_name = "sRGB IEC61966-2.1";
  found.reason = "the display's own profile";
  found.detection.state = DetectionState::Found{};
  const json::Value v = display_profile_status_to_json_value(found);
  EXPECT_EQ(compact(*v.find("detection")), R"({"state":"found"})");
  EXPECT_EQ(compact(*v.find("display")), R"("Main")");
  for (const DisplayProfileStatus& s : {failed, found}) {
    EXPECT_EQ(
        json::from_value<DisplayProfileStatus>(display_profile_status_to_json_value(s)).value(), s);
  }
  EXPECT_EQ(value_error<DetectionState>(R"({"state":"retained"})"), "missing field `reason`");

  const CloneSourceOverlay overlay{true, 0.5f, false, true, false, "difference"};
  EXPECT_EQ(compact(clone_source_overlay_to_json_value(overlay)),
            R"({"auto_hide":true,"blend":"difference","clipped":false,"invert":false,)"
            R"("opacity":0.5,"show":true})");
  CloneSourceOverlay nan_opacity = overlay;
  nan_opacity.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(compact(*clone_source_overlay_to_json_value(nan_opacity).find("opacity")), "null");

  EXPECT_EQ(compact(measurement_to_json_value(Measurement{7, {}})), R"({"id":7,"values":{}})");
  Measurement m{(std::uint64_t{1} << 63) + 5, {}};
  m.values["Area"] = json::Value(12.5);
  m.values["Hist"] = J(R"([1,[2,{"a":-3}],null])");
  const json::Value mv = measurement_to_json_value(m);
  EXPECT_EQ(compact(mv),
            R"({"id":9223372036854775813,"values":{"Area":12.5,"Hist":[1,[2,{"a":-3}],null]}})");
  EXPECT_TRUE(mv.find("id")->is_u64());
  EXPECT_EQ(json::from_value<Measurement>(mv).value(), m);
}
