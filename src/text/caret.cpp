#include "text/caret.h"

#include <bit>
#include <cmath>
#include <limits>

#include <unicode/uchar.h>

#include "core/utf8.h"

namespace av::text {

namespace {

bool is_continuation(std::string_view t, std::size_t i) {
  return i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80;
}

std::size_t char_count(std::string_view t) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < t.size(); ++i) n += !is_continuation(t, i);
  return n;
}

std::size_t char_to_byte(std::string_view t, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is_continuation(t, i)) continue;
    if (seen == index) return i;
    ++seen;
  }
  return t.size();
}

std::size_t chars_before(std::string_view t, std::size_t byte) {
  return char_count(t.substr(0, std::min(byte, t.size())));
}

std::size_t floor_boundary(std::string_view t, std::size_t b) {
  b = std::min(b, t.size());
  while (b > 0 && is_continuation(t, b)) --b;
  return b;
}

float top_of(const LayoutLine& l) { return l.baseline - l.ascent; }
float bottom_of(const LayoutLine& l) { return l.baseline + l.descent; }

std::size_t containing_line(const TextLayout& layout, std::size_t b) {
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    if (layout.lines[i].start <= b && layout.lines[i].end >= b) return i;
  }
  return layout.lines.size() - 1;
}

// The caret's line: the line of a cluster starting at b, else the line
// holding b, else the last.
std::size_t caret_line(const TextLayout& layout, std::size_t b) {
  for (const auto& c : layout.clusters) {
    if (c.start == b && c.line < layout.lines.size()) return static_cast<std::size_t>(c.line);
  }
  return containing_line(layout, b);
}

bool is_word_char(char32_t c) {
  return u_isalpha(static_cast<UChar32>(c)) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

CaretPosition text_layout_caret_at(const TextLayout& layout, std::size_t offset) {
  if (layout.lines.empty()) return {};
  for (const auto& c : layout.clusters) {
    if (c.start == offset && c.line < layout.lines.size()) {
      const LayoutLine& l = layout.lines[c.line];
      return {c.rtl ? c.x + c.advance : c.x, top_of(l), bottom_of(l)};
    }
  }
  const std::size_t li = containing_line(layout, offset);
  const LayoutLine& l = layout.lines[li];
  float x = l.x_end;
  for (const auto& c : layout.clusters) {
    if (c.line == li && c.end == offset) {
      x = c.rtl ? c.x : c.x + c.advance;
      break;
    }
  }
  return {x, top_of(l), bottom_of(l)};
}

std::array<float, 4> text_layout_caret_segment(const TextLayout& layout, std::size_t offset) {
  if (layout.lines.empty()) return {0, 0, 0, 0};
  const CaretPosition c = text_layout_caret_at(layout, offset);
  if (layout.orientation == 0) return {c.x, c.top, c.x, c.bottom};
  return {-c.top, c.x, -c.bottom, c.x};
}

std::size_t text_layout_hit_test(const TextLayout& layout, float px, float py) {
  if (layout.lines.empty()) return 0;
  std::size_t best_line = 0;
  float best = 0.0f;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const LayoutLine& l = layout.lines[i];
    const float top = top_of(l), bottom = bottom_of(l);
    const float d = py < top ? top - py : py > bottom ? py - bottom : 0.0f;
    // Floats by their total order: NaN sorts after every number.
    auto key = [](float v) {
      auto bits = std::bit_cast<std::int32_t>(v);
      return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    };
    if (i == 0 || key(d) < key(best)) best = d, best_line = i;
  }
  const LayoutCluster* chosen = nullptr;
  bool left_half = false;
  float best_d = std::numeric_limits<float>::max();
  for (const auto& c : layout.clusters) {
    if (c.line != best_line) continue;
    const bool left = px < c.x + c.advance / 2.0f;
    const float d = left ? std::fabs(px - c.x) : std::fabs(px - c.x - c.advance);
    if (d < best_d) best_d = d, chosen = &c, left_half = left;
  }
  if (!chosen) {
    bool any = false;
    for (const auto& c : layout.clusters) any = any || c.line == best_line;
    if (!any) return static_cast<std::size_t>(layout.lines[best_line].end);
    // Every distance was NaN: the first cluster of the line.
    for (const auto& c : layout.clusters) {
      if (c.line == best_line) return static_cast<std::size_t>(c.end);
    }
  }
  const bool start = left_half != chosen->rtl;
  return static_cast<std::size_t>(start ? chosen->start : chosen->end);
}

std::optional<std::array<float, 4>> text_layout_line_bounds(const TextLayout& layout) {
  if (layout.lines.empty()) return std::nullopt;
  float x0 = NAN, x1 = NAN, top = NAN, bottom = NAN;
  for (const auto& l : layout.lines) {
    x0 = std::fmin(x0, l.x_start);
    x1 = std::fmax(x1, l.x_end);
    top = std::fmin(top, top_of(l));
    bottom = std::fmax(bottom, bottom_of(l));
  }
  if (layout.orientation == 0) return std::array<float, 4>{x0, top, x1, bottom};
  return std::array<float, 4>{-bottom, x0, -top, x1};
}

std::size_t text_layout_line_edge(const TextLayout& layout, std::string_view text,
                                  std::size_t index, int edge) {
  const std::size_t n = char_count(text);
  index = std::min(index, n);
  if (layout.lines.empty()) return index;
  const std::size_t b = char_to_byte(text, index);
  const LayoutLine& l = layout.lines[containing_line(layout, b)];
  const auto at = static_cast<std::size_t>(edge == 0 ? l.start : l.end);
  return chars_before(text, floor_boundary(text, at));
}

std::size_t text_layout_line_step(const TextLayout& layout, std::string_view text,
                                  std::size_t index, float preferred_x, int direction) {
  const std::size_t n = char_count(text);
  index = std::min(index, n);
  if (layout.lines.empty()) return index;
  const std::size_t b = char_to_byte(text, index);
  const LayoutLine& l = layout.lines[caret_line(layout, b)];
  const float top = top_of(l), bottom = bottom_of(l);
  const float diff = bottom - top;
  const float half = std::isnan(diff) ? 0.5f : std::max(diff, 1.0f) / 2.0f;
  const float y = direction < 0 ? top - half : bottom + half;
  float first_top = NAN, last_bottom = NAN;
  for (const auto& line : layout.lines) {
    first_top = std::fmin(first_top, top_of(line));
    last_bottom = std::fmax(last_bottom, bottom_of(line));
  }
  if (first_top > y) return 0;
  if (y > last_bottom) return n;
  const std::size_t hit = text_layout_hit_test(layout, preferred_x, y);
  return chars_before(text, floor_boundary(text, hit));
}

std::size_t text_word_boundary(std::string_view text, std::size_t index, int direction) {
  const std::u32string chars =
      core::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  std::size_t i = std::min(index, chars.size());
  if (direction != 0) {
    while (i < chars.size() && !is_word_char(chars[i])) ++i;
    while (i < chars.size() && is_word_char(chars[i])) ++i;
  } else {
    while (i > 0 && !is_word_char(chars[i - 1])) --i;
    while (i > 0 && is_word_char(chars[i - 1])) --i;
  }
  return i;
}

}  // namespace av::text
