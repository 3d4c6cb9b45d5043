#include "engine/document/document_presets.h"

#include <limits>

#include <gtest/gtest.h>

#include "json/value.h"
#include "json/writer.h"

namespace av::engine {
namespace {

DocumentSettings valid() {
  DocumentSettings s;
  s.width = 1920;
  s.height = 1080;
  s.resolution = 72.0f;
  s.mode = "rgb";
  s.depth = 8;
  s.background = "white";
  return s;
}

std::string check(const DocumentSettings& s) {
  auto r = check_document_settings(s);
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
    void (*change)(DocumentSettings&);
    std::string expected;
  };
  const Case cases[] = {
      {[](DocumentSettings&) {}, "<ok>"},
      {[](DocumentSettings& s) { s.width = 300000; }, "<ok>"},
      {[](DocumentSettings& s) { s.width = 300001; }, size},
      {[](DocumentSettings& s) { s.height = 0; }, size},
      {[](DocumentSettings& s) { s.resolution = 30000.0f; }, "<ok>"},
      {[](DocumentSettings& s) { s.resolution = 0.5f; }, resolution},
      {[](DocumentSettings& s) { s.resolution = std::numeric_limits<float>::quiet_NaN(); },
       resolution},
      {[](DocumentSettings& s) { s.resolution = std::numeric_limits<float>::infinity(); },
       resolution},
      {[](DocumentSettings& s) { s.depth = 12; }, mode},
      {[](DocumentSettings& s) { s.mode = "RGB"; }, mode},
      {[](DocumentSettings& s) { s.mode = "grayscale", s.depth = 32; }, "<ok>"},
      {[](DocumentSettings& s) { s.background = "backgroundColor"; }, needs_color},
      {[](DocumentSettings& s) {
         s.background = "backgroundColor", s.background_color = {{0.2f, 1.5f, 0.0f}};
       },
       component},
      {[](DocumentSettings& s) {
         s.background = "backgroundColor", s.background_color = {{-0.0f, 1.0f, 0.0f}};
       },
       "<ok>"},
      {[](DocumentSettings& s) {
         s.background_color = {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}};
       },
       component},
      {[](DocumentSettings& s) { s.background = "#12ab34"; }, "<ok>"},
      {[](DocumentSettings& s) { s.background = "grey"; }, bad_background},
      {[](DocumentSettings& s) { s.resolution_unit = "px"; }, unit},
      {[](DocumentSettings& s) { s.unit = "pica", s.resolution_unit = "cm"; }, "<ok>"},
      {[](DocumentSettings& s) { s.unit = "em"; }, unit},
      // The first failing rule answers.
      {[](DocumentSettings& s) { s.width = 0, s.depth = 3, s.unit = "em"; }, size},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    DocumentSettings s = valid();
    cases[i].change(s);
    EXPECT_EQ(check(s), cases[i].expected) << "case " << i;
  }
}

TEST(DocumentPresets, JsonForm) {
  DocumentSettings s = valid();
  EXPECT_EQ(
      json::to_string(document_settings_to_new_params(s)),
      R"({"background":"white","depth":8,"height":1080,"mode":"rgb","resolution":72.0,"width":1920})");
  s.background = "backgroundColor";
  s.background_color = {{0.5f, 0.0f, std::numeric_limits<float>::infinity()}};
  s.resolution = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(
      json::to_string(document_settings_to_new_params(s)),
      R"({"background":"backgroundColor","backgroundColor":[0.5,0.0,null],"depth":8,"height":1080,"mode":"rgb","resolution":null,"width":1920})");
}

}  // namespace
}  // namespace av::engine
