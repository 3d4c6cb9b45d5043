#include <gtest/gtest.h>

#include <cmath>

#include "io/psd_map_text_styles.h"
#include "json/writer.h"

namespace av::io {
namespace {

std::string text(const json::Object& o) { return json::to_string(json::Value(o)); }

TEST(TextStyleAttrs, MapsHoldTheirKeySets) {
  doc::CharStyle s;
  s.style_sheet = 4;
  s.weight = 700;
  s.size_pt = 0.1f;
  const json::Object attrs = char_style_to_attrs(s);
  EXPECT_EQ(attrs.size(), 24u);
  EXPECT_FALSE(attrs.contains("style_sheet"));
  EXPECT_EQ(json::to_string(*attrs.find("weight")), "700");
  EXPECT_EQ(json::to_string(*attrs.find("size_pt")), "0.10000000149011612");
  EXPECT_EQ(json::to_string(*attrs.find("postscript_name")), "null");
  EXPECT_EQ(json::to_string(*attrs.find("color")), R"({"alpha":1.0,"c":[0.0,0.0,0.0,0.0],"mode":"Rgb"})");
  doc::ParagraphStyle p;
  p.style_sheet = 0;
  const json::Object para = paragraph_style_to_attrs(p);
  EXPECT_EQ(para.size(), 9u);
  EXPECT_FALSE(para.contains("style_sheet"));
  EXPECT_EQ(json::to_string(*para.find("align")), "\"Left\"");
}

TEST(TextStyleAttrs, OverridesAgainstABase) {
  const doc::CharStyle base = [] {
    doc::CharStyle b;
    b.leading_pt = 14.0f;
    b.postscript_name = "Inter-Regular";
    b.features = {{"liga", 1}, {"kern", 1}};
    return b;
  }();
  struct Case {
    const char* name;
    void (*change)(doc::CharStyle&);
    const char* expected;
  } cases[] = {
      {"equal", [](doc::CharStyle&) {}, "{}"},
      {"style sheet only", [](doc::CharStyle& s) { s.style_sheet = 9; }, "{}"},
      {"automatic leading", [](doc::CharStyle& s) { s.leading_pt.reset(); }, R"({"leading_pt":null})"},
      {"no PostScript name", [](doc::CharStyle& s) { s.postscript_name.reset(); },
       R"({"postscript_name":null})"},
      {"second colour component", [](doc::CharStyle& s) { s.color.c1 = 0.5f; },
       R"({"color":{"alpha":1.0,"c":[0.0,0.5,0.0,0.0],"mode":"Rgb"}})"},
      {"features reordered", [](doc::CharStyle& s) { std::swap(s.features[0], s.features[1]); },
       R"({"features":[{"tag":"kern","value":1},{"tag":"liga","value":1}]})"},
      {"NaN size", [](doc::CharStyle& s) { s.size_pt = NAN; }, R"({"size_pt":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::CharStyle s = base;
    c.change(s);
    EXPECT_EQ(text(char_style_override_attrs(s, base)), c.expected);
  }
  // The reverse of automatic leading gives the base's number; NaN in both is equal.
  doc::CharStyle automatic = base;
  automatic.leading_pt.reset();
  EXPECT_EQ(text(char_style_override_attrs(base, automatic)), R"({"leading_pt":14.0})");
  doc::CharStyle nan_a = base, nan_b = base;
  nan_a.size_pt = nan_b.size_pt = NAN;
  EXPECT_EQ(text(char_style_override_attrs(nan_a, nan_b)), "{}");
}

}  // namespace
}  // namespace av::io
