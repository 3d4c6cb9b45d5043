#include "text/run_style.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

TEST(RunStyleProperties, FontStackQuotesFamiliesAndEndsWithTheGeneric) {
  doc::CharStyle s;
  s.font_family = "My \"Odd\\ Font";
  EXPECT_EQ(run_style_properties(s, 1.0f, {"Inter", "Noto Sans"}, 0, false).font_stack,
            "\"My Odd Font\", \"Inter\", \"Noto Sans\", sans-serif");
  s.font_family.clear();
  EXPECT_EQ(run_style_properties(s, 1.0f, {"Inter"}, 0, false).font_stack, "\"Inter\", sans-serif");
  EXPECT_EQ(run_style_properties(s, 1.0f, {}, 0, false).font_stack, "sans-serif");
}

TEST(RunStyleProperties, SizesWeightsAndSpacing) {
  doc::CharStyle s;
  s.size_pt = 12.0f;
  s.tracking = 100.0f;
  const auto p = run_style_properties(s, 300.0f / 72.0f, {}, 7, false);
  EXPECT_FLOAT_EQ(p.font_size, 50.0f);
  EXPECT_FLOAT_EQ(p.letter_spacing, 5.0f);
  EXPECT_EQ(p.brush, 7u);
  const std::pair<std::uint16_t, float> weights[] = {{0, 1.0f}, {1200, 1000.0f}, {1000, 1000.0f},
                                                     {650, 650.0f}};
  for (const auto& [w, expected] : weights) {
    s.weight = w;
    EXPECT_EQ(run_style_properties(s, 1.0f, {}, 0, false).font_weight, expected) << w;
  }
  for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    s.size_pt = size;
    EXPECT_EQ(run_style_properties(s, 1.0f, {}, 0, false).font_size, 0.01f) << size;
  }
}

TEST(RunStyleProperties, FeatureItems) {
  struct Case {
    doc::Kerning kerning;
    float kern;
    bool ligatures, dlig, small_caps;
    std::vector<doc::FontFeature> features;
    const char* expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {doc::Kerning::Metrics, 0, true, false, false, {}, ""},
      {doc::Kerning::Optical, 0, true, false, false, {}, "\"kern\" 0"},
      {doc::Kerning::Off, 0, true, false, false, {}, "\"kern\" 0"},
      {doc::Kerning::Metrics, 20, true, false, false, {}, "\"kern\" 0"},
      {doc::Kerning::Metrics, nan, true, false, false, {}, "\"kern\" 0"},
      {doc::Kerning::Metrics, 0, false, true, false, {}, "\"liga\" 0, \"clig\" 0, \"dlig\" 1"},
      {doc::Kerning::Metrics, 0, true, false, true, {{"ss01", 2}}, "\"smcp\" 1, \"ss01\" 2"},
      {doc::Kerning::Metrics, 0, true, false, false, {{"ss0", 1}, {"s\xC3\xA9s", 1}, {"zero", 0}},
       "\"zero\" 0"},
  };
  for (const auto& c : cases) {
    doc::CharStyle s;
    s.kerning = c.kerning;
    s.kern = c.kern;
    s.ligatures = c.ligatures;
    s.discretionary_ligatures = c.dlig;
    s.features = c.features;
    EXPECT_EQ(run_style_properties(s, 1.0f, {}, 0, c.small_caps).font_features, c.expected);
  }
}

TEST(RunStyleProperties, VariationsAndLocale) {
  doc::CharStyle s;
  s.variations = {{"wght", 650.0f}, {"wdt", 1.0f}, {"opsz", 87.5f}, {"slnt", -12.0f}};
  s.language = "de-CH";
  const auto p = run_style_properties(s, 1.0f, {}, 0, false);
  EXPECT_EQ(p.font_variations, "\"wght\" 650, \"opsz\" 87.5, \"slnt\" -12");
  EXPECT_EQ(p.locale, std::optional<std::string>("de-CH"));
  s.language = "not a tag!";
  EXPECT_EQ(run_style_properties(s, 1.0f, {}, 0, false).locale, std::nullopt);
}

TEST(RunStyleProperties, ListTextsReadBack) {
  const auto stack = parse_font_stack("\"A B\", \"C\", sans-serif");
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0].name, "A B");
  EXPECT_FALSE(stack[0].generic);
  EXPECT_EQ(stack[2].name, "sans-serif");
  EXPECT_TRUE(stack[2].generic);
  const auto settings = parse_settings("\"wght\" 650, \"opsz\" 87.5");
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].tag, 0x77676874u);
  EXPECT_EQ(settings[1].value, 87.5f);
}

}  // namespace
}  // namespace av::text
