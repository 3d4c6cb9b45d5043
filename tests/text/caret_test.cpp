#include "text/caret.h"

#include <gtest/gtest.h>

namespace av::text {
namespace {

// Two lines: "abc" (clusters 10 wide from x 0, y 2 to 12) over two
// right-to-left clusters in visual order (y 20 to 30).
TextLayout two_lines() {
  TextLayout l;
  l.lines = {{0, 3, 0, 10, 0, 30, 8, 2}, {4, 6, 1, 28, 0, 20, 8, 2}};
  l.clusters = {{0, 1, 0, 0, 10, false}, {1, 2, 0, 10, 10, false}, {2, 3, 0, 20, 10, false},
                {5, 6, 1, 0, 10, true},  {4, 5, 1, 10, 10, true}};
  return l;
}

TEST(Caret, EmptyLayout) {
  const TextLayout l;
  EXPECT_EQ(text_layout_caret_at(l, 5), (CaretPosition{0, 0, 0}));
  EXPECT_EQ(text_layout_caret_segment(l, 5), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(text_layout_hit_test(l, 3, 3), 0u);
  EXPECT_FALSE(text_layout_line_bounds(l));
  EXPECT_EQ(text_layout_line_edge(l, "abc", 9, 1), 3u);
  EXPECT_EQ(text_layout_line_step(l, "abc", 2, 0, 1), 2u);
}

TEST(Caret, PositionsAtClusterEdges) {
  const TextLayout l = two_lines();
  const std::pair<std::size_t, CaretPosition> cases[] = {
      {0, {0, 2, 12}},    {2, {20, 2, 12}},  {3, {30, 2, 12}},  // after the c
      {5, {10, 20, 30}},                                       // start of a right-to-left cluster
      {6, {0, 20, 30}},                                        // its end is its left edge
      {99, {20, 20, 30}},                                      // beyond: the last line's end
  };
  for (const auto& [offset, want] : cases) EXPECT_EQ(text_layout_caret_at(l, offset), want) << offset;
  TextLayout v = l;
  v.orientation = 1;
  EXPECT_EQ(text_layout_caret_segment(v, 2), (std::array<float, 4>{-2, 20, -12, 20}));
  EXPECT_EQ(text_layout_caret_segment(l, 2), (std::array<float, 4>{20, 2, 20, 12}));
}

TEST(Caret, HitTests) {
  const TextLayout l = two_lines();
  struct Case {
    float x, y;
    std::size_t want;
  };
  const Case cases[] = {
      {26, 5, 3},    {24, 5, 2},    // right and left half of the c
      {-50, 5, 0},   {500, 5, 3},   // beyond the ends
      {1, -100, 0},  {25, 500, 4},  // above all lines, below all lines
      {1, 16, 0},                   // midway between the lines: the upper one
      {3, 25, 6},                   // left half of a right-to-left cluster: its end
      {7, 25, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(text_layout_hit_test(l, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(Caret, LineBounds) {
  TextLayout l = two_lines();
  EXPECT_EQ(text_layout_line_bounds(l), (std::array<float, 4>{0, 2, 30, 30}));
  l.orientation = 1;
  EXPECT_EQ(text_layout_line_bounds(l), (std::array<float, 4>{-30, 0, -2, 30}));
}

TEST(Navigation, LineEdgesAndSteps) {
  const TextLayout l = two_lines();
  const std::string text = "abc\nde";
  EXPECT_EQ(text_layout_line_edge(l, text, 1, 0), 0u);
  EXPECT_EQ(text_layout_line_edge(l, text, 1, 1), 3u);  // before the break
  EXPECT_EQ(text_layout_line_edge(l, text, 5, 0), 4u);
  EXPECT_EQ(text_layout_line_edge(l, text, 50, 1), 6u);
  EXPECT_EQ(text_layout_line_step(l, text, 1, 5, -1), 0u);  // up from the first line
  EXPECT_EQ(text_layout_line_step(l, text, 4, 5, 1), 6u);   // down from the last line
  EXPECT_EQ(text_layout_line_step(l, text, 1, 5, 1), 5u);
  EXPECT_EQ(text_layout_line_step(l, text, 5, 24, -1), 2u);
  // A line of no height still moves half a pixel past it.
  TextLayout flat;
  flat.lines = {{0, 1, 0, 0, 0, 10, 0, 0}, {1, 2, 0, 0.4f, 0, 10, 0, 0}};
  flat.clusters = {{0, 1, 0, 0, 10, false}, {1, 2, 1, 0, 10, false}};
  EXPECT_EQ(text_layout_line_step(flat, "ab", 0, 0, 1), 2u);
}

TEST(Navigation, WordBoundaries) {
  struct Case {
    const char* text;
    std::size_t index;
    int direction;
    std::size_t want;
  };
  const Case cases[] = {
      {"hello world", 2, 1, 5},   {"hello world", 8, 0, 6},  {"hello world", 6, 0, 0},
      {"hello world", 11, 1, 11}, {"hello world", 99, 1, 11}, {"a, ... b", 1, 1, 8},
      {"x\xC2\xB2 y", 0, 1, 2},   // x and a superscript two: one word
      {"\xC3\xA9t\xC3\xA9 z", 4, 0, 0}, {"", 3, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_word_boundary(c.text, c.index, c.direction), c.want) << c.text << " " << c.index;
  }
}

}  // namespace
}  // namespace av::text
