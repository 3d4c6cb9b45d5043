#include "algo/matting_refine.h"

#include <algorithm>
#include <cmath>

#include "algo/matting_filters.h"
#include "algo/selection_distance.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::int32_t kTile = 256;

struct Derived {
  std::int64_t rc = 0;
  std::size_t R = 1;
  float sigma_s = 0.0f, sigma_f = 0.0f;
  std::int64_t ks = 0, kf = 0, s = 0, margin = 0, halo = 0;
};

std::int64_t ceil_i(float v) {
  return core::saturating_cast<std::int64_t>(std::ceil(v));
}

Derived derive(const RefineEdgeSettings& st) {
  Derived d;
  const bool matting = st.radius > 0.0f;
  d.rc = matting ? ceil_i(st.radius) : 0;
  d.R = static_cast<std::size_t>(std::clamp<std::int64_t>(ceil_i(st.radius), 1, 64));
  d.sigma_s = std::clamp(st.smooth, 0.0f, 100.0f) / 100.0f * 4.0f;
  d.ks = ceil_i(3.0f * d.sigma_s);
  d.sigma_f = std::max(st.feather, 0.0f) * 0.5f;
  d.kf = ceil_i(3.0f * std::min(d.sigma_f, 1e6f));
  d.s = std::clamp<std::int64_t>(
      core::saturating_cast<std::int64_t>(std::round(
          std::clamp(st.shift_edge, -100.0f, 100.0f) / 100.0f * std::max(st.radius, 4.0f))),
      -64, 64);
  const auto R = static_cast<std::int64_t>(d.R);
  d.margin = (matting ? d.rc + 1 : 1) + d.ks + d.kf + std::max<std::int64_t>(d.s, 0);
  d.halo = d.ks + d.kf + std::abs(d.s) +
           (matting ? std::max(d.rc, 2 * R + (st.smart_radius ? R + 1 : 0)) + 2 : 2);
  return d;
}

color::Rect grow(color::Rect r, std::int64_t by) {
  return color::Rect{core::sat_add(r.x0, -by), core::sat_add(r.y0, -by), core::sat_add(r.x1, by),
                     core::sat_add(r.y1, by)};
}

}  // namespace

std::vector<float> smart_radius_map(const FeatureImage& g, std::size_t R) {
  const std::size_t w = g.width, h = g.height, n = core::checked_size(w, h);
  std::vector<float> L(n), G(n);
  for (std::size_t i = 0; i < n; ++i)
    L[i] = 0.299f * g.pixels[i][0] + 0.587f * g.pixels[i][1] + 0.114f * g.pixels[i][2];
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t xl = x > 0 ? x - 1 : x, xr = x + 1 < w ? x + 1 : x;
      const std::size_t yu = y > 0 ? y - 1 : y, yd = y + 1 < h ? y + 1 : y;
      const float gx = (L[y * w + xr] - L[y * w + xl]) * 0.5f;
      const float gy = (L[yd * w + x] - L[yu * w + x]) * 0.5f;
      G[y * w + x] = std::sqrt(gx * gx + gy * gy);
    }
  const std::vector<float> A = min_max_filter_2d(G, w, h, R, true);
  const std::vector<float> B = min_max_filter_2d(L, w, h, R, true);
  const std::vector<float> C = min_max_filter_2d(L, w, h, R, false);
  std::vector<float> sr(n);
  for (std::size_t i = 0; i < n; ++i) sr[i] = (B[i] - C[i]) / std::max(A[i], 0.0001f);
  return sr;
}

std::vector<float> refine_edge_tile(const FeatureImage* g, std::span<const float> p,
                                    std::size_t w, std::size_t h,
                                    const RefineEdgeSettings& st) {
  const Derived d = derive(st);
  std::vector<float> out(p.begin(), p.end());
  const std::size_t n = out.size();
  if (g && st.radius > 0.0f && n == core::checked_size(w, h)) {
    std::vector<std::uint8_t> edge(n, 0);
    bool any = false;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const bool b = p[y * w + x] >= 0.5f;
        const bool differs = (x > 0 && (p[y * w + x - 1] >= 0.5f) != b) ||
                             (x + 1 < w && (p[y * w + x + 1] >= 0.5f) != b) ||
                             (y > 0 && (p[(y - 1) * w + x] >= 0.5f) != b) ||
                             (y + 1 < h && (p[(y + 1) * w + x] >= 0.5f) != b);
        edge[y * w + x] = differs ? 1 : 0;
        any = any || differs;
      }
    if (any) {
      const std::vector<float> dist = mask_distance_transform(edge, w, h);
      const std::vector<float> q = guided_filter_rgb(*g, p, d.R, 0.0001f);
      std::vector<float> sr;
      if (st.smart_radius) sr = smart_radius_map(*g, d.R);
      for (std::size_t i = 0; i < n; ++i) {
        const float t = st.smart_radius
                            ? std::min(std::max(1.5f, sr[i]), std::max(st.radius, 1.5f))
                            : st.radius;
        const float weight = std::clamp(t + 1.0f - dist[i], 0.0f, 1.0f);
        if (weight > 0.0f) out[i] = p[i] + weight * (std::clamp(q[i], 0.0f, 1.0f) - p[i]);
      }
    }
  }
  if (d.sigma_s >= 0.3f) {
    out = gaussian_blur_mask(out, w, h, d.sigma_s);
    for (float& v : out) v = std::clamp((v - 0.5f) * (d.sigma_s + 1.0f) + 0.5f, 0.0f, 1.0f);
  }
  out = gaussian_blur_mask(out, w, h, d.sigma_f);
  if (st.contrast > 0.0f) {
    const float k = 1.0f / (1.0f - std::min(st.contrast, 100.0f) * 0.99f / 100.0f);
    for (float& v : out) v = std::clamp((v - 0.5f) * k + 0.5f, 0.0f, 1.0f);
  }
  if (d.s != 0) out = shift_edge_morph(out, w, h, static_cast<std::size_t>(std::abs(d.s)), d.s > 0);
  return out;
}

std::optional<ByteMask> matte_refine_edge(const ImageSource& image, const MaskSource& mask,
                                          color::Rect area, color::Rect bounds,
                                          const RefineEdgeSettings& st,
                                          const CancelCheck& cancelled) {
  const color::Rect I = color::rect_intersect(area, bounds);
  if (I.is_empty()) return std::nullopt;
  const Derived d = derive(st);
  color::Rect W = color::rect_intersect(grow(I, d.margin), bounds);
  if (W.is_empty()) return std::nullopt;
  std::vector<color::Rect> tiles;
  for (std::int64_t y = W.y0; y < W.y1; y += kTile)
    for (std::int64_t x = W.x0; x < W.x1; x += kTile)
      tiles.push_back(color::Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                  core::clamp_i32(std::min<std::int64_t>(x + kTile, W.x1)),
                                  core::clamp_i32(std::min<std::int64_t>(y + kTile, W.y1))});
  std::vector<std::vector<std::uint8_t>> results(tiles.size());
  core::parallel_for(tiles.size(), [&](std::size_t t) {
    if (is_cancelled(cancelled)) return;
    const color::Rect tile = tiles[t];
    const color::Rect E = color::rect_intersect(grow(tile, d.halo), bounds);
    const std::vector<float> c = mask.read_coverage(E);
    std::vector<std::uint8_t>& bytes = results[t];
    bytes.assign(tile.area(), 0);
    const bool uniform = !c.empty() && (c[0] == 0.0f || c[0] == 1.0f) &&
                         std::all_of(c.begin(), c.end(), [&](float v) { return v == c[0]; });
    if (uniform) {
      std::fill(bytes.begin(), bytes.end(), c[0] == 1.0f ? 255 : 0);
      return;
    }
    std::optional<FeatureImage> guide;
    if (st.radius > 0.0f) guide = image.read_features(E);
    const std::vector<float> v =
        refine_edge_tile(guide ? &*guide : nullptr, c, E.width(), E.height(), st);
    const std::size_t ew = E.width(), tw = tile.width();
    for (std::int64_t y = tile.y0; y < tile.y1; ++y)
      for (std::int64_t x = tile.x0; x < tile.x1; ++x) {
        const std::size_t ei =
            static_cast<std::size_t>(y - E.y0) * ew + static_cast<std::size_t>(x - E.x0);
        const float val = ei < v.size() ? v[ei] : 0.0f;
        bytes[static_cast<std::size_t>(y - tile.y0) * tw + static_cast<std::size_t>(x - tile.x0)] =
            static_cast<std::uint8_t>(std::clamp(std::round(std::clamp(val, 0.0f, 1.0f) * 255.0f), 0.0f, 255.0f));
      }
  });
  // A tile skipped by a cancel check has no bytes: the result is dropped.
  for (std::size_t t = 0; t < tiles.size(); ++t)
    if (results[t].size() != tiles[t].area()) return std::nullopt;
  ByteMask all{std::vector<std::uint8_t>(W.area(), 0), W};
  const std::size_t ww = W.width();
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    const color::Rect tile = tiles[t];
    const std::size_t tw = tile.width();
    for (std::int64_t y = tile.y0; y < tile.y1; ++y)
      std::copy_n(results[t].data() + static_cast<std::size_t>(y - tile.y0) * tw, tw,
                  all.data.data() + static_cast<std::size_t>(y - W.y0) * ww +
                      static_cast<std::size_t>(tile.x0 - W.x0));
  }
  return byte_mask_crop_to_content(all);
}

}  // namespace av::algo
