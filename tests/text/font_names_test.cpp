#include "text/font_names.h"

#include <gtest/gtest.h>

#include "text_test_support.h"

namespace av::text {
namespace {

TEST(ParseFontName, FamilyWeightAndItalicFromTheName) {
  struct Case {
    const char* name;
    const char* family;
    std::uint16_t weight;
    bool italic;
  };
  const Case cases[] = {
      {"Arial-BoldMT", "Arial", 700, false},
      {"ArialMT", "Arial", 400, false},
      {"TimesNewRomanPS-BoldItalicMT", "Times New Roman", 700, true},
      {"TimesNewRomanPSMT", "Times New Roman", 400, false},
      {"MyriadPro-Regular", "Myriad Pro", 400, false},
      {"RarevGaramondPro-BoldIt", "Rarev Garamond Pro", 700, true},
      {"ITCAvantGardeStd-Bk", "ITC Avant Garde Std", 400, false},
      {"HelveticaNeue-UltraLightItalic", "Helvetica Neue", 200, true},
      {"Foo-Light", "Foo", 300, false},
      {"Foo-ExtraLight", "Foo", 200, false},
      {"Foo-Thin", "Foo", 100, false},
      {"Foo-Hairline", "Foo", 100, false},
      {"Foo-Medium", "Foo", 500, false},
      {"Foo-DemiBold", "Foo", 600, false},
      {"Foo-Demi", "Foo", 600, false},
      {"Foo-SemiBoldOblique", "Foo", 600, true},
      {"Foo-Heavy", "Foo", 800, false},
      {"Foo-ExtraBold", "Foo", 800, false},
      {"Foo-Black", "Foo", 900, false},
      {"Foo-t", "Foo", 400, false},  // a one-byte style cannot end with "it"
      {"Foo-It", "Foo", 400, true},
      {"Helvetica Neue Bold", "Helvetica Neue Bold", 400, false},
      {"Pro", "Pro", 400, false},  // the whole part is the suffix: nothing put back
      {"GillSans2-Bold", "Gill Sans2", 700, false},
      {"", "", 400, false},
      {"  Spaced  -Bold", "Spaced", 700, false},
  };
  for (const auto& c : cases) {
    const ResolvedFont r = parse_font_name(c.name);
    EXPECT_EQ(r.family, c.family) << c.name;
    EXPECT_EQ(r.weight, c.weight) << c.name;
    EXPECT_EQ(r.italic, c.italic) << c.name;
    EXPECT_FALSE(r.exact) << c.name;
  }
}

class ResolveFontName : public ::testing::Test {
 protected:
  FontCollection fonts = FontCollection::with_builtin_fonts();
};

TEST_F(ResolveFontName, ExactPostScriptNameWinsOverTheGuess) {
  const ResolvedFont bold = resolve_font_name(fonts, "SpaceMono-Bold");
  EXPECT_EQ(bold, (ResolvedFont{"Space Mono", 700, false, true}));
  const ResolvedFont italic = resolve_font_name(fonts, "Newsreader-Italic");
  EXPECT_EQ(italic, (ResolvedFont{"Newsreader", 400, true, true}));
  // The same name in another case is no exact match.
  const ResolvedFont lower = resolve_font_name(fonts, "spacemono-bold");
  EXPECT_FALSE(lower.exact);
}

TEST_F(ResolveFontName, GuessMatchedToFamiliesOfTheCollection) {
  // The guess names a held family.
  EXPECT_EQ(resolve_font_name(fonts, "Inter-Black"), (ResolvedFont{"Inter", 900, false, false}));
  // The guess "Jet Brains Mono" is matched without spaces.
  EXPECT_EQ(resolve_font_name(fonts, "JetBrainsMono-ExtraBold"),
            (ResolvedFont{"JetBrains Mono", 800, false, false}));
  // Nothing matches: the guess itself.
  EXPECT_EQ(resolve_font_name(fonts, "MinionPro-It"), (ResolvedFont{"Minion Pro", 400, true, false}));
}

TEST_F(ResolveFontName, AnswersAreKeptPerName) {
  const ResolvedFont first = resolve_font_name(fonts, "SpaceMono-Bold");
  ASSERT_EQ(fonts.resolve_cache().count("SpaceMono-Bold"), 1u);
  fonts.resolve_cache()["SpaceMono-Bold"].family = "cached";
  EXPECT_EQ(resolve_font_name(fonts, "SpaceMono-Bold").family, "cached");
  // Registering fonts forgets what was resolved.
  fonts.register_font_data({});
  EXPECT_EQ(resolve_font_name(fonts, "SpaceMono-Bold"), first);
}

}  // namespace
}  // namespace av::text
