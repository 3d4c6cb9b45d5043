#pragma once
// Caret geometry, hit testing and navigation over a laid-out text. Caret and
// hit-test positions are byte offsets into the text; the navigation moves
// take and return character indices.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "text/layout.h"

namespace av::text {

struct CaretPosition {
  float x = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  friend bool operator==(const CaretPosition&, const CaretPosition&) = default;
};

CaretPosition text_layout_caret_at(const TextLayout& layout, std::size_t offset);
// The caret as a segment (x0, y0, x1, y1) in layer space.
std::array<float, 4> text_layout_caret_segment(const TextLayout& layout, std::size_t offset);
std::size_t text_layout_hit_test(const TextLayout& layout, float x, float y);
// The box of every line (x0, y0, x1, y1) in layer space; none without lines.
std::optional<std::array<float, 4>> text_layout_line_bounds(const TextLayout& layout);

// Edge 0: start of the caret's line, 1: its end.
std::size_t text_layout_line_edge(const TextLayout& layout, std::string_view text,
                                  std::size_t index, int edge);
// Direction < 0: the line above, else the line below, at the preferred x.
std::size_t text_layout_line_step(const TextLayout& layout, std::string_view text,
                                  std::size_t index, float preferred_x, int direction);
// Direction 0: start of the previous word, else end of the next word.
std::size_t text_word_boundary(std::string_view text, std::size_t index, int direction);

}  // namespace av::text
