#include "engine/document/document_presets.h"

#include <limits>

#include <gtest/gtest.h>

#include "json/value.h"
#include "json/writer.h"

namespace av::engine {
namespace {

DocumentPresetSettings valid() {
  DocumentPresetSettings s;
  s.width = 1920;
  s.height = 1080;
  s.resolution = 72.0f;
  s.mode = "rgb";
  s.depth = 8;
  s.background = "white";
  return s;
}

std::string check(const DocumentPresetSettings& s) {
  auto r = validate_document_preset(s);
  return r.ok() ? "<ok>" : document_preset_error_text(r.error());
}

TEST(DocumentPresets, Validation) {
  const std::string size = "Width and height must be within 1..=300000 pixels";
  const std::string resolution = "Resolution must be within 1..=30000 ppi";
  const std::string mode = "Use RGB, Grayscale, CMYK or Lab at 8, 16 or 32 bits";
  const std::string needs_color = "A saved Background Color needs its colour value";
  const std::string bad_background = "Unknown background choice or invalid colour";
  const std::string component = "Background colour components must be within 0..1";
  const std::string unit = "Unknown dimension or resolution display unit";
  struct Case {
    void (*change)(DocumentPresetSettings&);
    std::string expected;
  };
  const Case cases[] = {
      {[](DocumentPresetSettings&) {}, "<ok>"},
      {[](DocumentPresetSettings& s) { s.width = 300000; }, "<ok>"},
      {[](DocumentPresetSettings& s) { s.width = 300001; }, size},
      {[](DocumentPresetSettings& s) { s.height = 0; }, size},
      {[](DocumentPresetSettings& s) { s.resolution = 30000.0f; }, "<ok>"},
      {[](DocumentPresetSettings& s) { s.resolution = 0.5f; }, resolution},
      {[](DocumentPresetSettings& s) { s.resolution = std::numeric_limits<float>::quiet_NaN(); },
       resolution},
      {[](DocumentPresetSettings& s) { s.resolution = std::numeric_limits<float>::infinity(); },
       resolution},
      {[](DocumentPresetSettings& s) { s.depth = 12; }, mode},
      {[](DocumentPresetSettings& s) { s.mode = "RGB"; }, mode},
      {[](DocumentPresetSettings& s) { s.mode = "grayscale", s.depth = 32; }, "<ok>"},
      {[](DocumentPresetSettings& s) { s.background = "backgroundColor"; }, needs_color},
      {[](DocumentPresetSettings& s) {
         s.background = "backgroundColor", s.background_color = {{0.2f, 1.5f, 0.0f}};
       },
       component},
      {[](DocumentPresetSettings& s) {
         s.background = "backgroundColor", s.background_color = {{-0.0f, 1.0f, 0.0f}};
       },
       "<ok>"},
      {[](DocumentPresetSettings& s) {
         s.background_color = {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}};
       },
       component},
      {[](DocumentPresetSettings& s) { s.background = "#12ab34"; }, "<ok>"},
      {[](DocumentPresetSettings& s) { s.background = "grey"; }, bad_background},
      {[](DocumentPresetSettings& s) { s.resolution_unit = "px"; }, unit},
      {[](DocumentPresetSettings& s) { s.unit = "pica", s.resolution_unit = "cm"; }, "<ok>"},
      {[](DocumentPresetSettings& s) { s.unit = "em"; }, unit},
      // The first failing rule answers.
      {[](DocumentPresetSettings& s) { s.width = 0, s.depth = 3, s.unit = "em"; }, size},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    DocumentPresetSettings s = valid();
    cases[i].change(s);
    EXPECT_EQ(check(s), cases[i].expected) << "case " << i;
  }
}

TEST(DocumentPresets, JsonForm) {
  DocumentPresetSettings s = valid();
  EXPECT_EQ(
      json::to_string(document_preset_to_json(s)),
      R"({"background":"white","depth":8,"height":1080,"mode":"rgb","resolution":72.0,"width":1920})");
  s.background = "backgroundColor";
  s.background_color = {{0.5f, 0.0f, std::numeric_limits<float>::infinity()}};
  s.resolution = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(
      json::to_string(document_preset_to_json(s)),
      R"({"background":"backgroundColor","backgroundColor":[0.5,0.0,null],"depth":8,"height":1080,"mode":"rgb","resolution":null,"width":1920})");
}

}  // namespace
}  // namespace av::engine
