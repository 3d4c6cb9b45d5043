// Keywords, merged spot pixels and layer moves with linked layers.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/iteration_helpers.h"
#include "engine/layer_lookups.h"

namespace av::engine {
namespace {

TEST(SplitKeywords, TrimsAndDropsEmptyPieces) {
  EXPECT_EQ(split_keywords(" a; b,,c ;", ';', ','), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(split_keywords("", ';', ','), std::vector<std::string>{});
  EXPECT_EQ(split_keywords(";;,", ';', ','), std::vector<std::string>{});
  EXPECT_EQ(split_keywords("one two\t; \u00a0three", ';', ','),
            (std::vector<std::string>{"one two", "three"}));
}

TEST(MergeSpotPixels, CoverageAndSolidity) {
  const color::PixelFormat rgb{color::ColorMode::Rgb, color::SampleDepth::F32, true};
  const std::vector<std::array<float, 3>> composite = {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f},
                                                       {1, 1, 1}};
  const std::array<float, 3> ink = {1, 0, 0.5f};
  struct Case {
    float solidity;
    std::vector<float> coverage;
    std::vector<float> want;
  };
  for (const Case& c : std::vector<Case>{
           {1.0f, {0.0f, 1.0f, 2.0f}, {0.2f, 0.4f, 0.6f, 1, 1, 0, 0.5f, 1, 1, 0, 0.5f, 1}},
           // Solidity 0: the ink multiplies the composite.
           {0.0f, {-1.0f, 1.0f, 1.0f}, {0.2f, 0.4f, 0.6f, 1, 0.2f, 0, 0.3f, 1, 1, 0, 0.5f, 1}},
       }) {
    const auto got = merge_spot_pixels(c.coverage, ink, c.solidity, composite, rgb);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << i;
  }
  // Gray documents take the luma of the merged colour.
  const color::PixelFormat gray{color::ColorMode::Grayscale, color::SampleDepth::F32, false};
  const std::vector<float> one = {0.0f};
  EXPECT_EQ(merge_spot_pixels(one, ink, 1, std::span(composite).first(1), gray).size(), 1u);
}

struct Linked {
  doc::Document d = doc::document_new("t", 8, 8, color::ColorMode::Rgb, color::SampleDepth::U8);
  doc::LayerId a, b, c, lone;
  Linked() {
    for (int i = 0; i < 4; ++i) d.layers.emplace_back();
    d.layers[0].link_group = 5;  // b
    d.layers[2].link_group = 5;  // a
    d.layers[3].link_group = 5;  // c
    b = d.layers[0].id;
    lone = d.layers[1].id;
    a = d.layers[2].id;
    c = d.layers[3].id;
  }
};

TEST(RegionRowWalk, RowsOfTheRegionAtTheirStride) {
  // Two RGB8 pixels per row at x 10..12, rows 5..8, each row padded to 8 bytes.
  std::vector<std::uint8_t> bytes(8 * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const PixelRegion region{
      bytes, {10, 5, 12, 8}, 8, {color::ColorMode::Rgb, color::SampleDepth::U8, false}};
  struct Case {
    std::int32_t first, last;
    std::vector<std::int32_t> rows;
  };
  for (const Case& c :
       std::vector<Case>{{5, 8, {5, 6, 7}}, {0, 100, {5, 6, 7}}, {6, 7, {6}}, {7, 6, {}}}) {
    std::vector<std::int32_t> seen;
    EXPECT_TRUE(region_row_walk(region, c.first, c.last,
                                [&](std::int32_t y, std::span<const std::uint8_t> row) {
                                  ASSERT_EQ(row.size(), 6u);
                                  EXPECT_EQ(row[0], (y - 5) * 8);
                                  EXPECT_EQ(row[5], (y - 5) * 8 + 5);
                                  seen.push_back(y);
                                }));
    EXPECT_EQ(seen, c.rows) << c.first << ".." << c.last;
  }
  // A buffer one byte short of the last row stops before it.
  const PixelRegion short_region{std::span(bytes).first(16 + 5), region.rect, 8, region.format};
  std::vector<std::int32_t> seen;
  EXPECT_FALSE(
      region_row_walk(short_region, 5, 8, [&](std::int32_t y, auto) { seen.push_back(y); }));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{5, 6}));
  // A stride so large that the offset would overflow is refused, not wrapped.
  const PixelRegion huge{bytes, region.rect, SIZE_MAX / 2, region.format};
  seen.clear();
  EXPECT_FALSE(region_row_walk(huge, 5, 8, [&](std::int32_t y, auto) { seen.push_back(y); }));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{5}));
}

TEST(ExpandWithLinkedLayers, GivenIdsFirstThenTreeOrder) {
  Linked f;
  EXPECT_EQ(expand_with_linked_layers(f.d, std::vector<doc::LayerId>{f.a}),
            (std::vector<doc::LayerId>{f.a, f.b, f.c}));
  EXPECT_EQ(expand_with_linked_layers(f.d, std::vector<doc::LayerId>{f.c, f.a}),
            (std::vector<doc::LayerId>{f.c, f.a, f.b}));
  EXPECT_EQ(expand_with_linked_layers(f.d, std::vector<doc::LayerId>{f.lone, f.lone}),
            (std::vector<doc::LayerId>{f.lone, f.lone}));
}

TEST(AlignLayerMoves, FloorHalvingAndLinkedLayers) {
  Linked f;
  struct Case {
    std::uint8_t mode;
    std::int64_t target2;
    std::int32_t shift;
  };
  // Bounds x 10..21, y 4..9.
  const std::vector<LayerBounds> items = {{f.lone, {10, 4, 21, 9}}};
  for (const Case& c : std::vector<Case>{
           {0, 0, -4},    // top to 0
           {1, 10, -2},   // centre 6.5 to 5: (10 - 13) / 2 floors to -2
           {2, 20, 1},    // bottom 9 to 10
           {3, 0, -10},   // left to 0
           {4, 28, -2},   // centre 15.5 to 14: (28 - 31) / 2 floors to -2, not -1
           {5, 45, 1},    // right 21 to 22.5: (45 - 42) / 2 floors to 1
       }) {
    const auto moves = align_layer_moves(items, c.mode, c.target2, f.d);
    ASSERT_EQ(moves.size(), 1u);
    const LayerMove want =
        c.mode <= 2 ? LayerMove{f.lone, 0, c.shift} : LayerMove{f.lone, c.shift, 0};
    EXPECT_EQ(moves[0], want) << int(c.mode);
  }
  const std::vector<LayerBounds> linked = {{f.a, {0, 0, 4, 4}}};
  EXPECT_EQ(align_layer_moves(linked, 3, 6, f.d),
            (std::vector<LayerMove>{{f.a, 3, 0}, {f.b, 3, 0}, {f.c, 3, 0}}));
  const std::vector<LayerMove> spread = {{f.lone, 2, 0}, {f.b, 0, -7}};
  EXPECT_EQ(distribute_layer_moves(spread, f.d),
            (std::vector<LayerMove>{{f.lone, 2, 0}, {f.b, 0, -7}, {f.a, 0, -7}, {f.c, 0, -7}}));
}

}  // namespace
}  // namespace av::engine
