#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "engine/param_lists.h"
#include "engine/patterns.h"
#include "engine/session.h"
#include "json_test_util.h"
#include "raster/region.h"

namespace av::engine {
namespace {

using test::J;

const color::PixelFormat kRgb8{color::ColorMode::Rgb, color::SampleDepth::U8, false};

TEST(PatternId, HashOfNameSizeSamplesAndFormat) {
  const std::vector<float> samples = {0.0f, 1.0f, 51.0f / 255.0f};
  EXPECT_EQ(pattern_id("P", 1, 1, samples, kRgb8), "d1caa442-63dc-3f65-8e6d-45a6ad0fa151");
  // Each input counts: the name, the size, a sample, the format.
  const std::string base = pattern_id("P", 1, 1, samples, kRgb8);
  EXPECT_NE(pattern_id("Q", 1, 1, samples, kRgb8), base);
  EXPECT_NE(pattern_id("P", 1, 2, samples, kRgb8), base);
  EXPECT_NE(pattern_id("P", 1, 1, std::vector<float>{0.0f, 1.0f, 0.0f}, kRgb8), base);
  EXPECT_NE(pattern_id("P", 1, 1, samples, {color::ColorMode::Rgb, color::SampleDepth::U8, true}),
            base);
  // The same ids again from the same input: the rule holds no state.
  EXPECT_EQ(pattern_id("P", 1, 1, samples, kRgb8), base);
}

TEST(BuiltinPatterns, SevenGeneratedTiles) {
  const std::vector<doc::Pattern> patterns = builtin_patterns();
  struct Want {
    const char* name;
    std::uint32_t width, height;
  };
  const std::vector<Want> want = {
      {"Checkerboard", 16, 16}, {"Diagonal Lines", 8, 8}, {"Dots", 12, 12},       {"Grid", 16, 16},
      {"Bricks", 32, 16},       {"Weave", 16, 16},        {"Paper Noise", 64, 64}};
  ASSERT_EQ(patterns.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(patterns[i].name, want[i].name);
    EXPECT_EQ(patterns[i].width, want[i].width);
    EXPECT_EQ(patterns[i].height, want[i].height);
    EXPECT_EQ(patterns[i].surface.format(), kRgb8);
    EXPECT_EQ(patterns[i].id.size(), 36u);
  }
  // Pixels (RGB bytes) at chosen spots.
  struct Pixel {
    std::size_t pattern;
    std::int32_t x, y;
    std::array<int, 3> rgb;
  };
  for (const Pixel& p : std::vector<Pixel>{
           {0, 0, 0, {204, 204, 204}},
           {0, 8, 0, {255, 255, 255}},
           {0, 8, 8, {204, 204, 204}},
           {1, 0, 0, {51, 51, 51}},
           {1, 7, 2, {51, 51, 51}},
           {1, 2, 0, {255, 255, 255}},
           {2, 6, 6, {0, 0, 0}},
           {2, 0, 0, {255, 255, 255}},
           {3, 0, 5, {140, 140, 140}},
           {3, 5, 5, {255, 255, 255}},
           {5, 0, 0, {140, 129, 112}},
           {5, 0, 1, {200, 184, 160}},
       }) {
    const auto bytes = raster::surface_read_region_bytes(patterns[p.pattern].surface,
                                                         {p.x, p.y, p.x + 1, p.y + 1});
    EXPECT_EQ((std::array<int, 3>{bytes[0], bytes[1], bytes[2]}), p.rgb)
        << patterns[p.pattern].name << " " << p.x << "," << p.y;
  }
  // Bricks: mortar rows and the staggered joints are lighter than the bricks.
  const auto bricks = raster::surface_read_region_bytes(patterns[4].surface, {0, 0, 32, 16});
  const auto red = [&](int x, int y) { return bricks[(static_cast<std::size_t>(y) * 32 + x) * 3]; };
  const auto blue = [&](int x, int y) {
    return bricks[(static_cast<std::size_t>(y) * 32 + x) * 3 + 2];
  };
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{0, 7}, {15, 0}, {31, 3}, {7, 8}, {23, 12}})
    EXPECT_GE(blue(x, y), 183) << x << "," << y;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {15, 8}, {3, 9}}) {
    EXPECT_EQ(blue(x, y), 51) << x << "," << y;
    EXPECT_GE(red(x, y), 158);
  }
  // Paper noise stays within 0.78..1 and wraps: its lattice repeats per tile.
  const auto paper = raster::surface_read_region_bytes(patterns[6].surface, {0, 0, 64, 64});
  for (std::size_t i = 0; i < paper.size(); ++i) ASSERT_GE(paper[i], 198) << i;
  // Generated afresh, equal every time.
  EXPECT_EQ(builtin_patterns(), patterns);
}

// A session whose active document holds a pattern named like a built-in.
struct PatternFixture {
  Session session = session_new();
  doc::Pattern own;
  PatternFixture() {
    raster::Surface surface = raster::surface_new(kRgb8);
    own = pattern_new("$$$/Pattern/Grid=Grid", std::move(surface), 2, 2);
    doc::Document document;
    document.patterns.push_back(own);
    session_add_document(session, std::move(document), std::nullopt);
  }
};

TEST(ResolvePattern, DocumentBeforeLibraryThenEmptyKey) {
  PatternFixture f;
  const std::vector<doc::Pattern> builtins = builtin_patterns();
  // The document's pattern answers its display name before the library's Grid.
  EXPECT_EQ(resolve_pattern(f.session, "GRID")->id, f.own.id);
  EXPECT_EQ(resolve_pattern(f.session, builtins[3].id)->name, "Grid");
  EXPECT_EQ(resolve_pattern(f.session, "paper noise")->id, builtins[6].id);
  EXPECT_FALSE(resolve_pattern(f.session, "Nothing"));
  // No key: the current library pattern, else the first.
  EXPECT_EQ(resolve_pattern(f.session, "")->name, "Checkerboard");
  f.session.state<PatternLibrary>().current_id = builtins[5].id;
  EXPECT_EQ(resolve_pattern(f.session, "")->name, "Weave");
  f.session.state<PatternLibrary>().current_id = "gone";
  EXPECT_EQ(resolve_pattern(f.session, "")->name, "Checkerboard");
  f.session.state<PatternLibrary>().patterns.clear();
  EXPECT_FALSE(resolve_pattern(f.session, ""));
  EXPECT_FALSE(resolve_pattern(f.session, "Weave"));
  EXPECT_EQ(resolve_pattern(f.session, "grid")->id, f.own.id);
}

TEST(ParamPatternList, StringsResolvedOthersSkippedFirstMissingFails) {
  PatternFixture f;
  const auto list = param_pattern_list(f.session, "pattern.presets.edit",
                                       J(R"(["dots", 7, {"id": "x"}, "Grid"])").as_array());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "Dots");
  EXPECT_EQ((*list)[1].id, f.own.id);
  const auto missing = param_pattern_list(f.session, "pattern.presets.edit",
                                          J(R"(["Dots", "Nope", "Also missing"])").as_array());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            CommandError::invalid_params("pattern.presets.edit", "no pattern \"Nope\""));
}

}  // namespace
}  // namespace av::engine
