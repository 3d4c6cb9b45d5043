#include "text/glyph_preview.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "core/utf8.h"
#include "raster/rgba_read.h"
#include "text/layout.h"
#include "text/render.h"

namespace av::text {

GlyphMask glyph_preview_mask(FontSystem& system, const doc::CharStyle& style, char32_t ch,
                             std::uint32_t size) {
  const std::uint32_t m = std::clamp<std::uint32_t>(size, 4, 512);
  doc::TextContent c;
  core::append_utf8(c.text, ch);
  doc::CharStyle s = doc::char_style_clone(style);
  s.size_pt = 0.72f * static_cast<float>(m);
  s.tracking = 0.0f;
  s.baseline_shift_pt = 0.0f;
  s.underline = false;
  s.strikethrough = false;
  c.font_family = s.font_family;
  c.size_pt = s.size_pt;
  c.color = s.color;
  c.runs = {doc::TextRun{c.text.size(), std::move(s)}};
  c.antialias = doc::TextAntialias::Smooth;
  const TextLayout layout = layout_text(system, system.fonts, c, 72.0f);
  float left = 0.0f, width = 0.0f;
  if (!layout.lines.empty()) {
    float lo = layout.lines[0].x_start, hi = layout.lines[0].x_end;
    for (const auto& l : layout.lines) lo = std::min(lo, l.x_start), hi = std::max(hi, l.x_end);
    left = lo;
    width = hi - lo;
  }
  const float fm = static_cast<float>(m);
  const Matrix t{1, 0, 0, 1, (fm - width) * 0.5f - left, fm * 0.78f};
  const TextRaster r = render_text_layout(layout, t, {color::ColorMode::Rgb, color::SampleDepth::U8, true},
                                          doc::TextAntialias::Smooth, nullptr);
  const auto side = static_cast<std::int32_t>(m);
  std::vector<raster::Rgba8> px(static_cast<std::size_t>(m) * m);
  raster::surface_read_region_rgba_into(r.surface, {0, 0, side, side}, px);
  GlyphMask mask{m, std::vector<std::uint8_t>(px.size())};
  for (std::size_t i = 0; i < px.size(); ++i) mask.alpha[i] = px[i][3];
  return mask;
}

namespace {

struct Range {
  char32_t lo, hi;
};

bool any_of(char32_t c, std::initializer_list<Range> ranges) {
  for (const auto& r : ranges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

}  // namespace

bool glyph_in_category(char32_t c, std::string_view cat) {
  if (cat == "Basic Latin") return any_of(c, {{0x20, 0x7E}});
  if (cat == "Latin 1") return any_of(c, {{0xA0, 0xFF}});
  if (cat == "Latin Extended-A") return any_of(c, {{0x100, 0x17F}});
  if (cat == "Latin Extended-B") return any_of(c, {{0x180, 0x24F}});
  if (cat == "Greek") return any_of(c, {{0x370, 0x3FF}, {0x1F00, 0x1FFF}});
  if (cat == "Cyrillic") return any_of(c, {{0x400, 0x52F}});
  if (cat == "Punctuation") {
    if (any_of(c, {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}})) {
      return !any_of(c, {{0x24, 0x24}, {0x2B, 0x2B}, {0x3C, 0x3E}, {0x5E, 0x5E}, {0x60, 0x60},
                         {0x7C, 0x7C}, {0x7E, 0x7E}});
    }
    return any_of(c, {{0xA1, 0xA1}, {0xA7, 0xA7}, {0xAB, 0xAB}, {0xB6, 0xB7}, {0xBB, 0xBB}, {0xBF, 0xBF},
                      {0x2010, 0x2027}, {0x2030, 0x205E}, {0x2E00, 0x2E7F}, {0x3000, 0x303F}});
  }
  if (cat == "Numbers") {
    if (any_of(c, {{0x30, 0x39}, {0x2150, 0x218F}})) return true;
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
  }
  if (cat == "Currency") return any_of(c, {{0x24, 0x24}, {0xA2, 0xA5}, {0x20A0, 0x20CF}});
  if (cat == "Symbols") {
    return any_of(c, {{0x5E, 0x5E}, {0x60, 0x60}, {0x7C, 0x7C}, {0x7E, 0x7E}, {0xA6, 0xA6}, {0xA8, 0xA9},
                      {0xAE, 0xB0}, {0xB4, 0xB4}, {0xB8, 0xB8}, {0x2100, 0x214F}, {0x2300, 0x23FF},
                      {0x2500, 0x25FF}});
  }
  if (cat == "Math Symbols") {
    return any_of(c, {{0x2B, 0x2B}, {0x3C, 0x3E}, {0xAC, 0xAC}, {0xB1, 0xB3}, {0xB5, 0xB5}, {0xB9, 0xB9},
                      {0xBC, 0xBE}, {0xD7, 0xD7}, {0xF7, 0xF7}, {0x2070, 0x209F}, {0x2200, 0x22FF},
                      {0x27C0, 0x27EF}, {0x2980, 0x2AFF}});
  }
  if (cat == "Arrows") return any_of(c, {{0x2190, 0x21FF}, {0x27F0, 0x27FF}, {0x2900, 0x297F}, {0x2B00, 0x2BFF}});
  if (cat == "Ornaments") return any_of(c, {{0x2600, 0x27BF}, {0xE000, 0xF8FF}, {0x1F300, 0x1FAFF}});
  return true;
}

}  // namespace av::text
