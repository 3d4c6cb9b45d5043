#include "text/optical.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/siphash.h"
#include "text/fonts_internal.h"

#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H

namespace av::text {

namespace {

constexpr std::size_t kMaxProfiles = 50'000;

float row_height(std::size_t i) {
  return (static_cast<float>(i) + 0.5f) * 1.25f / 48.0f - 0.25f;
}

struct SegmentPen {
  std::vector<std::array<float, 4>> segs;
  float sx = 0, sy = 0, cx = 0, cy = 0;
  void to(float x, float y) {
    segs.push_back({cx, cy, x, y});
    cx = x, cy = y;
  }
};

int seg_move(const FT_Vector* p, void* u) {
  auto* pen = static_cast<SegmentPen*>(u);
  pen->sx = pen->cx = static_cast<float>(p->x);
  pen->sy = pen->cy = static_cast<float>(p->y);
  return 0;
}
int seg_line(const FT_Vector* p, void* u) {
  static_cast<SegmentPen*>(u)->to(static_cast<float>(p->x), static_cast<float>(p->y));
  return 0;
}
int seg_conic(const FT_Vector* c, const FT_Vector* p, void* u) {
  auto* pen = static_cast<SegmentPen*>(u);
  const float x0 = pen->cx, y0 = pen->cy;
  const float cx = static_cast<float>(c->x), cy = static_cast<float>(c->y);
  const float x = static_cast<float>(p->x), y = static_cast<float>(p->y);
  for (int k = 1; k <= 8; ++k) {
    if (k == 8) {
      pen->to(x, y);
      break;
    }
    const float t = static_cast<float>(k) / 8.0f, s = 1.0f - t;
    pen->to(s * s * x0 + 2 * s * t * cx + t * t * x, s * s * y0 + 2 * s * t * cy + t * t * y);
  }
  return 0;
}
int seg_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u) {
  auto* pen = static_cast<SegmentPen*>(u);
  const float x0 = pen->cx, y0 = pen->cy;
  const float ax = static_cast<float>(c1->x), ay = static_cast<float>(c1->y);
  const float bx = static_cast<float>(c2->x), by = static_cast<float>(c2->y);
  const float x = static_cast<float>(p->x), y = static_cast<float>(p->y);
  for (int k = 1; k <= 12; ++k) {
    if (k == 12) {
      pen->to(x, y);
      break;
    }
    const float t = static_cast<float>(k) / 12.0f, s = 1.0f - t;
    const float w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
    pen->to(w0 * x0 + w1 * ax + w2 * bx + w3 * x, w0 * y0 + w1 * ay + w2 * by + w3 * y);
  }
  return 0;
}

void set_coords(FT_Face ft, std::span<const std::int16_t> coords) {
  if (!FT_HAS_MULTIPLE_MASTERS(ft)) return;
  const bool all_zero = std::all_of(coords.begin(), coords.end(), [](std::int16_t c) { return c == 0; });
  std::vector<FT_Fixed> blend;
  if (!all_zero) {
    for (std::int16_t c : coords) blend.push_back(static_cast<FT_Fixed>(c) * 4);
  }
  FT_Set_Var_Blend_Coordinates(ft, static_cast<FT_UInt>(blend.size()), blend.empty() ? nullptr : blend.data());
}

struct GapStats {
  float min_gap;
  float mean_excess;
};

std::optional<GapStats> gap_stats(const GlyphProfile& first, const GlyphProfile& second) {
  std::vector<float> gaps;
  for (std::size_t i = 6; i < kProfileRows; ++i) {
    if (first.right[i] && second.left[i]) gaps.push_back(*first.right[i] + *second.left[i]);
  }
  if (gaps.empty()) return std::nullopt;
  float v = std::numeric_limits<float>::quiet_NaN();
  for (float g : gaps) v = std::fmin(v, g);
  float sum = -0.0f;
  for (float g : gaps) sum += std::min(g - v, 0.04f);
  return GapStats{v, sum / static_cast<float>(gaps.size())};
}

}  // namespace

std::uint64_t font_instance_key(std::uint64_t data_id, std::uint32_t face_index,
                                std::span<const std::int16_t> coords) {
  core::SipHasher h(1, 3);
  h.u64(data_id);
  h.u32(face_index);
  for (std::int16_t c : coords) {
    const auto v = static_cast<std::uint16_t>(c);
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
    h.write(b, 2);
  }
  return h.finish();
}

std::optional<GlyphProfile> glyph_side_profile(const OpenFace& face,
                                               std::span<const std::int16_t> coords,
                                               std::uint32_t glyph) {
  FT_Face ft = face.ft;
  set_coords(ft, coords);
  const float upem = static_cast<float>(ft->units_per_EM);
  std::optional<GlyphProfile> out;
  if (upem > 0.0f) {
    FT_Fixed adv = 0;
    if (FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    const float advance = static_cast<float>(adv);
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      SegmentPen pen;
      static const FT_Outline_Funcs funcs = {seg_move, seg_line, seg_conic, seg_cubic, 0, 0};
      if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &pen) == 0) {
        GlyphProfile p;
        for (std::size_t i = 0; i < kProfileRows; ++i) {
          const float y = row_height(i) * upem;
          float lo = std::numeric_limits<float>::infinity();
          float hi = -std::numeric_limits<float>::infinity();
          for (const auto& s : pen.segs) {
            if (!((s[1] <= y && y < s[3]) || (s[3] <= y && y < s[1]))) continue;
            const float x = (y - s[1]) * (s[2] - s[0]) / (s[3] - s[1]) + s[0];
            if (std::isnan(x)) continue;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
          }
          if (std::isfinite(lo) && std::isfinite(hi)) {
            p.left[i] = lo / upem;
            p.right[i] = advance / upem - hi / upem;
          }
        }
        p.advance = advance / upem;
        out = p;
      }
    }
  }
  set_coords(ft, {});
  return out;
}

std::optional<GlyphProfile> glyph_profile_cached(OpticalKerningState& state, std::uint64_t key,
                                                 const OpenFace& face,
                                                 std::span<const std::int16_t> coords,
                                                 std::uint32_t glyph) {
  if (state.profiles.size() > kMaxProfiles) state.profiles.clear();
  const auto k = std::make_pair(key, glyph);
  if (auto it = state.profiles.find(k); it != state.profiles.end()) return it->second;
  auto p = glyph_side_profile(face, coords, glyph);
  state.profiles.emplace(k, p);
  return p;
}

std::optional<float> optical_kern_pair(OpticalKerningState& state, const OpenFace* face,
                                       std::span<const std::int16_t> coords, std::uint32_t left,
                                       std::uint32_t right) {
  if (!face || !face->ft) return std::nullopt;
  const std::uint64_t key = font_instance_key(face->data->id(), face->index, coords);
  const auto a = glyph_profile_cached(state, key, *face, coords, left);
  if (!a) return std::nullopt;
  const auto b = glyph_profile_cached(state, key, *face, coords, right);
  if (!b) return std::nullopt;
  const auto pair = gap_stats(*a, *b);
  if (!pair) return std::nullopt;
  auto it = state.references.find(key);
  if (it == state.references.end()) {
    ReferenceGap ref;
    hb_blob_t* cmap = hb_face_reference_table(face->hb_face, HB_TAG('c', 'm', 'a', 'p'));
    const bool has_cmap = hb_blob_get_length(cmap) >= 4;
    hb_blob_destroy(cmap);
    for (char32_t c : {U'o', U'O', U'n', U'H'}) {
      if (!has_cmap) break;
      hb_codepoint_t g = 0;
      if (!hb_font_get_nominal_glyph(face->hb_font, c, &g) || g == 0) continue;
      const auto p = glyph_profile_cached(state, key, *face, coords, g);
      if (!p) continue;
      const auto s = gap_stats(*p, *p);
      if (!s) continue;
      ref = {true, s->min_gap, s->mean_excess};
      break;
    }
    it = state.references.emplace(key, ref).first;
  }
  const ReferenceGap& ref = it->second;
  if (!ref.found) return std::nullopt;
  const float R = ref.min_gap, U = ref.mean_excess, v = pair->min_gap, m = pair->mean_excess;
  auto cap = [](float x) { return std::isnan(x) ? 0.1f : std::min(x, 0.1f); };
  const float k = 1000.0f * (0.5384f * (R - v) - 0.0033f + 0.5526f * (U - m) - 0.1612f * (cap(R) - cap(v)));
  if (!std::isfinite(k)) return 0.0f;
  return std::clamp(k, -400.0f, 400.0f);
}

}  // namespace av::text
