#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/schema/develop_settings.h"
#include "io/psd_map_camera_raw.h"
#include "json/reader.h"
#include "json/writer.h"
#include "psd/descriptor.h"

namespace av::io {
namespace {

core::Result<engine::CameraRaw, json::Error> read(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return camera_raw_from_json(std::move(*v));
}

TEST(CameraRawJson, DefaultsAndCompleteOutput) {
  auto d = read("{}");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, engine::CameraRaw{});
  const json::Value out = camera_raw_to_json(*d);
  ASSERT_TRUE(out.object_if());
  EXPECT_EQ(out.object_if()->size(), 50u);
  const std::string text = json::to_string(out);
  for (const char* part :
       {R"("curveSplits":[25.0,50.0,75.0])", R"("pointCurve":[])",
        R"("hslHue":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0])",
        R"("gradeShadows":{"hue":0.0,"lum":0.0,"sat":0.0})",
        R"("vignetteStyle":"highlightPriority")", R"("seed":0)", R"("pixelScale":1.0)"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  auto list = read("[]");
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, engine::CameraRaw{});
}

TEST(CameraRawJson, AcceptedAndRefusedForms) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"exposure": 1})", true},          {R"({"exposure": -2.5})", true},
      {R"({"exposure": null})", false},      {R"({"exposure": "1"})", false},
      {R"({"Exposure": 1})", true},          {R"({"foo": [1, 2, 3]})", true},
      {R"({"curveSplits": [10, 20]})", false},
      {R"({"hslHue": [0, 0, 0, 0, 0, 0, 0, 0, 0]})", false},
      {R"({"pointCurve": [[0, 0], [255, 255]]})", true},
      {R"({"pointCurve": [[0, 0, 0]]})", false}, {R"({"pointCurve": [[0]]})", false},
      {R"({"pointCurve": []})", true},      {R"({"gradeShadows": [30]})", true},
      {R"({"gradeShadows": {"sat": 20, "x": 1}})", true},
      {R"({"gradeShadows": [1, 2, 3, 4]})", false},
      {R"({"seed": 4294967295})", true},      {R"({"seed": -1})", false},
      {R"({"seed": 4294967296})", false},    {R"({"seed": 1.0})", false},
      {R"({"vignetteStyle": "anything"})", true},
      {"[5, -3]", true},                     {"true", false},
      {"3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read(c.json).ok(), c.ok);
  }
  auto two = read("[5, -3]");
  EXPECT_EQ(two->temperature, 5.0f);
  EXPECT_EQ(two->tint, -3.0f);
  EXPECT_EQ(two->sharpen_radius, 1.0f);
  EXPECT_EQ(read(R"({"Exposure": 1})")->exposure, 0.0f);
  EXPECT_EQ(read(R"({"gradeShadows": [30]})")->grade_shadows, (engine::Wheel{30, 0, 0}));
  EXPECT_EQ(read(R"({"gradeShadows": {"sat": 20, "x": 1}})")->grade_shadows,
            (engine::Wheel{0, 20, 0}));
  EXPECT_EQ(read(R"({"pointCurve": [[0, 0], [255, 255]]})")->point_curve.size(), 2u);

  std::string long_list = "[";
  for (int i = 0; i < 51; ++i) long_list += i ? ",0" : "0";
  EXPECT_FALSE(read(long_list + "]").ok());
  std::string with_number_at_17 = "[";
  for (int i = 0; i < 50; ++i) with_number_at_17 += i ? ",0" : "0";
  EXPECT_FALSE(read(with_number_at_17 + "]").ok());
}

TEST(CameraRawJson, NumbersAreWrittenAsExactFloats) {
  engine::CameraRaw r;
  r.exposure = 0.1f;
  r.tint = NAN;
  const std::string text = json::to_string(camera_raw_to_json(r));
  EXPECT_NE(text.find(R"("exposure":0.10000000149011612)"), std::string::npos);
  EXPECT_NE(text.find(R"("tint":null)"), std::string::npos);
  EXPECT_EQ(json::to_string(points_to_json({{0, 0}, {1, NAN}})), "[[0.0,0.0],[1.0,null]]");
}

psd::DescItem item(std::string_view key, psd::DescValue v) {
  return psd::DescItem{psd::DescKey::from_bytes(key), std::move(v)};
}

TEST(CameraRawDescriptor, KeyTablesAndChecks) {
  EXPECT_EQ(CAMERA_RAW_DESCRIPTOR_KEYS.size(), 46u);
  EXPECT_EQ(CAMERA_RAW_DESCRIPTOR_KEYS[21].descriptor, "LNR ");
  EXPECT_EQ(CAMERA_RAW_LIST_KEYS[1].descriptor[7], "HA_M");
  for (const CameraRawKey& k : CAMERA_RAW_DESCRIPTOR_KEYS) EXPECT_EQ(k.descriptor.size(), 4u);

  std::vector<psd::DescItem> items = {item("Temp", psd::DescDouble{5}), item("Ex12", psd::DescDouble{1}),
                                      item("CrVe", psd::desc_text("15")), item("PC_2", psd::DescInteger{50})};
  EXPECT_FALSE(camera_raw_descriptor_has_unrecognised_key(items));
  EXPECT_FALSE(camera_raw_descriptor_has_unrecognised_key({}));
  // A string key spelling a code counts as that code.
  items.push_back(psd::DescItem{psd::DescKey{{'T', 'i', 'n', 't'}, false}, psd::DescDouble{1}});
  EXPECT_FALSE(camera_raw_descriptor_has_unrecognised_key(items));
  items.push_back(item("Zzzz", psd::DescDouble{0}));
  EXPECT_TRUE(camera_raw_descriptor_has_unrecognised_key(items));

  EXPECT_FALSE(camera_raw_descriptor_has_non_neutral_setting(items));
  const auto with = [](psd::DescValue v) {
    return std::vector<psd::DescItem>{item("VigM", psd::DescInteger{50}), item("CNRS", std::move(v)),
                                      item("VigM", psd::DescInteger{10})};
  };
  EXPECT_TRUE(camera_raw_descriptor_has_non_neutral_setting(with(psd::DescInteger{40})));
  EXPECT_TRUE(camera_raw_descriptor_has_non_neutral_setting(with(psd::DescDouble{50.0})));
  // Only the first "VigM" counts.
  EXPECT_FALSE(camera_raw_descriptor_has_non_neutral_setting(with(psd::DescInteger{50})));
}

}  // namespace
}  // namespace av::io
