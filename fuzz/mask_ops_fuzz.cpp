// Drives the selection mask operations with shapes and parameters taken
// from the input: masks to surfaces and back, the combine modes, flood
// selection, feathering, the distance transform and the modify operations,
// polygon coverage and colour range masks. Each result is checked against
// what must hold whatever the input (sizes, ranges, exact round trips, a
// brute-force distance).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "algo/selection_distance.h"
#include "algo/selection_feather.h"
#include "algo/selection_flood.h"
#include "algo/selection_mask.h"
#include "algo/selection_shape.h"
#include "raster/region.h"

namespace {

using av::color::Rect;
namespace algo = av::algo;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  std::uint8_t u8() { return pos < bytes.size() ? bytes[pos++] : 0; }
  float unit() { return static_cast<float>(u8()) / 255.0f; }
  // A radius from a table of the interesting ones, or any float.
  float radius() {
    static constexpr float kTable[] = {0.0f,  0.19f, 0.2f,   0.5f,   1.0f,  2.0f,  3.7f,
                                       10.0f, 25.5f, 80.0f,  1000.0f, -1.0f, 1e9f,
                                       std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    const std::uint8_t k = u8();
    if (k < 240) return kTable[k % std::size(kTable)];
    float f = 0.0f;
    std::uint8_t raw[4] = {u8(), u8(), u8(), u8()};
    std::memcpy(&f, raw, 4);
    return f;
  }
};

bool finite_all(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}
bool within(const std::vector<float>& v, float lo, float hi) {
  return std::all_of(v.begin(), v.end(), [&](float x) { return x >= lo && x <= hi; });
}

// Coverage of a shape: random bytes, rectangles or a polygon.
std::vector<float> make_coverage(Reader& r, std::size_t w, std::size_t h) {
  std::vector<float> c(w * h, 0.0f);
  switch (r.u8() % 3) {
    case 0:
      for (float& v : c) v = r.unit();
      break;
    case 1:
      for (int k = r.u8() % 4; k >= 0; --k) {
        const std::size_t x0 = r.u8() % w, y0 = r.u8() % h;
        const std::size_t x1 = std::min(w, x0 + 1 + r.u8() % w), y1 = std::min(h, y0 + 1 + r.u8() % h);
        const float v = r.unit();
        for (std::size_t y = y0; y < y1; ++y)
          for (std::size_t x = x0; x < x1; ++x) c[y * w + x] = v;
      }
      break;
    default: {
      std::vector<algo::PointF> pts(r.u8() % 9);
      for (auto& p : pts) {
        p.x = static_cast<float>(r.u8()) / 255.0f * static_cast<float>(w + 8) - 4.0f;
        p.y = static_cast<float>(r.u8()) / 255.0f * static_cast<float>(h + 8) - 4.0f;
      }
      c = algo::polygon_coverage(pts, Rect{0, 0, static_cast<std::int32_t>(w),
                                           static_cast<std::int32_t>(h)},
                                 (r.u8() & 1) != 0);
      check(c.size() == w * h && within(c, 0.0f, 1.0f));
    }
  }
  return c;
}

void masks_and_combine(Reader& r, const std::vector<float>& c, std::size_t w, std::size_t h) {
  // Anywhere on the plane, across tile boundaries and negative tiles.
  const std::int32_t ox = static_cast<std::int32_t>(r.u8()) * 7 - 900;
  const std::int32_t oy = static_cast<std::int32_t>(r.u8()) * 5 - 600;
  const Rect rect{ox, oy, ox + static_cast<std::int32_t>(w), oy + static_cast<std::int32_t>(h)};
  const av::raster::Surface mask = algo::mask_f32_to_surface(c, rect);
  const std::vector<float> back = algo::mask_f32_from_surface(&mask, rect);
  check(back.size() == c.size());
  for (std::size_t i = 0; i < c.size(); ++i)
    check(algo::coverage_to_byte(back[i]) == algo::coverage_to_byte(c[i]));
  for (const auto& [key, tile] : mask.tiles()) {
    (void)tile;
    check(av::raster::surface_has_tiles_in(mask, rect));
    check(!av::color::rect_intersect(av::raster::tile_rect(key.tx, key.ty), rect).is_empty());
  }
  const std::vector<float> other(c.rbegin(), c.rend());
  const auto mode = static_cast<algo::SelectionCombineMode>(r.u8() % 4);
  const auto combined = algo::selection_combine_to_mask(&mask, other, rect, mode);
  const std::vector<float> got = algo::mask_f32_from_surface(combined ? &*combined : nullptr, rect);
  bool any = false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::uint8_t want = algo::combine_coverage_byte(back[i], other[i], mode);
    check(algo::coverage_to_byte(got[i]) == want);
    any = any || want != 0;
  }
  check(any == combined.has_value());

  // A byte mask somewhere around the existing one.
  algo::ByteMask bm;
  const std::int32_t bx = ox + static_cast<std::int32_t>(r.u8() % (w + 4)) - 2;
  const std::int32_t by = oy + static_cast<std::int32_t>(r.u8() % (h + 4)) - 2;
  bm.rect = Rect{bx, by, bx + 1 + r.u8() % 20, by + 1 + r.u8() % 20};
  bm.data.resize(bm.rect.area());
  for (auto& b : bm.data) b = r.u8() & 1 ? 255 : r.u8();
  const auto bmode = static_cast<algo::SelectionCombineMode>(r.u8() % 4);
  const auto sel = algo::selection_combine_bytes(&mask, &bm, bmode);
  if (sel) check(!av::raster::surface_content_bounds(*sel).is_empty());
  const Rect all = av::color::rect_unite(rect, bm.rect);
  const std::vector<float> before = algo::mask_f32_from_surface(&mask, all);
  const std::vector<float> after = algo::mask_f32_from_surface(sel ? &*sel : nullptr, all);
  for (std::int32_t y = all.y0; y < all.y1; ++y)
    for (std::int32_t x = all.x0; x < all.x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y - all.y0) * all.width() +
                            static_cast<std::size_t>(x - all.x0);
      const bool in_new = x >= bm.rect.x0 && x < bm.rect.x1 && y >= bm.rect.y0 && y < bm.rect.y1;
      const int e = algo::coverage_to_byte(before[i]);
      const int n = in_new ? bm.data[static_cast<std::size_t>(y - bm.rect.y0) * bm.rect.width() +
                                     static_cast<std::size_t>(x - bm.rect.x0)]
                           : 0;
      int want = 0;
      switch (bmode) {
        case algo::SelectionCombineMode::Replace: want = n; break;
        case algo::SelectionCombineMode::Add: want = std::max(e, n); break;
        case algo::SelectionCombineMode::Subtract: want = std::max(e - n, 0); break;
        default: want = in_new ? std::min(e, n) : 0; break;
      }
      check(algo::coverage_to_byte(after[i]) == want);
    }
}

void flood(Reader& r, const std::vector<float>& c, std::size_t w, std::size_t h) {
  std::vector<std::uint32_t> px(w * h);
  for (std::size_t i = 0; i < px.size(); ++i) {
    const std::uint32_t g = algo::coverage_to_byte(c[i]);
    px[i] = g | (g / 2) << 8 | (255 - g) << 16 | (r.u8() & 0x80 ? 255u : 0u) << 24;
  }
  const Rect rect{3, -2, 3 + static_cast<std::int32_t>(w), -2 + static_cast<std::int32_t>(h)};
  const std::int32_t sx = 3 + static_cast<std::int32_t>(r.u8() % (w + 1));
  const std::int32_t sy = -2 + static_cast<std::int32_t>(r.u8() % (h + 1));
  const float tol = static_cast<float>(r.u8()) - 20.0f;
  const bool aa = r.u8() & 1;
  const auto cont = algo::flood_select_by_tolerance(px, rect, sx, sy, tol, true, aa);
  const auto glob = algo::flood_select_by_tolerance(px, rect, sx, sy, tol, false, aa);
  const bool inside = sx < rect.x1 && sy < rect.y1;
  check(cont.has_value() == inside && glob.has_value() == inside);
  if (!inside) return;
  for (const auto* m : {&*cont, &*glob}) {
    check(m->data.size() == m->rect.area());
    check(m->rect.x0 >= rect.x0 && m->rect.x1 <= rect.x1 && m->rect.y0 >= rect.y0 &&
          m->rect.y1 <= rect.y1);
    const auto seed = static_cast<std::size_t>(sy - m->rect.y0) * m->rect.width() +
                      static_cast<std::size_t>(sx - m->rect.x0);
    check(m->data[seed] >= 128);
  }
  // Without anti-aliasing, the contiguous set lies within the global one.
  if (!aa) {
    for (std::int32_t y = cont->rect.y0; y < cont->rect.y1; ++y)
      for (std::int32_t x = cont->rect.x0; x < cont->rect.x1; ++x) {
        if (cont->data[static_cast<std::size_t>(y - cont->rect.y0) * cont->rect.width() +
                       static_cast<std::size_t>(x - cont->rect.x0)] == 0)
          continue;
        check(glob->data[static_cast<std::size_t>(y - glob->rect.y0) * glob->rect.width() +
                         static_cast<std::size_t>(x - glob->rect.x0)] == 255);
      }
  }
}

void modify(Reader& r, const std::vector<float>& c, std::size_t w, std::size_t h) {
  const float radius = r.radius();
  const std::vector<float> f = algo::selection_feather(c, w, h, radius);
  check(f.size() == c.size() && finite_all(f) && within(f, -2e-3f, 1.0f + 2e-3f));

  std::vector<std::uint8_t> sites(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) sites[i] = c[i] >= 0.5f;
  const std::vector<float> d = algo::mask_distance_transform(sites, w, h);
  check(d.size() == c.size());
  if (w * h <= 400) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      double best = -1.0;
      for (std::size_t j = 0; j < c.size(); ++j) {
        if (!sites[j]) continue;
        const double dx = double(i % w) - double(j % w), dy = double(i / w) - double(j / w);
        const double dd = dx * dx + dy * dy;
        if (best < 0 || dd < best) best = dd;
      }
      if (best < 0) {
        check(d[i] > 1e9f);
      } else {
        check(std::fabs(d[i] - static_cast<float>(std::sqrt(best))) <= 1e-4f * (1.0f + d[i]));
      }
    }
  }
  const std::vector<float> e = algo::mask_expand(c, w, h, radius);
  const std::vector<float> k = algo::mask_contract(c, w, h, radius);
  const std::vector<float> b = algo::mask_border(c, w, h, radius);
  const std::vector<float> s = algo::mask_smooth(c, w, h, radius);
  for (std::size_t i = 0; i < c.size(); ++i) {
    check(e[i] >= c[i] && e[i] <= 1.0f);
    check(k[i] <= c[i] + 1e-6f && k[i] >= 0.0f);
    check(b[i] >= 0.0f && b[i] <= 1.0f);
    check(s[i] >= 0.0f && s[i] <= 1.0f);
  }
}

void colour(Reader& r, const std::vector<float>& c) {
  std::vector<algo::LabPixel> lab(c.size());
  std::vector<std::array<float, 4>> rgba(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    lab[i] = {c[i] * 100.0f, r.unit() * 255.0f - 128.0f, r.unit() * 255.0f - 128.0f, r.unit()};
    rgba[i] = {c[i], r.unit(), r.unit(), r.unit()};
  }
  algo::LabRange range{};
  for (float& v : range) v = r.unit() * 200.0f - 100.0f;
  algo::LocalizedWeighting local{r.radius(), {{r.unit() * 40, r.unit() * 40}}};
  const auto m = algo::color_range_mask(lab, r.u8() % 70, range, r.radius(), r.u8() & 1,
                                        r.u8() & 1 ? &local : nullptr);
  check(m.size() == c.size() && within(m, 0.0f, 1.0f));
  const auto hb = algo::hue_band_mask(rgba, r.unit() * 720.0f - 360.0f);
  check(hb.size() == c.size() && within(hb, 0.0f, 1.0f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{std::span<const std::uint8_t>(data, size)};
  const std::size_t w = 1 + r.u8() % 48, h = 1 + r.u8() % 48;
  const std::vector<float> c = make_coverage(r, w, h);
  masks_and_combine(r, c, w, h);
  flood(r, c, w, h);
  modify(r, c, w, h);
  colour(r, c);
  return 0;
}
