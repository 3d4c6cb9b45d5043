#pragma once
// Text layout: a text layer's text, character runs and paragraph runs become
// lines, caret clusters and positioned glyphs in the layer's text space
// (pixels, y down). Callers hold the global font lock around `layout_text`.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/text.h"
#include "text/fonts.h"

namespace av::text {

struct LayoutGlyphRun {
  std::vector<std::int16_t> coords;  // normalised variation coordinates, 2.14
  FontDataRef font;
  std::uint32_t face_index = 0;
  float font_size_px = 0.0f;
  float skew_deg = 0.0f;
  bool embolden = false;
};

struct LayoutGlyph {
  std::uint32_t run = 0;
  std::uint32_t glyph_id = 0;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t style = 0;
  std::uint8_t mode = 0;  // 0 horizontal; 1 upright, 2 sideways in vertical text
};

struct LayoutDecoration {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  std::uint32_t style = 0;
};

struct LayoutLine {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t paragraph = 0;
  float baseline = 0.0f;
  float x_start = 0.0f;
  float x_end = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
};

struct LayoutCluster {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  float x = 0.0f;
  float advance = 0.0f;
  bool rtl = false;
};

struct TextLayout {
  std::vector<LayoutGlyphRun> glyph_runs;
  std::vector<LayoutGlyph> glyphs;
  std::vector<LayoutDecoration> decorations;
  std::vector<LayoutLine> lines;
  std::vector<LayoutCluster> clusters;
  std::vector<doc::CharStyle> styles;
  float scale = 1.0f;
  std::uint8_t orientation = 0;
};

// The byte ranges of the paragraphs, each with its terminator (LF, CR or
// CR LF); one more range after the last terminator, so never empty.
std::vector<std::pair<std::size_t, std::size_t>> text_paragraph_ranges(std::string_view text);

TextLayout layout_text(FontSystem& system, FontCollection& fonts, const doc::TextContent& content,
                       float resolution);

}  // namespace av::text
