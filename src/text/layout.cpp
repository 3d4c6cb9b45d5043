#include "text/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include <hb-ot.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <ft2build.h>
#include FT_OUTLINE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include "core/utf8.h"
#include "text/font_names.h"
#include "text/fonts_internal.h"
#include "text/layout_internal.h"
#include "text/run_style.h"
#include "text/cjk.h"

namespace av::text {

std::unique_ptr<LayoutContext> make_layout_context() { return std::make_unique<LayoutContext>(); }

std::vector<std::pair<std::size_t, std::size_t>> text_paragraph_ranges(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.emplace_back(start, i + 1);
      start = i + 1;
    } else if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back(start, i + 1);
      start = i + 1;
    }
  }
  out.emplace_back(start, text.size());
  return out;
}

namespace {

constexpr float kSyntheticSkewDeg = 14.0f;

// ---------------------------------------------------------------------------
// Characters

struct Char {
  std::size_t byte = 0;  // offset in the shaping text
  std::size_t len = 0;
  char32_t cp = 0;
};

std::vector<Char> decode_chars(std::string_view s) {
  std::vector<Char> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  std::size_t at = 0;
  while (at < s.size()) {
    const core::Utf8Step st = core::utf8_step(p + at, end);
    out.push_back({at, st.length, st.code_point});
    at += st.length;
  }
  return out;
}

// The upper-case form used by capitals: Latin-1 by its fixed rules, the rest
// by the full Unicode mapping.
std::u32string upper_form(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::u32string(1, c & ~char32_t{0x20});
  if (c == 0xB5) return U"\u039C";
  if (c == 0xDF) return std::u32string(1, c);  // "SS": sharp s stays itself
  if (c == 0xFF) return U"\u0178";
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return std::u32string(1, c - 0x20);
  if (c < 0x80) return std::u32string(1, c);
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c));
  UChar dst[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t m = u_strToUpper(dst, 16, src, n, "", &status);
  if (U_FAILURE(status) || m > 16) return std::u32string(1, c);
  std::u32string out;
  for (int32_t i = 0; i < m;) {
    UChar32 u;
    U16_NEXT(dst, i, m, u);
    out.push_back(static_cast<char32_t>(u));
  }
  return out;
}

std::size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

bool is_lower(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_white(char32_t c) { return c == '\n' || core::is_unicode_space(c); }

// Characters that take the font of the character before them.
bool joins_previous(char32_t c) {
  const auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_NON_SPACING_MARK || cat == U_ENCLOSING_MARK || cat == U_COMBINING_SPACING_MARK ||
         cat == U_FORMAT_CHAR || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// ---------------------------------------------------------------------------
// Shaping results

struct ShapedGlyph {
  std::uint32_t id = 0;
  float x_offset = 0.0f, y_offset = 0.0f, advance = 0.0f;
};

struct Cluster {
  std::size_t start = 0, end = 0;  // bytes of the shaping text
  float advance = 0.0f;            // shaped advance, letter spacing included
  std::vector<ShapedGlyph> glyphs;  // in visual order
  bool space = false;               // U+0020 or U+00A0: justification widens it
  bool white = false;               // hangs at the end of a line
  bool newline = false;             // a forced line break
};

struct Item {
  std::size_t start = 0, end = 0;  // bytes of the shaping text
  std::uint8_t level = 0;
  std::uint32_t props = 0;  // index into the paragraph's property sets
  std::uint32_t brush = 0;  // the run index
  float size = 0.0f;        // pixels
  const OpenFace* face = nullptr;
  std::vector<std::int16_t> coords;
  float skew_deg = 0.0f;
  bool embolden = false;
  float ascent = 0.0f, descent = 0.0f;
  float underline_offset = 0.0f, underline_size = 0.0f;
  float strike_offset = 0.0f, strike_size = 0.0f;
  std::vector<Cluster> clusters;  // logical order
};

struct PropSet {
  RunStyleProperties props;
  std::vector<const OpenFace*> faces;  // the font stack, resolved
  std::vector<hb_feature_t> features;
  std::vector<SettingItem> variations;
  std::uint8_t orientation = 0;  // vertical text: 0 sideways, 1 upright, 2 upright alternates
};

// How a character stands in vertical text: 2 upright with vertical
// alternates, 1 upright, 0 on its side.
std::uint8_t orientation_class(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  static constexpr Range kAlternates[] = {
      {0x2014, 0x2016}, {0x2025, 0x2026}, {0x2329, 0x232A}, {0x3008, 0x3011}, {0x3014, 0x301F},
      {0x3030, 0x3030}, {0x30A0, 0x30A0}, {0x30FC, 0x30FC}, {0xFE59, 0xFE5E}, {0xFF08, 0xFF09},
      {0xFF0D, 0xFF0D}, {0xFF1A, 0xFF1E}, {0xFF3B, 0xFF3B}, {0xFF3D, 0xFF3D}, {0xFF3F, 0xFF3F},
      {0xFF5B, 0xFF60}, {0xFFE3, 0xFFE3}};
  static constexpr Range kUpright[] = {
      {0xA7, 0xA7},     {0xA9, 0xA9},     {0xAE, 0xAE},     {0xB1, 0xB1},   {0xBC, 0xBE},
      {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2E80, 0x2EFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE4F},
      {0x1F000, 0x1FAFF}};
  for (const auto& r : kAlternates) {
    if (c >= r.lo && c <= r.hi) return 2;
  }
  if (c >= 0xFF61 && c <= 0xFFDC) return 0;
  if (cjk_script_of(c)) return 1;
  for (const auto& r : kUpright) {
    if (c >= r.lo && c <= r.hi) return 1;
  }
  return 0;
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Where an upright glyph's outline starts below the pen on the column.
float vertical_origin(const OpenFace& face, std::uint32_t glyph, float size) {
  const float p = size / static_cast<float>(std::max(face.upem, 1u));
  auto table = [&](hb_tag_t tag) {
    hb_blob_t* b = hb_face_reference_table(face.hb_face, tag);
    unsigned len = 0;
    const char* d = hb_blob_get_data(b, &len);
    std::vector<std::uint8_t> out(d, d + len);
    hb_blob_destroy(b);
    return out;
  };
  const std::vector<std::uint8_t> vorg = table(HB_TAG('V', 'O', 'R', 'G'));
  if (vorg.size() >= 8) {
    auto y = static_cast<std::int16_t>(be16(&vorg[4]));
    const std::size_t n = be16(&vorg[6]);
    for (std::size_t i = 0; i < n && 8 + 4 * i + 4 <= vorg.size(); ++i) {
      if (be16(&vorg[8 + 4 * i]) == glyph) {
        y = static_cast<std::int16_t>(be16(&vorg[8 + 4 * i + 2]));
        break;
      }
    }
    const float v = static_cast<float>(y) * p;
    if (std::isfinite(v)) return v;
  } else {
    const std::vector<std::uint8_t> vhea = table(HB_TAG('v', 'h', 'e', 'a'));
    const std::vector<std::uint8_t> vmtx = table(HB_TAG('v', 'm', 't', 'x'));
    if (vhea.size() >= 36 && !vmtx.empty()) {
      const std::size_t longs = be16(&vhea[34]);
      std::optional<std::int16_t> tsb;
      if (glyph < longs) {
        if (4 * glyph + 4 <= vmtx.size()) tsb = static_cast<std::int16_t>(be16(&vmtx[4 * glyph + 2]));
      } else {
        const std::size_t at = 4 * longs + 2 * (glyph - longs);
        if (at + 2 <= vmtx.size()) tsb = static_cast<std::int16_t>(be16(&vmtx[at]));
      }
      FT_Face ft = face.ft;
      if (tsb && FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
          ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&ft->glyph->outline, &box);
        const float v = (static_cast<float>(*tsb) + static_cast<float>(box.yMax)) * p;
        if (std::isfinite(v)) return v;
      }
    }
  }
  hb_font_extents_t ext{};
  hb_font_get_h_extents(face.hb_font, &ext);
  const float asc = static_cast<float>(ext.ascender), desc = static_cast<float>(ext.descender);
  float r = 0.88f;
  if (std::isfinite(asc) && std::isfinite(desc) && asc - desc > 0.0f) r = std::clamp(asc / (asc - desc), 0.0f, 1.0f);
  return size * r;
}

bool in_set(char32_t c, std::span<const char32_t> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}
constexpr char32_t kClosing[] = {0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015,
                                 0x3017, 0x3019, 0xFF09, 0xFF0C, 0xFF0E, 0xFF3D, 0xFF5D};
constexpr char32_t kOpening[] = {0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014,
                                 0x3016, 0x3018, 0xFF08, 0xFF3B, 0xFF5B};

std::vector<const OpenFace*> resolve_stack(FontCollection& fonts, const RunStyleProperties& p) {
  std::vector<const OpenFace*> out;
  auto add_family = [&](std::string_view name) {
    if (const FontFace* f = fonts.match_face(name, p.font_weight, p.italic)) {
      if (const OpenFace* of = fonts.loaded_faces().open(*f)) {
        if (std::find(out.begin(), out.end(), of) == out.end()) out.push_back(of);
      }
    }
  };
  for (const auto& item : parse_font_stack(p.font_stack)) {
    if (item.generic) {
      if (const auto* members = fonts.generic_family(item.name)) {
        for (const auto& m : *members) add_family(m);
      }
    } else {
      add_family(item.name);
    }
  }
  return out;
}

hb_font_t* instance_font(const Item& item, const PropSet& ps, std::vector<std::int16_t>& coords) {
  hb_font_t* font = hb_font_create_sub_font(item.face->hb_font);
  std::vector<hb_variation_t> vars;
  for (const auto& v : ps.variations) vars.push_back({v.tag, v.value});
  // A face with a weight axis is set to the requested weight unless the run
  // names the axis itself.
  const hb_tag_t wght = HB_TAG('w', 'g', 'h', 't');
  hb_ot_var_axis_info_t axis;
  if (hb_ot_var_find_axis_info(item.face->hb_face, wght, &axis) &&
      std::none_of(vars.begin(), vars.end(), [&](const hb_variation_t& v) { return v.tag == wght; })) {
    vars.push_back({wght, ps.props.font_weight});
  }
  if (!vars.empty()) hb_font_set_variations(font, vars.data(), static_cast<unsigned>(vars.size()));
  unsigned n = 0;
  const int* c = hb_font_get_var_coords_normalized(font, &n);
  coords.clear();
  bool any = false;
  for (unsigned i = 0; i < n; ++i) {
    coords.push_back(static_cast<std::int16_t>(c[i]));
    any = any || c[i] != 0;
  }
  if (!any) coords.clear();
  return font;
}

float metric(hb_font_t* font, hb_ot_metrics_tag_t tag, float k) {
  hb_position_t v = 0;
  hb_ot_metrics_get_position_with_fallback(font, tag, &v);
  return static_cast<float>(v) * k;
}

void shape_item(Item& item, const PropSet& ps, std::string_view text, const std::vector<Char>& chars,
                std::size_t first_char) {
  hb_font_t* font = instance_font(item, ps, item.coords);
  const float k = item.size / static_cast<float>(item.face->upem);
  hb_font_extents_t ext{};
  hb_font_get_h_extents(font, &ext);
  item.ascent = static_cast<float>(ext.ascender) * k;
  item.descent = -static_cast<float>(ext.descender) * k;
  item.underline_offset = metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, k);
  item.underline_size = metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, k);
  item.strike_offset = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, k);
  item.strike_size = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, k);

  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()),
                     static_cast<unsigned>(item.start), static_cast<int>(item.end - item.start));
  hb_buffer_set_direction(buf, item.level & 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
  if (ps.props.locale) {
    hb_buffer_set_language(buf, hb_language_from_string(ps.props.locale->c_str(), -1));
  }
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, ps.features.data(), static_cast<unsigned>(ps.features.size()));
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);

  // Group the glyphs by cluster (HarfBuzz gives them in visual order).
  std::map<std::size_t, Cluster> by_start;
  for (unsigned i = 0; i < n; ++i) {
    Cluster& c = by_start[info[i].cluster];
    c.start = info[i].cluster;
    c.glyphs.push_back({info[i].codepoint, static_cast<float>(pos[i].x_offset) * k,
                        -static_cast<float>(pos[i].y_offset) * k,
                        static_cast<float>(pos[i].x_advance) * k});
  }
  hb_buffer_destroy(buf);
  hb_font_destroy(font);

  item.clusters.clear();
  for (auto& [start, c] : by_start) item.clusters.push_back(std::move(c));
  for (std::size_t i = 0; i < item.clusters.size(); ++i) {
    Cluster& c = item.clusters[i];
    c.end = i + 1 < item.clusters.size() ? item.clusters[i + 1].start : item.end;
    bool all_white = true;
    std::size_t count = 0;
    char32_t only = 0;
    for (std::size_t ci = first_char; ci < chars.size() && chars[ci].byte < c.end; ++ci) {
      if (chars[ci].byte < c.start) continue;
      ++count;
      only = chars[ci].cp;
      all_white = all_white && is_white(chars[ci].cp);
      if (chars[ci].cp == '\n') c.newline = true;
    }
    c.white = count > 0 && all_white;
    c.space = count == 1 && (only == 0x20 || only == 0xA0);
    if (c.newline) {
      c.glyphs.clear();  // a forced break draws nothing and takes no room
    }
    c.advance = 0.0f;
    for (const auto& g : c.glyphs) c.advance += g.advance;
    if (!c.newline && !c.glyphs.empty()) {
      c.advance += ps.props.letter_spacing;
      c.glyphs.back().advance += ps.props.letter_spacing;
    }
  }
}

// Where a cluster sits in the paragraph: its item and its index there.
struct ClusterRef {
  std::uint32_t item = 0;
  std::uint32_t index = 0;
};

struct LinePiece {
  std::uint32_t item = 0;
  std::uint32_t first = 0, last = 0;  // cluster indices [first, last) of the item, logical
  float offset = 0.0f;                // along the line, from the line's content start
  float advance = 0.0f;
};

struct BrokenLine {
  std::size_t first = 0, last = 0;  // logical cluster refs [first, last)
  std::vector<LinePiece> pieces;    // visual order
  float advance = 0.0f;
  float trailing_white = 0.0f;
  float ascent = 0.0f, descent = 0.0f;
  float align_offset = 0.0f;
  bool last_of_paragraph = false;
  bool forced = false;
};

// Visual order of pieces by their bidi levels (reversal of every maximal
// sequence at or above each odd and even level, highest first).
void reorder_visually(std::vector<LinePiece>& pieces, const std::vector<Item>& items) {
  if (pieces.empty()) return;
  std::uint8_t hi = 0, lo_odd = 255;
  for (const auto& p : pieces) {
    const std::uint8_t l = items[p.item].level;
    hi = std::max(hi, l);
    if (l & 1) lo_odd = std::min(lo_odd, l);
  }
  if (lo_odd == 255) return;
  for (int level = hi; level >= lo_odd; --level) {
    for (std::size_t i = 0; i < pieces.size();) {
      if (items[pieces[i].item].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < pieces.size() && items[pieces[j].item].level >= level) ++j;
      std::reverse(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                   pieces.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

// Top of the outline of "d" at the run's size, else the cap height, else
// three quarters of the ascent.
float first_baseline_offset(const Item& item) {
  FT_Face ft = item.face->ft;
  const float k = item.size / static_cast<float>(item.face->upem);
  if (FT_HAS_MULTIPLE_MASTERS(ft)) {
    std::vector<FT_Fixed> blend;
    for (std::int16_t c : item.coords) blend.push_back(static_cast<FT_Fixed>(c) * 4);
    FT_Set_Var_Blend_Coordinates(ft, static_cast<FT_UInt>(blend.size()), blend.empty() ? nullptr : blend.data());
  }
  const FT_UInt gid = FT_Get_Char_Index(ft, 'd');
  if (gid != 0 && FT_Load_Glyph(ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    return static_cast<float>(box.yMax) * k;
  }
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0) {
    return static_cast<float>(os2->sCapHeight) * k;
  }
  return 0.75f * item.ascent;
}

struct Geometry {
  bool box = false;
  float origin = 0.0f, extent = 0.0f, x = 0.0f, y = 0.0f, height = 0.0f, extent_x = 0.0f;
};

std::size_t run_at(const std::vector<std::size_t>& starts, std::size_t p) {
  std::size_t r = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] <= p) r = i;
    else break;
  }
  return r;
}

bool small_caps_native(FontCollection& fonts, const doc::CharStyle& s) {
  const std::string family = fonts.find_family(s.font_family) ? s.font_family : std::string("Inter");
  const float w = s.weight == 0 ? 1.0f : s.weight > 1000 ? 1000.0f : static_cast<float>(s.weight);
  const FontFace* face = fonts.match_face(family, w, s.italic);
  if (!face) return false;
  const OpenFace* of = fonts.loaded_faces().open(*face);
  if (!of) return false;
  hb_blob_t* gsub = hb_face_reference_table(of->hb_face, HB_TAG('G', 'S', 'U', 'B'));
  unsigned len = 0;
  const auto* d = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(gsub, &len));
  bool found = false;
  if (d && len >= 8) {
    const std::size_t list = (std::size_t{d[6]} << 8) | d[7];
    if (list + 2 <= len) {
      const std::size_t count = (std::size_t{d[list]} << 8) | d[list + 1];
      for (std::size_t i = 0; i < count && !found; ++i) {
        const std::size_t rec = list + 2 + 6 * i;
        if (rec + 6 > len) break;
        found = d[rec] == 's' && d[rec + 1] == 'm' && d[rec + 2] == 'c' && d[rec + 3] == 'p';
      }
    }
  }
  hb_blob_destroy(gsub);
  return found;
}

// Manual and optical kerning after each cluster of a line but the last
// (visual order), in pixels.
template <typename StyleAt>
std::vector<float> kerning_extras(const std::vector<const Cluster*>& cl,
                                  const std::vector<const Item*>& items, std::size_t mark,
                                  StyleAt&& style_at, OpticalKerningState& optical) {
  std::vector<float> extra(cl.size(), 0.0f);
  for (std::size_t i = 0; i + 1 < cl.size(); ++i) {
    const Cluster& a = *cl[i];
    const Cluster& b = *cl[i + 1];
    if (a.start < mark) continue;
    const doc::CharStyle& ls = style_at(a.start);
    const doc::CharStyle& rs = style_at(b.start);
    float k = std::isfinite(ls.kern) ? ls.kern : 0.0f;
    const Item& ia = *items[i];
    const Item& ib = *items[i + 1];
    auto kernable = [mark](const Cluster& c, const Item& it) {
      return !c.glyphs.empty() && !c.space && !(mark > 0 && c.end <= mark) && !(it.level & 1);
    };
    if (ls.kerning == doc::Kerning::Optical && ls.kern == 0.0f &&
        rs.kerning == doc::Kerning::Optical && rs.kern == 0.0f && kernable(a, ia) &&
        kernable(b, ib) && ia.face && ia.face == ib.face && ia.coords == ib.coords &&
        std::fabs(ia.size - ib.size) < 0.001f) {
      if (auto m = optical_kern_pair(optical, ia.face, ia.coords, a.glyphs.back().id,
                                     b.glyphs.front().id)) {
        const float s = ls.size_pt;
        const float z = s > 0.0f && std::isfinite(s)
                            ? 11.0f * std::log(95.0f / std::min(95.0f, std::max(15.0f, s)))
                            : 0.0f;
        k = k + *m + z;
      }
    }
    extra[i] = k / 1000.0f * ia.size;
  }
  return extra;
}

}  // namespace

TextLayout layout_text(FontSystem& system, FontCollection& fonts, const doc::TextContent& content,
                       float resolution) {
  TextLayout out;
  const float scale = resolution > 0.0f ? resolution / 72.0f : 1.0f;
  out.scale = scale;
  out.orientation = static_cast<std::uint8_t>(content.orientation);
  const std::vector<doc::TextRun> runs = doc::text_runs_normalized(content);
  const std::vector<doc::ParagraphRun> paras = doc::paragraph_runs_normalized(content);
  const std::string& text = content.text;
  LayoutContext& ctx = *system.layout_context;

  // Styles, with PostScript names resolved.
  std::vector<std::size_t> run_starts, para_starts;
  {
    std::size_t at = 0;
    for (const auto& r : runs) run_starts.push_back(at), at += r.len;
    at = 0;
    for (const auto& p : paras) para_starts.push_back(at), at += p.len;
  }
  for (const auto& r : runs) {
    doc::CharStyle s = doc::char_style_clone(r.style);
    if (s.postscript_name) {
      const ResolvedFont rf = resolve_font_name(fonts, *s.postscript_name);
      if (rf.exact || (!fonts.find_family(s.font_family) && fonts.find_family(rf.family))) {
        s.font_family = rf.family;
        s.weight = rf.weight;
        s.italic = rf.italic;
      }
    }
    out.styles.push_back(std::move(s));
  }
  std::vector<int> small_caps_mode(out.styles.size(), 0);
  for (std::size_t i = 0; i < out.styles.size(); ++i) {
    if (out.styles[i].caps == doc::Caps::SmallCaps) {
      small_caps_mode[i] = small_caps_native(fonts, out.styles[i]) ? 1 : 2;
    }
  }

  const bool vertical = content.orientation == doc::TextOrientation::Vertical;
  Geometry geo;
  if (const auto* box = std::get_if<doc::TextShape::Box>(&content.shape.frame)) {
    geo.box = true;
    geo.origin = vertical ? box->y : box->x;
    geo.extent = vertical ? box->height : box->width;
    geo.x = box->x;
    geo.y = box->y;
    geo.extent_x = box->width;
    geo.height = box->height;
  }

  std::vector<std::string> fallback{"Inter"};
  for (const auto& f : fonts.fallback_families()) fallback.push_back(f);

  bool placed = false;
  float last_baseline = 0.0f;
  float pending = 0.0f;
  const auto paragraphs = text_paragraph_ranges(text);
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    const std::size_t pstart = paragraphs[k].first;
    std::size_t pend = paragraphs[k].second;
    const doc::ParagraphStyle& pstyle = paras[run_at(para_starts, pstart)].style;
    while (pend > pstart && (text[pend - 1] == '\n' || text[pend - 1] == '\r')) --pend;
    if (placed) pending += scale * pstyle.space_before_pt;

    // The shaping text.
    std::string s;
    if (pstyle.direction == doc::TextDirection::Ltr) s = "\u200E";
    if (pstyle.direction == doc::TextDirection::Rtl) s = "\u200F";
    const std::size_t P = s.size();
    auto to_text = [&](std::size_t q) {
      return static_cast<std::uint64_t>(std::min((q > P ? q - P : 0) + pstart, pend));
    };
    struct SmallCapsRange {
      std::size_t start, end;
      float size;
    };
    std::vector<SmallCapsRange> sc_ranges;
    {
      const std::vector<Char> content_chars =
          decode_chars(std::string_view(text).substr(pstart, pend - pstart));
      for (const Char& c : content_chars) {
        const std::size_t ri = run_at(run_starts, pstart + c.byte);
        const doc::CharStyle& st = out.styles[ri];
        if (c.cp == 0x03) {
          s.push_back('\n');
          continue;
        }
        const bool upper = st.caps == doc::Caps::AllCaps || small_caps_mode[ri] == 2;
        if (upper) {
          const std::u32string u = upper_form(c.cp);
          std::size_t n = 0;
          for (char32_t x : u) n += utf8_len(x);
          if (n == c.len) {
            const std::size_t at = s.size();
            for (char32_t x : u) core::append_utf8(s, x);
            if (st.caps == doc::Caps::SmallCaps && is_lower(c.cp)) {
              sc_ranges.push_back({at, s.size(), 0.7f * scale * st.size_pt});
            }
            continue;
          }
        }
        s.append(text, pstart + c.byte, c.len);
      }
    }

    // Style ranges: the default over everything, then each run over its
    // overlap with the paragraph.
    std::vector<PropSet> sets;
    std::vector<std::uint32_t> byte_set(s.size(), 0);
    std::vector<float> byte_size(s.size(), std::numeric_limits<float>::quiet_NaN());
    auto make_set = [&](std::size_t ri) {
      PropSet ps;
      ps.props = run_style_properties(out.styles[ri], scale, fallback, static_cast<std::uint32_t>(ri),
                                      small_caps_mode[ri] == 1);
      ps.faces = resolve_stack(fonts, ps.props);
      for (const auto& f : parse_settings(ps.props.font_features)) {
        ps.features.push_back({f.tag, static_cast<std::uint32_t>(f.value), HB_FEATURE_GLOBAL_START,
                               HB_FEATURE_GLOBAL_END});
      }
      ps.variations = parse_settings(ps.props.font_variations);
      sets.push_back(std::move(ps));
      return static_cast<std::uint32_t>(sets.size() - 1);
    };
    {
      const std::uint32_t def = make_set(run_at(run_starts, pstart));
      std::fill(byte_set.begin(), byte_set.end(), def);
      for (std::size_t ri = 0; ri < runs.size(); ++ri) {
        const std::size_t a = std::max(run_starts[ri], pstart);
        const std::size_t b = std::min(run_starts[ri] + runs[ri].len, pend);
        if (a >= b) continue;
        const std::uint32_t id = make_set(ri);
        for (std::size_t q = a - pstart + P; q < b - pstart + P && q < s.size(); ++q) byte_set[q] = id;
        if (vertical) {
          // Upright stretches ask for vertical alternates.
          std::uint32_t upright[3] = {id, 0, 0};
          const std::vector<Char> run_chars =
              decode_chars(std::string_view(s).substr(a - pstart + P, b - a));
          for (const Char& c : run_chars) {
            const std::uint8_t cls = orientation_class(c.cp);
            if (cls == 0) continue;
            if (upright[cls] == 0) {
              PropSet ps = sets[id];
              ps.orientation = cls;
              ps.features.push_back({HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START,
                                     HB_FEATURE_GLOBAL_END});
              sets.push_back(std::move(ps));
              upright[cls] = static_cast<std::uint32_t>(sets.size() - 1);
            }
            for (std::size_t q = 0; q < c.len; ++q) byte_set[a - pstart + P + c.byte + q] = upright[cls];
          }
        }
      }
      for (const auto& r : sc_ranges) {
        for (std::size_t q = r.start; q < r.end; ++q) byte_size[q] = r.size;
      }
    }

    // Bidi levels.
    const std::vector<Char> chars = decode_chars(s);
    std::vector<std::uint8_t> levels(chars.size(), 0);
    ctx.utf16.clear();
    std::vector<std::int32_t> u16_at(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
      u16_at[i] = static_cast<std::int32_t>(ctx.utf16.size());
      const char32_t c = chars[i].cp;
      if (c >= 0x10000) {
        ctx.utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        ctx.utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        ctx.utf16.push_back(static_cast<char16_t>(c));
      }
    }
    if (!chars.empty()) {
      UErrorCode st = U_ZERO_ERROR;
      UBiDi* bidi = ubidi_open();
      const auto* u = reinterpret_cast<const UChar*>(ctx.utf16.data());
      const auto ulen = static_cast<int32_t>(ctx.utf16.size());
      ubidi_setPara(bidi, u, ulen, UBIDI_DEFAULT_LTR, nullptr, &st);
      // A forced break must not start a new bidi paragraph: the whole
      // paragraph keeps the direction of its start.
      const UBiDiLevel base = U_SUCCESS(st) ? ubidi_getParaLevel(bidi) : 0;
      st = U_ZERO_ERROR;
      std::vector<char16_t> masked(ctx.utf16);
      for (auto& c : masked) {
        if (c == u'\n') c = 0x2028;
      }
      ubidi_setPara(bidi, reinterpret_cast<const UChar*>(masked.data()), ulen, base, nullptr, &st);
      if (U_SUCCESS(st)) {
        for (std::size_t i = 0; i < chars.size(); ++i) levels[i] = ubidi_getLevelAt(bidi, u16_at[i]);
      }
      ubidi_close(bidi);
    }

    // Fonts and scripts per character, then items.
    std::vector<const OpenFace*> char_face(chars.size(), nullptr);
    std::vector<UScriptCode> char_script(chars.size(), USCRIPT_COMMON);
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const PropSet& ps = sets[byte_set[chars[i].byte]];
      const char32_t c = chars[i].cp;
      const OpenFace* chosen = nullptr;
      if (i > 0 && byte_set[chars[i - 1].byte] == byte_set[chars[i].byte] &&
          (joins_previous(c) || (is_white(c) && char_face[i - 1] && char_face[i - 1]->has_glyph(c)))) {
        chosen = char_face[i - 1];
      }
      if (!chosen) {
        for (const OpenFace* f : ps.faces) {
          if (f->has_glyph(c)) {
            chosen = f;
            break;
          }
        }
      }
      if (!chosen && !ps.faces.empty()) chosen = ps.faces.front();
      char_face[i] = chosen;
      UErrorCode e = U_ZERO_ERROR;
      char_script[i] = uscript_getScript(static_cast<UChar32>(c), &e);
    }
    {
      UScriptCode last = USCRIPT_INVALID_CODE;
      for (std::size_t i = 0; i < chars.size(); ++i) {
        if (char_script[i] == USCRIPT_COMMON || char_script[i] == USCRIPT_INHERITED) {
          if (last != USCRIPT_INVALID_CODE) char_script[i] = last;
        } else {
          last = char_script[i];
        }
      }
      last = USCRIPT_INVALID_CODE;
      for (std::size_t i = chars.size(); i-- > 0;) {
        if (char_script[i] == USCRIPT_COMMON || char_script[i] == USCRIPT_INHERITED) {
          if (last != USCRIPT_INVALID_CODE) char_script[i] = last;
        } else {
          last = char_script[i];
        }
      }
    }
    std::vector<Item> items;
    std::vector<std::size_t> item_first_char;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::uint32_t set = byte_set[chars[i].byte];
      const float sz = byte_size[chars[i].byte];
      const float size = std::isnan(sz) ? sets[set].props.font_size : sz;
      bool same = !items.empty();
      if (same) {
        const Item& it = items.back();
        const std::size_t j = i - 1;
        same = it.level == levels[i] && it.props == set && it.size == size && it.face == char_face[i] &&
               char_script[j] == char_script[i];
      }
      if (same) {
        items.back().end = chars[i].byte + chars[i].len;
        continue;
      }
      Item it;
      it.start = chars[i].byte;
      it.end = chars[i].byte + chars[i].len;
      it.level = levels[i];
      it.props = set;
      it.brush = sets[set].props.brush;
      it.size = size;
      it.face = char_face[i];
      items.push_back(std::move(it));
      item_first_char.push_back(i);
    }
    std::vector<ClusterRef> order;  // logical order of every cluster
    for (std::size_t ii = 0; ii < items.size(); ++ii) {
      Item& it = items[ii];
      if (it.face) {
        const PropSet& ps = sets[it.props];
        shape_item(it, ps, s, chars, item_first_char[ii]);
        const doc::CharStyle& st = out.styles[it.brush];
        hb_ot_var_axis_info_t axis;
        // Synthetic bold only for a face that cannot be set heavier itself:
        // a weight axis takes the requested weight instead.
        const bool weight_axis = hb_ot_var_find_axis_info(it.face->hb_face, HB_TAG('w', 'g', 'h', 't'), &axis);
        const bool wants_bold = ps.props.font_weight >= 600.0f && !weight_axis;
        it.embolden = wants_bold && st.weight >= 600 && it.face->weight <= 500.0f;
        const bool slant_axis =
            hb_ot_var_find_axis_info(it.face->hb_face, HB_TAG('s', 'l', 'n', 't'), &axis) ||
            hb_ot_var_find_axis_info(it.face->hb_face, HB_TAG('i', 't', 'a', 'l'), &axis);
        it.skew_deg = ps.props.italic && !it.face->italic && !slant_axis ? kSyntheticSkewDeg : 0.0f;
      }
      for (std::size_t c = 0; c < it.clusters.size(); ++c) {
        order.push_back({static_cast<std::uint32_t>(ii), static_cast<std::uint32_t>(c)});
      }
    }
    auto cluster_of = [&](const ClusterRef& r) -> Cluster& { return items[r.item].clusters[r.index]; };

    // Break opportunities (before a byte of the shaping text).
    std::vector<bool> can_break(s.size() + 1, false);
    if (!ctx.utf16.empty()) {
      UErrorCode st = U_ZERO_ERROR;
      if (!ctx.line_breaks) {
        ctx.line_breaks.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), st));
        if (U_FAILURE(st)) ctx.line_breaks.reset();
      }
      icu::BreakIterator* bi = ctx.line_breaks.get();
      if (bi) {
        icu::UnicodeString us(false, reinterpret_cast<const UChar*>(ctx.utf16.data()),
                              static_cast<int32_t>(ctx.utf16.size()));
        bi->setText(us);
        std::size_t ci = 0;
        for (int32_t b = bi->first(); b != icu::BreakIterator::DONE; b = bi->next()) {
          while (ci < chars.size() && u16_at[ci] < b) ++ci;
          can_break[ci < chars.size() ? chars[ci].byte : s.size()] = true;
        }
      }
    }

    // Greedy line breaking.
    const float indent = scale * pstyle.first_line_indent_pt;
    const float W = geo.box ? std::max(geo.extent - scale * pstyle.start_indent_pt -
                                           scale * pstyle.end_indent_pt,
                                       1.0f)
                            : 0.0f;
    std::vector<BrokenLine> lines;
    {
      std::size_t start = 0;
      while (true) {
        BrokenLine line;
        line.first = start;
        const float limit = W - (lines.empty() ? indent : 0.0f);
        float width = 0.0f;
        std::size_t candidate = 0;
        bool has_candidate = false;
        std::size_t i = start;
        for (; i < order.size(); ++i) {
          const Cluster& c = cluster_of(order[i]);
          if (i > start && can_break[c.start]) candidate = i, has_candidate = true;
          if (geo.box && !c.white && width + c.advance > limit && i > start) {
            if (has_candidate) i = candidate;
            break;
          }
          width += c.advance;
          if (c.newline) {
            ++i;
            line.forced = true;
            break;
          }
        }
        line.last = i;
        lines.push_back(std::move(line));
        if (i >= order.size() && !lines.back().forced) break;
        if (i >= order.size()) {
          // A forced break at the very end still opens one more, empty line.
          BrokenLine empty;
          empty.first = empty.last = order.size();
          lines.push_back(std::move(empty));
          break;
        }
        start = i;
      }
      lines.back().last_of_paragraph = true;
    }

    // Per-line pieces, metrics and alignment.
    float widest = 0.0f;
    for (std::size_t li = 0; li < lines.size(); ++li) {
      BrokenLine& line = lines[li];
      for (std::size_t i = line.first; i < line.last; ++i) {
        const ClusterRef r = order[i];
        if (line.pieces.empty() || line.pieces.back().item != r.item) {
          line.pieces.push_back({r.item, r.index, r.index + 1, 0.0f, 0.0f});
        } else {
          line.pieces.back().last = r.index + 1;
        }
        line.advance += cluster_of(r).advance;
      }
      for (std::size_t i = line.last; i-- > line.first;) {
        const Cluster& c = cluster_of(order[i]);
        if (!c.white) break;
        line.trailing_white += c.advance;
      }
      for (const auto& p : line.pieces) {
        line.ascent = std::max(line.ascent, items[p.item].ascent);
        line.descent = std::max(line.descent, items[p.item].descent);
      }
      widest = std::max(widest, (li == 0 ? indent : 0.0f) + line.advance - line.trailing_white);
    }
    const float container = geo.box ? W : widest;
    for (std::size_t li = 0; li < lines.size(); ++li) {
      BrokenLine& line = lines[li];
      const float used = (li == 0 ? indent : 0.0f) + line.advance - line.trailing_white;
      const float free = container - used;
      const bool justify = pstyle.align >= doc::TextAlign::JustifyLeft;
      if (justify) {
        if (!line.last_of_paragraph && !line.forced && free > 0.0f) {
          std::vector<Cluster*> spaces;
          std::size_t end = line.last;
          while (end > line.first && cluster_of(order[end - 1]).white) --end;
          for (std::size_t i = line.first; i < end; ++i) {
            if (cluster_of(order[i]).space) spaces.push_back(&cluster_of(order[i]));
          }
          if (!spaces.empty()) {
            const float share = free / static_cast<float>(spaces.size());
            for (Cluster* c : spaces) {
              c->advance += share;
              if (!c->glyphs.empty()) c->glyphs.back().advance += share;
            }
            line.advance += free;
          }
        }
      } else if (!(geo.box && free < 0.0f)) {
        if (pstyle.align == doc::TextAlign::Center) line.align_offset = free / 2.0f;
        if (pstyle.align == doc::TextAlign::Right) line.align_offset = free;
      }
      for (auto& p : line.pieces) {
        p.advance = 0.0f;
        for (std::uint32_t c = p.first; c < p.last; ++c) p.advance += items[p.item].clusters[c].advance;
      }
      reorder_visually(line.pieces, items);
      float x = li == 0 ? indent : 0.0f;
      for (auto& p : line.pieces) {
        p.offset = x;
        x += p.advance;
      }
    }

    // Emission.
    const doc::CharStyle& pdef = out.styles[run_at(run_starts, pstart)];
    const std::size_t N = lines.size();
    bool paragraph_over = false;
    for (std::size_t n = 0; n < N && !paragraph_over; ++n) {
      const BrokenLine& line = lines[n];
      float L = 0.0f;
      for (const auto& p : line.pieces) {
        const Item& it = items[p.item];
        const doc::CharStyle& st = out.styles[it.brush];
        const float l = st.leading_pt ? scale * *st.leading_pt : it.size * pstyle.auto_leading;
        if (!std::isnan(l)) L = std::max(L, l);
      }
      if (L == 0.0f) {
        L = pdef.leading_pt ? scale * *pdef.leading_pt : scale * pdef.size_pt * pstyle.auto_leading;
      }
      float A = line.ascent, D = line.descent;
      if (vertical) {
        float half = 0.0f;
        for (const auto& p : line.pieces) half = std::max(half, 0.5f * items[p.item].size);
        if (!(half > 0.0f)) half = 0.5f * scale * pdef.size_pt;
        A = D = half;
      } else if (!(A > 0.0f) && !(D > 0.0f)) {
        A = 0.8f * scale * pdef.size_pt;
        D = 0.2f * scale * pdef.size_pt;
      }
      float B = 0.0f;
      if (placed) {
        B = last_baseline + L + pending;
      } else if (vertical) {
        B = geo.box ? A - (geo.x + geo.extent_x) : 0.0f;
      } else if (geo.box) {
        float off = 0.0f;
        bool any = false;
        for (const auto& p : line.pieces) {
          if (!items[p.item].face) continue;
          off = any ? std::max(off, first_baseline_offset(items[p.item])) : first_baseline_offset(items[p.item]);
          any = true;
        }
        B = geo.y + (any ? off : A);
      }
      const bool overflow = vertical ? B + A > 0.5f - geo.x : B + D > geo.y + geo.height + 0.5f;
      if (geo.box && overflow) {
        pending = 0.0f;
        paragraph_over = true;
        break;
      }
      const float v = line.advance - line.trailing_white;
      const std::uint64_t line_index = out.lines.size();
      const std::size_t first_cluster = out.clusters.size();
      const std::size_t first_glyph = out.glyphs.size();
      // Extras of each cluster of the line, in visual order.
      std::vector<const Cluster*> visual;
      std::vector<const Item*> visual_item;
      for (const auto& p : line.pieces) {
        const Item& it = items[p.item];
        for (std::uint32_t j = 0; j < p.last - p.first; ++j) {
          visual.push_back(&it.clusters[(it.level & 1) ? p.last - 1 - j : p.first + j]);
          visual_item.push_back(&it);
        }
      }
      const std::vector<float> cluster_extra = kerning_extras(
          visual, visual_item, P, [&](std::size_t q) { return out.styles[run_at(run_starts, to_text(q))]; },
          *system.optical_kerning);
      float E = 0.0f;
      for (float e : cluster_extra) E += e;
      const float o = line.align_offset;
      float x_start = 0.0f;
      const doc::TextAlign al = pstyle.align;
      if (geo.box) {
        const float c = al == doc::TextAlign::Right ? E : al == doc::TextAlign::Center ? E / 2.0f : 0.0f;
        x_start = geo.origin + scale * pstyle.start_indent_pt + o - c;
        if (n + 1 == N) {
          if (al == doc::TextAlign::JustifyRight) x_start += W - v - E - o;
          if (al == doc::TextAlign::JustifyCenter) x_start += (W - v - E) / 2.0f - o;
        }
      } else if (al == doc::TextAlign::Center || al == doc::TextAlign::JustifyCenter) {
        x_start = -(v + E) / 2.0f;
      } else if (al == doc::TextAlign::Right || al == doc::TextAlign::JustifyRight) {
        x_start = -(v + E);
      } else {
        x_start = scale * pstyle.start_indent_pt;
      }

      struct VerticalRecord {
        float w, v, m;
        bool upright;
      };
      std::vector<VerticalRecord> vrec;
      float extras = 0.0f;
      std::size_t vc = 0;  // index into the line's visual clusters
      for (const auto& p : line.pieces) {
        const Item& it = items[p.item];
        const doc::CharStyle& st = out.styles[it.brush];
        const float hs = st.horizontal_scale > 0.0f ? st.horizontal_scale : 1.0f;
        const bool rtl = it.level & 1;
        LayoutGlyphRun gr;
        gr.coords = it.coords;
        if (it.face) gr.font = it.face->data, gr.face_index = it.face->index;
        gr.font_size_px = it.size;
        gr.skew_deg = it.skew_deg;
        gr.embolden = it.embolden;
        const auto run_index = static_cast<std::uint32_t>(out.glyph_runs.size());
        out.glyph_runs.push_back(std::move(gr));
        const float extras_before = extras;
        float extras_after_glyph = extras;
        float pen = p.offset;
        const std::uint8_t orient = vertical ? sets[it.props].orientation : 0;
        std::vector<std::uint32_t> nominal;  // glyphs not replaced by vertical alternates
        if (orient == 2 && it.face) {
          for (const Char& ch : decode_chars(std::string_view(s).substr(it.start, it.end - it.start))) {
            hb_codepoint_t g = 0;
            if (hb_font_get_nominal_glyph(it.face->hb_font, ch.cp, &g)) nominal.push_back(g);
          }
        }
        for (std::uint32_t j = 0; j < p.last - p.first; ++j, ++vc) {
          const Cluster& c = it.clusters[rtl ? p.last - 1 - j : p.first + j];
          float shaped = 0.0f;
          for (const auto& g : c.glyphs) shaped += g.advance;
          if (c.glyphs.empty()) shaped = c.advance;
          const float cx = x_start + pen + extras;
          if (!(P > 0 && c.end <= P)) {
            out.clusters.push_back(
                {to_text(c.start), to_text(c.end), line_index, cx, cluster_extra[vc] + hs * shaped, rtl});
          }
          for (const auto& g : c.glyphs) {
            out.glyphs.push_back({run_index, g.id, x_start + pen + g.x_offset + extras,
                                  g.y_offset + B, static_cast<std::uint32_t>(it.brush), 0});
            if (vertical) {
              const bool up = orient == 1 ||
                              (orient == 2 && std::find(nominal.begin(), nominal.end(), g.id) == nominal.end());
              vrec.push_back({g.advance * hs, up && it.face ? vertical_origin(*it.face, g.id, it.size) : 0.0f,
                              (it.ascent - it.descent) * 0.5f, up});
            }
            extras += (hs - 1.0f) * g.advance;
            pen += g.advance;
          }
          if (c.glyphs.empty()) pen += shaped;
          extras_after_glyph = extras;
          extras += cluster_extra[vc];
        }
        const float t = scale * st.baseline_shift_pt;
        const float x0 = x_start + p.offset + extras_before;
        const float x1 = x_start + p.offset + p.advance + extras_after_glyph;
        if (vertical) {
          // Along the column: the underline at its right side, the
          // strike-through on its centre line.
          const float sz = it.size;
          if (st.underline) {
            out.decorations.push_back(
                {-B + 0.5f * sz, x0, -B + 0.5f * sz + std::max(it.underline_size, 1.0f), x1, it.brush});
          }
          if (st.strikethrough) {
            const float h = 0.5f * std::max(it.strike_size, 1.0f);
            out.decorations.push_back({-B - h, x0, -B + h, x1, it.brush});
          }
          continue;
        }
        if (st.underline) {
          const float y0 = B - it.underline_offset - t;
          out.decorations.push_back({x0, y0, x1, y0 + std::max(it.underline_size, 1.0f), it.brush});
        }
        if (st.strikethrough) {
          const float y0 = B - it.strike_offset - t;
          out.decorations.push_back({x0, y0, x1, y0 + std::max(it.strike_size, 1.0f), it.brush});
        }
      }
      // Vertical text: East Asian punctuation squeezed against its
      // neighbour.
      if (vertical) {
        const std::size_t count = out.clusters.size() - first_cluster;
        std::vector<float> shift(count, 0.0f);
        float total = 0.0f;
        auto char_at = [&](std::uint64_t at, bool last) -> char32_t {
          const auto& c = out.clusters[first_cluster + at];
          const std::vector<Char> cs = decode_chars(std::string_view(text).substr(c.start, c.end - c.start));
          if (cs.empty()) return 0;
          return last ? cs.back().cp : cs.front().cp;
        };
        for (std::size_t j = 0; j + 1 < count; ++j) {
          const auto& cj = out.clusters[first_cluster + j];
          const auto& ck = out.clusters[first_cluster + j + 1];
          float squeeze = 0.0f;
          if (!cj.rtl && !ck.rtl) {
            const char32_t a = char_at(j, true), b = char_at(j + 1, false);
            if (in_set(a, kClosing) && (in_set(b, kOpening) || in_set(b, kClosing))) squeeze = 0.5f * cj.advance;
            else if (in_set(a, kOpening) && in_set(b, kOpening)) squeeze = 0.5f * ck.advance;
          }
          total += squeeze;
          shift[j + 1] = total;
        }
        if (total > 0.0f) {
          std::vector<float> xs;
          for (std::size_t j = 0; j < count; ++j) {
            xs.push_back(out.clusters[first_cluster + j].x);
            out.clusters[first_cluster + j].x -= shift[j];
          }
          for (std::size_t g = first_glyph; g < out.glyphs.size(); ++g) {
            float sh = 0.0f;
            for (std::size_t j = 0; j < count; ++j) {
              if (xs[j] <= out.glyphs[g].x + 0.001f) sh = shift[j];
            }
            out.glyphs[g].x -= sh;
          }
          extras -= total;
        }
      }
      // Full justification of a last line: the spare width spread between
      // the clusters.
      if (geo.box && al == doc::TextAlign::JustifyAll && n + 1 == N) {
        const float spare = W - (v + extras);
        const std::size_t count = out.clusters.size() - first_cluster;
        if (spare > 0.0f && count >= 2) {
          const float inc = spare / static_cast<float>(count - 1);
          std::vector<float> xs;
          for (std::size_t j = 0; j < count; ++j) {
            xs.push_back(out.clusters[first_cluster + j].x);
            out.clusters[first_cluster + j].x += static_cast<float>(j) * inc;
          }
          for (std::size_t g = first_glyph; g < out.glyphs.size(); ++g) {
            std::size_t jj = 0;
            for (std::size_t j = 0; j < count; ++j) {
              if (xs[j] <= out.glyphs[g].x + 0.001f) jj = j;
            }
            out.glyphs[g].x += static_cast<float>(jj) * inc;
          }
        }
      }
      // Vertical text: the glyphs move into their column.
      if (vertical) {
        for (std::size_t g = first_glyph; g < out.glyphs.size(); ++g) {
          LayoutGlyph& gl = out.glyphs[g];
          const VerticalRecord& r = vrec[g - first_glyph];
          const float x = gl.x, y = gl.y;
          if (r.upright) {
            gl.x = -B - 0.5f * r.w;
            gl.y = x + r.v;
            gl.mode = 1;
          } else {
            gl.x = -(y + r.m);
            gl.y = x;
            gl.mode = 2;
          }
        }
      }
      const std::size_t qs = line.first < order.size() && n > 0 ? cluster_of(order[line.first]).start : 0;
      std::size_t qe = s.size();
      if (n + 1 < N) qe = lines[n + 1].first < order.size() ? cluster_of(order[lines[n + 1].first]).start : s.size();
      out.lines.push_back({to_text(qs), to_text(qe), k, B, x_start, x_start + v + extras, A, D});
      placed = true;
      last_baseline = B;
      pending = 0.0f;
    }
    pending += scale * pstyle.space_after_pt;
  }
  return out;
}

}  // namespace av::text
