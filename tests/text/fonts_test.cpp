#include "text/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "text/fonts_internal.h"
#include "text_test_support.h"

namespace av::text {
namespace {

using V = CjkVariant;

const FontCollection& builtin() {
  static const FontCollection c = FontCollection::with_builtin_fonts();
  return c;
}

TEST(FontCollection, BuiltinFamiliesFacesAndGenerics) {
  const FontCollection& c = builtin();
  EXPECT_EQ(list_font_families(c),
            (std::vector<std::string>{"Bricolage Grotesque", "Inter", "JetBrains Mono", "Newsreader",
                                      "Space Mono"}));
  const auto inter = list_family_faces(c, "inter");  // lookup ignores case
  ASSERT_EQ(inter.size(), 3u);
  EXPECT_EQ(inter[0].family, "Inter");
  EXPECT_EQ(inter[0].weight, 400.0f);
  EXPECT_EQ(inter[1].weight, 500.0f);
  EXPECT_EQ(inter[2].weight, 600.0f);
  const auto news = list_family_faces(c, "Newsreader");
  ASSERT_EQ(news.size(), 2u);
  EXPECT_FALSE(news[0].italic);
  EXPECT_TRUE(news[1].italic);
  const auto space = list_family_faces(c, "Space Mono");
  ASSERT_EQ(space.size(), 2u);
  EXPECT_EQ(space[1].weight, 700.0f);
  EXPECT_EQ(list_family_faces(c, "Helvetica").size(), 0u);

  for (const char* g : {"sans-serif", "serif", "system-ui", "ui-sans-serif"}) {
    ASSERT_NE(c.generic_family(g), nullptr) << g;
    EXPECT_EQ(*c.generic_family(g), std::vector<std::string>{"Inter"}) << g;
  }
  for (const char* g : {"monospace", "ui-monospace"}) {
    ASSERT_NE(c.generic_family(g), nullptr) << g;
    EXPECT_EQ(*c.generic_family(g), std::vector<std::string>{"JetBrains Mono"}) << g;
  }
  EXPECT_EQ(c.generic_family("cursive"), nullptr);
  EXPECT_TRUE(c.fallback_families().empty());  // none of the fallback names is built in
}

TEST(FontCollection, RefreshKeepsGenericFamiliesThatHaveMembers) {
  FontCollection c = FontCollection::with_builtin_fonts();
  c.set_generic_family("serif", {"Newsreader"});
  c.refresh_defaults();
  EXPECT_EQ(*c.generic_family("serif"), std::vector<std::string>{"Newsreader"});
}

TEST(FontCollection, MatchFacePrefersStyleThenNearestWeight) {
  const FontCollection& c = builtin();
  struct Case {
    const char* family;
    float weight;
    bool italic;
    float face_weight;
    bool face_italic;
  };
  const Case cases[] = {
      {"Inter", 400, false, 400, false}, {"Inter", 700, false, 600, false},
      {"Inter", 450, false, 500, false}, {"Inter", 300, false, 400, false},
      {"Newsreader", 400, true, 400, true}, {"Space Mono", 650, false, 700, false},
  };
  for (const auto& k : cases) {
    const FontFace* f = c.match_face(k.family, k.weight, k.italic);
    ASSERT_NE(f, nullptr) << k.family;
    EXPECT_EQ(f->weight, k.face_weight) << k.family << " " << k.weight;
    EXPECT_EQ(f->style != FaceStyle::Normal, k.face_italic) << k.family << " " << k.weight;
  }
  EXPECT_EQ(c.match_face("Nope", 400, false), nullptr);
}

TEST(FontCollection, RegisteringGarbageAddsNothing) {
  FontCollection c = FontCollection::empty();
  const std::vector<std::uint8_t> junk(64, 0xAB);
  c.register_font_data(junk);
  c.register_font_data({});
  c.register_font_file("/nonexistent/font.ttf");
  EXPECT_TRUE(list_font_families(c).empty());
}

TEST(FontCollection, FamilyNameListingSortsByBytesAndDropsDuplicates) {
  FontCollection c = FontCollection::with_builtin_fonts();
  if (auto dejavu = testing::dejavu_sans()) {
    c.register_font_file(*dejavu);
    c.register_font_file(*dejavu);  // the same family twice is listed once
    const auto names = list_font_families(c);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "DejaVu Sans"), 1);
    c.refresh_defaults();
    EXPECT_EQ(c.fallback_families(), std::vector<std::string>{"DejaVu Sans"});
  }
}

TEST(FaceCharacters, KeepsSpaceButNotOtherWhiteSpaceOrControls) {
  const auto chars = face_characters(builtin(), "Inter", 550, false);
  ASSERT_FALSE(chars.empty());
  EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  EXPECT_EQ(std::adjacent_find(chars.begin(), chars.end()), chars.end());
  auto has = [&](std::uint32_t c) { return std::binary_search(chars.begin(), chars.end(), c); };
  EXPECT_TRUE(has(0x20));
  EXPECT_TRUE(has('A'));
  for (std::uint32_t c : {0x09u, 0xA0u, 0x3000u, 0xFE0Fu, 0x0u, 0x7Fu, 0x2003u}) {
    EXPECT_FALSE(has(c)) << std::hex << c;
  }
  EXPECT_TRUE(face_characters(builtin(), "Helvetica", 400, false).empty());
  // A family without italic faces still answers by weight.
  EXPECT_EQ(face_characters(builtin(), "Space Mono", 700, true),
            face_characters(builtin(), "Space Mono", 700, false));
}

TEST(CjkOrder, FromLocaleTable) {
  const CjkOrder sc{V::SimplifiedChinese, V::TraditionalChinese, V::Japanese, V::Korean};
  const CjkOrder tc{V::TraditionalChinese, V::SimplifiedChinese, V::Japanese, V::Korean};
  const CjkOrder ja{V::Japanese, V::SimplifiedChinese, V::TraditionalChinese, V::Korean};
  const CjkOrder ko{V::Korean, V::TraditionalChinese, V::SimplifiedChinese, V::Japanese};
  const std::pair<std::optional<std::string>, CjkOrder> cases[] = {
      {"ja_JP.UTF-8", ja}, {"zh-Hant-TW", tc}, {"zh-Hant-CN", sc}, {"yue", tc},
      {"ko", ko},          {"fr-FR", sc},      {std::nullopt, sc}, {"zh", sc},
      {"ZH_hk", tc},       {"zh-TW@x.y", tc},  {"yue-Hans", sc},   {"jav", sc},
  };
  for (const auto& [locale, order] : cases) {
    EXPECT_EQ(cjk_order_for_locale(locale), order) << locale.value_or("(none)");
  }
}

TEST(CjkOrder, FallbackNamesInGroups) {
  const auto names = fallback_family_names({V::Japanese, V::SimplifiedChinese,
                                            V::TraditionalChinese, V::Korean});
  ASSERT_EQ(names.size(), 38u);
  EXPECT_EQ(names[0], "Noto Sans");
  EXPECT_EQ(names[6], "Noto Sans Hebrew");
  EXPECT_EQ(names[7], "Hiragino Sans");  // the Japanese group follows the lead
  EXPECT_EQ(names[14], "PingFang SC");
  EXPECT_EQ(names[22], "PingFang TC");
  EXPECT_EQ(names[28], "Apple SD Gothic Neo");
  EXPECT_EQ(names[34], "Arial Unicode MS");
  EXPECT_EQ(names[37], "Noto Color Emoji");
}

class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("av_text_fonts_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  std::filesystem::path root_;
};

TEST_F(FontFolder, TakesFontExtensionsInAnyCase) {
  for (const char* n : {"A.TTF", "b.Otc", "c.ttf.bak", ".ttf", "d.woff", "e.otf", "f.ttc", "g"}) {
    touch(root_ / n);
  }
  std::filesystem::create_directories(root_ / "dir.ttf");  // a folder is never a font
  std::vector<std::filesystem::path> files;
  collect_font_files(root_, 0, files);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TTF", "b.Otc", "e.otf", "f.ttc"}));
}

TEST_F(FontFolder, DescendsAtMostEightFolders) {
  std::filesystem::path deep = root_;
  for (int i = 0; i < 9; ++i) {
    deep /= "d" + std::to_string(i);
    touch(deep / ("at" + std::to_string(i + 1) + ".ttf"));
  }
  std::vector<std::filesystem::path> files;
  collect_font_files(root_, 0, files);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.filename().string());
  EXPECT_NE(std::find(names.begin(), names.end(), "at8.ttf"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "at9.ttf"), names.end());
  files.clear();
  collect_font_files(root_ / "missing", 0, files);
  EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace av::text

namespace av::text {
namespace {

// The only test of this program that builds the process-wide font system.
TEST(FontSystem, BuiltOnceWithoutSystemFontsWhenAsked) {
  testing::EnvGuard env;
  env.set("AMBERVALE_NO_SYSTEM_FONTS", std::string(""));  // set, even empty
  {
    FontSystemGuard fs = font_system();
    EXPECT_FALSE(fs->fonts.system_fonts_loaded());
    EXPECT_EQ(list_font_families(fs->fonts),
              (std::vector<std::string>{"Bricolage Grotesque", "Inter", "JetBrains Mono", "Newsreader",
                                        "Space Mono"}));
  }
  env.set("AMBERVALE_NO_SYSTEM_FONTS", std::nullopt);
  FontSystemGuard again = font_system();  // the same system: never rebuilt
  EXPECT_FALSE(again->fonts.system_fonts_loaded());
}

}  // namespace
}  // namespace av::text
